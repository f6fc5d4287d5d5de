/*
 * kfl_test_files.h -- small helpers shared by the kfl tests: a file-size limit that makes
 * writes fail as a full disk would, the entries of a directory and their bytes, a text
 * turned to "\r\n"
 * line ends, and vectors built from value lists.  Header-only.  The limit holds while its
 * object lives and ignores SIGXFSZ meanwhile; limits do not nest.  Only for tests: checks
 * that belong to one module stay in that module's test.
 */
#ifndef KLS_TEST_KFL_TEST_FILES_H
#define KLS_TEST_KFL_TEST_FILES_H

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>

#include "capture.h"
#include "kgl_vector.h"

/* A file-size limit for the process while it lives; writes beyond it fail (also for
 * root, which permission bits would not stop). */
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit old_;
    void (*old_handler_)(int);
};

/* The names in a directory other than "." and "..", sorted; none when it cannot be
 * opened. */
inline std::vector<std::string> sorted_entries(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/* Every entry of a directory other than "." and ".." with its bytes, by name: a snapshot
 * to show that a run wrote or changed nothing. */
inline std::map<std::string, std::string> directory_files(const std::string &dir)
{
    std::map<std::string, std::string> files;
    for (const std::string &name : sorted_entries(dir))
        files[name] = read_file_bytes(dir + "/" + name);
    return files;
}

/* The number of entries of a directory other than "." and "..". */
inline int entries_in(const std::string &dir)
{
    return (int)sorted_entries(dir).size();
}

/* text with a "\r" put in front of every "\n". */
inline std::string crlf(const std::string &text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

/* A vector of the given values, in order. */
template <typename T>
inline KGL_NumericVector<T> numbers(std::initializer_list<T> items)
{
    KGL_NumericVector<T> v((int)items.size());
    int i = 0;
    for (T x : items)
        v[i++] = x;
    return v;
}

inline KGL_Vector doubles(std::initializer_list<double> items)
{
    return numbers<double>(items);
}

inline KGL_StringVector strings(std::initializer_list<const char *> items)
{
    KGL_StringVector v((int)items.size());
    int i = 0;
    for (const char *s : items)
        v[i++] = s;
    return v;
}

#endif
