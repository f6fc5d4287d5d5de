/*
 * kfl_keyword_read.cpp -- the keyword readers, the whole-file word scans and the strict
 * integer parse of a word.  Readers use an input file stream in the classic locale, so
 * word and number extraction are those of the standard streams.  The scans that only
 * look at words (positions, count, presence) run over the raw bytes in large blocks with
 * the same white-space set, which gives the same words and positions as the stream
 * without a system call per word.
 */
#include "kfl_keyword_read.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <locale>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_stream.h"
#include "kgl_fill.h"

/* ---- word scans over the raw file ---------------------------------------------------- */

namespace {
struct WordScanner {
    FILE *file;
    std::vector<char> buffer;
    size_t length;       /* bytes held in buffer */
    size_t at;           /* next byte to hand out */
    long long base;      /* file offset of buffer[0] */
    long long word_end;  /* file offset just behind the last word; 0 before the first */
};
} // namespace

static bool scanner_open(WordScanner &s, const std::string &file_name)
{
    s.file = nullptr;
    s.length = s.at = 0;
    s.base = s.word_end = 0;
    if (!kfl_file_is_readable(file_name))
        return false;
    s.file = fopen(file_name.c_str(), "rb");
    s.buffer.resize(1 << 16);
    return s.file != nullptr;
}

static void scanner_close(WordScanner &s)
{
    if (s.file)
        fclose(s.file);
    s.file = nullptr;
}

/* The next byte, or -1 at the end of the file (a read error counts as the end). */
static inline int scanner_get(WordScanner &s)
{
    if (s.at == s.length) {
        s.base += (long long)s.length;
        s.length = fread(s.buffer.data(), 1, s.buffer.size(), s.file);
        s.at = 0;
        if (s.length == 0)
            return -1;
    }
    return (unsigned char)s.buffer[s.at++];
}

/* The white space of the classic locale, which ends words in stream extraction. */
static inline bool is_white(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* The next word into word; false at the end of the file.  Afterwards s.word_end is the
 * offset just behind the word, where a stream would stand after extracting it. */
static bool scanner_next(WordScanner &s, std::string &word)
{
    int c;
    do
        c = scanner_get(s);
    while (c != -1 && is_white(c));
    if (c == -1)
        return false;
    word.clear();
    do {
        word += (char)c;
        c = scanner_get(s);
    } while (c != -1 && !is_white(c));
    s.word_end = s.base + (long long)s.at - (c == -1 ? 0 : 1);
    return true;
}

/* Maps each keyword to its first entry in the list, so a word is looked up in constant
 * time however long the list is. */
static void index_keywords(const KGL_StringVector &keywords,
                           std::unordered_map<std::string, int> &index)
{
    for (int k = keywords.count - 1; k >= 0; k--)
        index[keywords.elements[k]] = k;
}

/* One pass recording the last occurrence of each keyword; counts may be null. */
static int scan_positions(const std::string &file_name, const KGL_StringVector &keywords,
                          KGL_IntegerVector &positions, KGL_IntegerVector *counts)
{
    WordScanner s;
    if (!scanner_open(s, file_name)) {
        scanner_close(s);
        return KFL_ERROR_FILE_READ;
    }
    kgl_integer_vector_resize(positions, keywords.count);
    kgl_integer_vector_fill(0, positions);
    if (counts) {
        kgl_integer_vector_resize(*counts, keywords.count);
        kgl_integer_vector_fill(0, *counts);
    }
    std::unordered_map<std::string, int> index;
    index_keywords(keywords, index);
    std::string word;
    int current = -1; /* keyword whose occurrence the following words belong to */
    int words = 0;
    for (;;) {
        const long long before = s.word_end;
        if (!scanner_next(s, word))
            break;
        const auto found = index.find(word);
        if (found == index.end()) {
            words++;
            continue;
        }
        const int k = found->second;
        if (counts && current >= 0)
            counts->elements[current] = words;
        positions.elements[k] = (int)before;
        current = k;
        words = 0;
    }
    if (counts && current >= 0)
        counts->elements[current] = words;
    scanner_close(s);
    return KFL_ERROR_NONE;
}

int kfl_kw_find_positions(const std::string &file_name, const KGL_StringVector &keywords,
                          KGL_IntegerVector &positions)
{
    return scan_positions(file_name, keywords, positions, nullptr);
}

int kfl_kw_find_positions_counted(const std::string &file_name, const KGL_StringVector &keywords,
                                  KGL_IntegerVector &positions, KGL_IntegerVector &word_counts)
{
    return scan_positions(file_name, keywords, positions, &word_counts);
}

int kfl_kw_count(const std::string &file_name, const std::string &keyword)
{
    WordScanner s;
    int count = 0;
    if (scanner_open(s, file_name)) {
        std::string word;
        while (scanner_next(s, word))
            if (word == keyword)
                count++;
    }
    scanner_close(s);
    return count;
}

bool kfl_file_has_keyword(const std::string &file_name, const std::string &keyword)
{
    WordScanner s;
    bool found = false;
    if (scanner_open(s, file_name)) {
        std::string word;
        while (!found && scanner_next(s, word))
            found = word == keyword;
    }
    scanner_close(s);
    return found;
}

int kfl_file_read_all(const std::string &file_name, std::string &text)
{
    WordScanner s;
    if (!scanner_open(s, file_name)) {
        scanner_close(s);
        return KFL_ERROR_FILE_READ;
    }
    std::string content;
    for (int c = scanner_get(s); c != -1;) {
        const int next = scanner_get(s);
        if (!(c == '\r' && next == '\n'))
            content += (char)c;
        c = next;
    }
    scanner_close(s);
    text += content;
    return KFL_ERROR_NONE;
}

/* ---- readers ------------------------------------------------------------------------- */

/* Sets the read position to the offset and reads words up to the first one equal to the
 * keyword; true when the stream stands just behind it. */
static bool search_keyword(std::istream &in, int offset, const std::string &keyword)
{
    if (offset != 0)
        in.seekg(offset);
    std::string word;
    while (in >> word)
        if (word == keyword)
            return true;
    return false;
}

/* Opens the file, sets the read position to the offset and searches the keyword.  0 with
 * found telling whether the stream stands just behind it; 2 or 4 as the readers return
 * them.  At offset 0 this one scan is also the presence test: a keyword that the search
 * from the start does not meet is in no word of the file. */
static int open_at_keyword(int offset, const std::string &file_name, const std::string &keyword,
                           std::ifstream &in, bool &found)
{
    found = false;
    if (!kfl_file_is_readable(file_name))
        return KFL_ERROR_FILE_READ;
    in.imbue(std::locale::classic());
    in.open(file_name, std::ios_base::in);
    if (!in.is_open())
        return KFL_ERROR_FILE_READ;
    found = search_keyword(in, offset, keyword);
    if (!found && offset == 0)
        return KFL_ERROR_FLAG_NOT_FOUND;
    return KFL_ERROR_NONE;
}

static void skip_empty_lines(std::istream &in)
{
    while (kfl_stream_line_is_empty(in))
        kfl_stream_skip_line(in);
}

static void skip_words(std::istream &in, int skip, std::string &scratch)
{
    for (int k = 0; k < skip; k++)
        in >> scratch;
}

template <typename T>
static int read_scalar(int offset, const std::string &file_name, const std::string &keyword,
                       T &value)
{
    std::ifstream in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE || !found)
        return code;
    skip_empty_lines(in);
    /* Extracted into a temporary: a failed extraction must not touch the target. */
    T read_value = T();
    if (in >> read_value)
        value = read_value;
    return KFL_ERROR_NONE;
}

/* The stream position of in, or the stream's size when in stands at its end. */
static long long position_of(std::istream &in)
{
    if (in.eof()) {
        in.clear();
        in.seekg(0, std::ios_base::end);
    }
    return (long long)in.tellg();
}

bool kfl_kw_locate_int_at(int offset, std::istream &in, const std::string &keyword,
                          KFL_KwValuePlace &place)
{
    place = KFL_KwValuePlace();
    in.imbue(std::locale::classic());
    if (!search_keyword(in, offset, keyword))
        return false;
    place.keyword_end = position_of(in);
    skip_empty_lines(in);
    in >> std::ws;
    if (!in)
        return true;
    const long long begin = position_of(in);
    int value = 0;
    if (in >> value) {
        place.value_begin = begin;
        place.value_end = position_of(in);
    }
    return true;
}

template <typename T>
static int read_matrix(int offset, const std::string &file_name, const std::string &keyword,
                       int rows, int columns, int skip, KGL_BasicMatrix<T> &matrix)
{
    std::ifstream in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE)
        return code;
    matrix.resize(rows, columns);
    if (!found)
        return KFL_ERROR_NONE;
    /* The resize gives 0 x 0 unless both sizes are positive; no element is touched then. */
    const int stored_columns = matrix.rows > 0 ? columns : 0;
    std::string scratch;
    for (int i = 0; i < rows && in; i++) {
        skip_empty_lines(in);
        skip_words(in, skip, scratch);
        for (int j = 0; j < stored_columns; j++) {
            T read_value = T();
            if (!(in >> read_value))
                break;
            matrix(i, j) = read_value;
        }
        kfl_stream_skip_line(in);
    }
    return KFL_ERROR_NONE;
}

static void resize_list(KGL_StringVector &list, int count)
{
    kgl_stringvector_resize(list, count);
}

template <typename T>
static void resize_list(KGL_NumericVector<T> &vector, int count)
{
    vector.resize(count);
}

template <typename T, typename V>
static int read_list(int offset, const std::string &file_name, const std::string &keyword,
                     int count, int skip, V &vector)
{
    std::ifstream in;
    bool found;
    const int code = open_at_keyword(offset, file_name, keyword, in, found);
    if (code != KFL_ERROR_NONE)
        return code;
    resize_list(vector, count);
    if (!found)
        return KFL_ERROR_NONE;
    std::string scratch;
    for (int i = 0; i < vector.count && in; i++) {
        if (kfl_stream_line_is_empty(in))
            kfl_stream_skip_line(in);
        skip_words(in, skip, scratch);
        T read_value = T();
        if (in >> read_value)
            vector[i] = read_value;
        kfl_stream_skip_line(in);
    }
    return KFL_ERROR_NONE;
}

int kfl_kw_read_string_at(int offset, const std::string &file_name, const std::string &keyword,
                          std::string &value)
{
    return read_scalar(offset, file_name, keyword, value);
}

int kfl_kw_read_string(const std::string &file_name, const std::string &keyword,
                       std::string &value)
{
    return kfl_kw_read_string_at(0, file_name, keyword, value);
}

int kfl_kw_read_double_at(int offset, const std::string &file_name, const std::string &keyword,
                          double &value)
{
    return read_scalar(offset, file_name, keyword, value);
}

int kfl_kw_read_double(const std::string &file_name, const std::string &keyword, double &value)
{
    return kfl_kw_read_double_at(0, file_name, keyword, value);
}

int kfl_kw_read_int_at(int offset, const std::string &file_name, const std::string &keyword,
                       int &value)
{
    return read_scalar(offset, file_name, keyword, value);
}

int kfl_kw_read_int(const std::string &file_name, const std::string &keyword, int &value)
{
    return kfl_kw_read_int_at(0, file_name, keyword, value);
}

int kfl_kw_read_int_matrix_at(int offset, const std::string &file_name,
                              const std::string &keyword, int rows, int columns, int skip,
                              KGL_IntegerMatrix &matrix)
{
    return read_matrix(offset, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_int_matrix(const std::string &file_name, const std::string &keyword, int rows,
                           int columns, int skip, KGL_IntegerMatrix &matrix)
{
    return read_matrix(0, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_double_matrix_at(int offset, const std::string &file_name,
                                 const std::string &keyword, int rows, int columns, int skip,
                                 KGL_Matrix &matrix)
{
    return read_matrix(offset, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_double_matrix(const std::string &file_name, const std::string &keyword,
                              int rows, int columns, int skip, KGL_Matrix &matrix)
{
    return read_matrix(0, file_name, keyword, rows, columns, skip, matrix);
}

int kfl_kw_read_double_matrix_complete(const std::string &file_name, const std::string &keyword,
                                       int rows, int columns, KGL_Matrix &matrix,
                                       long long &missing)
{
    missing = -1;
    KGL_Matrix scratch(rows, columns);
    const long long n = (long long)scratch.rows * scratch.cols;
    double *v = scratch.values.elements;
    /* No number of the file reads as a NaN, so an entry still NaN afterwards was missing
     * or bad. */
    for (long long k = 0; k < n; k++)
        v[k] = std::numeric_limits<double>::quiet_NaN();
    const int code = kfl_kw_read_double_matrix(file_name, keyword, rows, columns, 0, scratch);
    if (code != KFL_ERROR_NONE)
        return code;
    for (long long k = 0; k < n; k++) {
        if (std::isnan(v[k])) {
            missing = k;
            return KFL_ERROR_NONE;
        }
    }
    std::swap(matrix, scratch);
    return KFL_ERROR_NONE;
}

int kfl_kw_read_string_list_at(int offset, const std::string &file_name,
                               const std::string &keyword, int count, int skip,
                               KGL_StringVector &list)
{
    return read_list<std::string>(offset, file_name, keyword, count, skip, list);
}

int kfl_kw_read_string_list(const std::string &file_name, const std::string &keyword, int count,
                            int skip, KGL_StringVector &list)
{
    return kfl_kw_read_string_list_at(0, file_name, keyword, count, skip, list);
}

int kfl_kw_read_int_vector_at(int offset, const std::string &file_name,
                              const std::string &keyword, int count, int skip,
                              KGL_IntegerVector &vector)
{
    return read_list<int>(offset, file_name, keyword, count, skip, vector);
}

int kfl_kw_read_int_vector(const std::string &file_name, const std::string &keyword, int count,
                           int skip, KGL_IntegerVector &vector)
{
    return kfl_kw_read_int_vector_at(0, file_name, keyword, count, skip, vector);
}

int kfl_kw_read_double_vector_at(int offset, const std::string &file_name,
                                 const std::string &keyword, int count, int skip,
                                 KGL_Vector &vector)
{
    return read_list<double>(offset, file_name, keyword, count, skip, vector);
}

int kfl_kw_read_double_vector(const std::string &file_name, const std::string &keyword,
                              int count, int skip, KGL_Vector &vector)
{
    return kfl_kw_read_double_vector_at(0, file_name, keyword, count, skip, vector);
}

/* ---- word parse ---------------------------------------------------------------------- */

bool kfl_kw_parse_int(const std::string &word, int &value)
{
    if (word.empty() || is_white((unsigned char)word[0]))
        return false;
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (end != word.c_str() + word.size() || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = (int)v;
    return true;
}
