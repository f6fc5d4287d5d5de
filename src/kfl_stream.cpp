/*
 * kfl_stream.cpp -- stream, file-test, string and path helpers.  The stream helpers read
 * single characters; the one look-ahead beyond the next character ("\r" followed by
 * "\n") puts the "\r" back when no "\n" follows.
 */
#include "kfl_stream.h"

#include "kfl_error.h"

#include <cerrno>
#include <cstdio>
#include <istream>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void consume_blanks(std::istream &in)
{
    while (in.peek() == ' ')
        in.get();
}

/* True when the stream stands at "\n" or at a "\r\n"; in the second case the "\r" is
 * consumed so that the stream stands at the "\n".  A lone "\r" stays in the stream. */
static bool at_line_end(std::istream &in)
{
    const int c = in.peek();
    if (c == '\n')
        return true;
    if (c != '\r')
        return false;
    in.get();
    if (in.peek() == '\n')
        return true;
    in.unget();
    return false;
}

bool kfl_stream_next_is_comment(std::istream &in)
{
    consume_blanks(in);
    return in.peek() == '#';
}

bool kfl_stream_next_is_eol(std::istream &in)
{
    consume_blanks(in);
    return at_line_end(in);
}

bool kfl_stream_line_is_empty(std::istream &in)
{
    consume_blanks(in);
    if (in.peek() == '#')
        return true;
    return at_line_end(in);
}

void kfl_stream_skip_line(std::istream &in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void kfl_stream_skip_to_eol(std::istream &in)
{
    for (int c = in.peek(); c != std::istream::traits_type::eof() && c != '\n'; c = in.peek())
        in.get();
}

/* Opens with the given flags without blocking and tells whether a regular file is open;
 * closes it again. */
static bool opens_as_regular_file(const std::string &file_name, int flags)
{
    const int fd = open(file_name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

bool kfl_file_is_readable(std::string file_name)
{
    return opens_as_regular_file(file_name, O_RDONLY);
}

bool kfl_file_is_writable(std::string file_name)
{
    struct stat st;
    if (stat(file_name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    return opens_as_regular_file(file_name, O_WRONLY | O_APPEND | O_CREAT);
}

std::string kfl_string_replace(std::string search, std::string replacement, std::string text)
{
    if (search.empty())
        return text;
    std::string result;
    size_t from = 0;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + search.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string kfl_string_replace_char(char from, char to, std::string text)
{
    for (char &c : text)
        if (c == from)
            c = to;
    return text;
}

KGL_StringVector kfl_string_split(char separator, std::string text)
{
    std::vector<std::string> runs;
    std::string run;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i < text.size() && text[i] != separator) {
            run += text[i];
            continue;
        }
        if (!run.empty())
            runs.push_back(run);
        run.clear();
    }
    KGL_StringVector list((int)runs.size());
    for (size_t i = 0; i < runs.size(); i++)
        list[(int)i] = runs[i];
    return list;
}

static size_t last_separator(const std::string &path)
{
    return path.find_last_of("/\\");
}

std::string kfl_path_basename(std::string path)
{
    const size_t at = last_separator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string kfl_path_stem(std::string path)
{
    const std::string base = kfl_path_basename(path);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string kfl_path_extension(std::string path)
{
    const std::string base = kfl_path_basename(path);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos ? std::string() : base.substr(dot + 1);
}

std::string kfl_path_directory(std::string path)
{
    const size_t at = last_separator(path);
    if (at == std::string::npos)
        return std::string();
    /* The root keeps its "/", so that a name composed from it stays absolute. */
    if (at == 0 && path[0] == '/')
        return "/";
    return path.substr(0, at);
}

bool kfl_file_create_temp_beside(const std::string &target, std::string &temp)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        temp = target + ".tmp" + std::to_string((long)getpid()) + "_" + std::to_string(attempt);
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            struct stat st;
            if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                (void)fchmod(fd, st.st_mode & 07777);
            close(fd);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

int kfl_file_replace_with_temp(const std::string &temp, const std::string &target, int code)
{
    if (code == KFL_ERROR_NONE && std::rename(temp.c_str(), target.c_str()) != 0)
        code = KFL_ERROR_FILE_WRITE;
    if (code != KFL_ERROR_NONE)
        std::remove(temp.c_str());
    return code;
}
