/*
 * ostrel_properties.cpp -- the viewer's property set, its defaults and its file.
 */
#include "ostrel_properties.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "kfl_error.h"
#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kfl_string.h"
#include "ostrel_console.h"
#include "ostrel_file_system.h"

const char *const OSTREL_DEFAULT_FONT = "microsoft sans serif 8";

/* The word that stands for an empty directory or font, which would otherwise leave its
 * keyword without a value. */
static const char *const EMPTY_WORD = "null";

/* What the file writes for a blank of the data directory and of the font, which have to
 * be single words. */
static const char DATA_DIR_BLANK = '%';
static const char FONT_BLANK = '_';

/* Every keyword of the file: a value equal to one would be found in its place. */
static const char *const KEYWORDS[] = {"LIGHT:", "MAXIS:", "SAXIS:", "EIBOX:", "DDIR:",
                                       "DFONT:", "BGR:", "BGG:", "BGB:", "FBGR:", "FBGG:",
                                       "FBGB:"};

static bool is_keyword(const std::string &text)
{
    for (const char *keyword : KEYWORDS)
        if (text == keyword)
            return true;
    return false;
}

OSTREL_Properties::OSTREL_Properties()
    : light(false), global_axes(false), orientation_axes(false), info_box(false),
      background(3), face_back(3), data_dir_given(false), home_dir_given(false)
{
    ostrel_properties_set_defaults(*this);
}

static void set_rgb(KGL_IntegerVector &rgb, int red, int green, int blue)
{
    kgl_integer_vector_resize(rgb, 3);
    rgb[0] = red;
    rgb[1] = green;
    rgb[2] = blue;
}

void ostrel_properties_set_defaults(OSTREL_Properties &p)
{
    if (!p.home_dir_given)
        p.home_dir = kgl_fs_home_dir();
    p.light = true;
    p.global_axes = true;
    set_rgb(p.background, 5140, 10280, 17990);
    p.orientation_axes = true;
    p.info_box = true;
    set_rgb(p.face_back, 60000, 60000, 60000);
    if (!p.data_dir_given)
        p.data_dir = p.home_dir + "/data";
    p.file_path = p.home_dir + "/.orvix/ostrel.kprp";
    p.font = OSTREL_DEFAULT_FONT;
}

/* The value word of a string setting: blanks turned into sep, the empty text as
 * EMPTY_WORD. */
static std::string to_word(const std::string &text, char sep)
{
    return text.empty() ? std::string(EMPTY_WORD) : kfl_string_replace_char(' ', sep, text);
}

static bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* The value of keyword's first occurrence as a word of content outside comments: the
 * first word behind it on its own line, empty when the line ends first or a comment
 * follows.  A line whose first word begins with "#" is a comment line, as for the
 * keyword readers of the switches and colours, and a word that begins with "#" makes the
 * rest of its line a comment.  The generic keyword reader would step over the line end and
 * take the next line's keyword.  False when no word of content outside comments is the
 * keyword. */
static bool value_on_line(const std::string &content, const char *keyword, std::string &value)
{
    const std::string key = keyword;
    size_t at = 0;
    const size_t n = content.size();
    bool comment = false; /* the rest of the current line is a comment */
    while (at < n) {
        while (at < n && is_white(content[at])) {
            if (content[at] == '\n')
                comment = false;
            at++;
        }
        const size_t start = at;
        while (at < n && !is_white(content[at]))
            at++;
        if (at == start)
            continue;
        if (content[start] == '#')
            comment = true;
        if (comment || content.compare(start, at - start, key) != 0)
            continue;
        while (at < n && content[at] != '\n' && is_white(content[at]))
            at++;
        const size_t word = at;
        while (at < n && !is_white(content[at]))
            at++;
        value = content.substr(word, at - word);
        if (!value.empty() && value[0] == '#')
            value.clear();
        return true;
    }
    return false;
}

/* False when the word on keyword's own line in content is one of the file's keywords:
 * that word is no value, and the setting keeps what it has, after one warning line that
 * names it.  A file edited by hand may hold "DDIR: BGB: 0"; taking "BGB:" as the
 * directory would save it again in front of the blue's own line, where the next load
 * would find the blue. */
static bool value_is_no_keyword(const OSTREL_Properties &p, const std::string &content,
                                const char *keyword)
{
    std::string word;
    if (!value_on_line(content, keyword, word) || !is_keyword(word))
        return true;
    ostrel_console_error("WARNING: \"%s\": %s holds the keyword %s as its value; its default "
                         "is used\n",
                         p.file_path.c_str(), keyword, word.c_str());
    return false;
}

/* Reads the string setting of keyword from content into text, sep turned back into
 * blanks; a missing keyword leaves text alone. */
static void read_word(const std::string &content, const char *keyword, char sep,
                      std::string &text)
{
    std::string word;
    if (!value_on_line(content, keyword, word))
        return;
    text = word.empty() || word == EMPTY_WORD ? std::string()
                                              : kfl_string_replace_char(sep, ' ', word);
}

/* Reads a switch: on when the value is not 0; a missing keyword or value leaves it. */
static void read_switch(const OSTREL_Properties &p, const std::string &content,
                        const char *keyword, bool &on)
{
    int value = on ? 1 : 0;
    if (value_is_no_keyword(p, content, keyword) &&
        kfl_kw_read_int(p.file_path, keyword, value) == KFL_ERROR_NONE)
        on = value != 0;
}

static void read_rgb(const OSTREL_Properties &p, const std::string &content,
                     const char *const keywords[3], KGL_IntegerVector &rgb)
{
    for (int c = 0; c < 3; c++)
        if (value_is_no_keyword(p, content, keywords[c]))
            kfl_kw_read_int(p.file_path, keywords[c], rgb[c]);
}

static const char *const BACKGROUND_KEYS[3] = {"BGR:", "BGG:", "BGB:"};
static const char *const FACE_BACK_KEYS[3] = {"FBGR:", "FBGG:", "FBGB:"};

bool ostrel_properties_load(OSTREL_Properties &p)
{
    ostrel_properties_set_defaults(p);
    const std::string &path = p.file_path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        ostrel_properties_save(p);
        return false;
    }
    if (!kfl_file_is_readable(path))
        return false;
    std::string content;
    kfl_file_read_all(path, content);
    read_switch(p, content, "LIGHT:", p.light);
    read_switch(p, content, "MAXIS:", p.global_axes);
    read_switch(p, content, "SAXIS:", p.orientation_axes);
    read_switch(p, content, "EIBOX:", p.info_box);
    if (!p.data_dir_given && value_is_no_keyword(p, content, "DDIR:"))
        read_word(content, "DDIR:", DATA_DIR_BLANK, p.data_dir);
    p.data_dir_given = true;
    if (value_is_no_keyword(p, content, "DFONT:"))
        read_word(content, "DFONT:", FONT_BLANK, p.font);
    read_rgb(p, content, BACKGROUND_KEYS, p.background);
    read_rgb(p, content, FACE_BACK_KEYS, p.face_back);
    return true;
}

static void put_rgb(KFL_KwLines &lines, const char *const keywords[3],
                    const KGL_IntegerVector &rgb)
{
    for (int c = 0; c < 3; c++)
        kfl_kw_lines_put(lines, kfl_kw_write_int, keywords[c], c < rgb.count ? rgb[c] : 0);
}

/* Writes the whole file to path; the code of the first line that failed, else 0. */
static int write_lines(const OSTREL_Properties &p, const std::string &path)
{
    KFL_KwLines lines = {path, kfl_kw_write_string(path, 'w', "#", "Ostrel property file")};
    kfl_kw_lines_put(lines, kfl_kw_write_int, "LIGHT:", p.light ? 1 : 0);
    kfl_kw_lines_put(lines, kfl_kw_write_int, "MAXIS:", p.global_axes ? 1 : 0);
    kfl_kw_lines_put(lines, kfl_kw_write_int, "SAXIS:", p.orientation_axes ? 1 : 0);
    kfl_kw_lines_put(lines, kfl_kw_write_int, "EIBOX:", p.info_box ? 1 : 0);
    kfl_kw_lines_put(lines, kfl_kw_write_string, "DDIR:", to_word(p.data_dir, DATA_DIR_BLANK));
    kfl_kw_lines_put(lines, kfl_kw_write_string, "DFONT:", to_word(p.font, FONT_BLANK));
    put_rgb(lines, BACKGROUND_KEYS, p.background);
    put_rgb(lines, FACE_BACK_KEYS, p.face_back);
    return lines.code;
}

bool ostrel_properties_save(const OSTREL_Properties &p)
{
    const int code = kfl_file_write_safely(
        p.file_path, [&p](const std::string &file) { return write_lines(p, file); });
    if (code != KFL_ERROR_NONE) {
        ostrel_console_error("ERROR: Can not write to file \"%s\" !!!\n", p.file_path.c_str());
        return false;
    }
    return true;
}

bool ostrel_properties_value_storable(const std::string &text)
{
    if (!text.empty() && text[0] == '#')
        return false;
    for (char c : text)
        if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            return false;
    return text != EMPTY_WORD && !is_keyword(text);
}

bool ostrel_properties_data_dir_storable(const std::string &text)
{
    return ostrel_properties_value_storable(text) &&
           text.find(DATA_DIR_BLANK) == std::string::npos;
}

bool ostrel_properties_font_storable(const std::string &text)
{
    return ostrel_properties_value_storable(text) && text.find(FONT_BLANK) == std::string::npos;
}

KGL_IntegerVector ostrel_properties_contrast_grey(const OSTREL_Properties &p)
{
    int sum = 0;
    for (int c = 0; c < 3 && c < p.background.count; c++)
        sum += p.background[c];
    const int grey = sum / 3;
    KGL_IntegerVector rgb(3);
    for (int c = 0; c < 3; c++)
        rgb[c] = 65535 - grey;
    return rgb;
}

void ostrel_properties_outline_ink(const OSTREL_Properties &p, float ink[3])
{
    for (int c = 0; c < 3; c++)
        ink[c] = (65535 - (c < p.background.count ? p.background[c] : 0)) / 65535.0f;
}
