/*
 * kfl_keyword_write.cpp -- the keyword writers.  Every call opens its own stream and
 * writes the entry's text through a block buffer in large pieces.  Numbers are
 * formatted with std::to_chars, which gives the bytes of "%d" and "%.6e" in the classic
 * locale (as a stream in the classic locale with std::scientific and precision 6 writes
 * them) whatever the process locale is, without a stream call per number.
 */
#include "kfl_keyword_write.h"

#include <charconv>
#include <fstream>
#include <string>

#include <unistd.h>

#include "kfl_error.h"
#include "kfl_file.h"

/* Checks writability and mode and opens the file for one entry; 0 when out is ready. */
static int begin_entry(const std::string &file_name, char mode, std::ofstream &out)
{
    // Writability is tested before the mode is looked at, so a call with a bad mode returns 5 only
    // after that test has already run on the file.
    if (!kfl_file_is_writable(file_name))
        return KFL_ERROR_FILE_WRITE;
    // how is only read after the 'w' or 'a' branch has set it; any other mode returns first.
    std::ios_base::openmode how;
    if (mode == 'w')
        how = std::ios_base::out | std::ios_base::trunc;
    else if (mode == 'a')
        how = std::ios_base::out | std::ios_base::app;
    else
        return KFL_ERROR_WRITE_MODE;
    // 'w' truncates an existing file to nothing, while 'a' keeps its content and puts every write
    // at its end.
    out.open(file_name, how);
    if (!out.is_open())
        return KFL_ERROR_FILE_WRITE;
    return KFL_ERROR_NONE;
}

namespace {

/* The text of one entry, handed to the stream in pieces of about BLOCK bytes. */
struct EntryText {
    // Text is handed to the stream once it reaches 65536 bytes. The reserve of 64 more bytes lets
    // a number or a short piece land on a nearly full buffer without a reallocation.
    static const size_t BLOCK = 1 << 16;
    std::ofstream &out;
    std::string text;

    explicit EntryText(std::ofstream &stream) : out(stream) { text.reserve(BLOCK + 64); }
    // The destructor writes whatever is still held. The writers therefore end the EntryText's
    // scope before end_entry closes the stream; closing first would drop the tail and make the
    // close report a failure.
    ~EntryText() { flush(); }
    // Copying is deleted because each copy would hold the same text and write it again from its
    // own destructor.
    EntryText(const EntryText &) = delete;
    EntryText &operator=(const EntryText &) = delete;

    void flush()
    {
        if (!text.empty())
            out.write(text.data(), (std::streamsize)text.size());
        text.clear();
    }
    void spill()
    {
        // Text is written only once it holds at least BLOCK bytes, so pieces are about 64 KiB and
        // may run a little over by the last item appended.
        if (text.size() >= BLOCK)
            flush();
    }
};

EntryText &operator<<(EntryText &t, const std::string &s)
{
    t.text += s;
    t.spill();
    return t;
}

// The C-string and char forms do not spill. They are used here only for a blank, a newline or ":
// ", and the next string or number, or the destructor, writes them out.
EntryText &operator<<(EntryText &t, const char *s)
{
    t.text += s;
    return t;
}

EntryText &operator<<(EntryText &t, char c)
{
    t.text += c;
    return t;
}

EntryText &operator<<(EntryText &t, int v)
{
    // An int takes at most 11 characters ("-2147483648"), so 16 bytes always suffice and r.ptr
    // marks the end of the digits.
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    t.text.append(digits, r.ptr);
    t.spill();
    return t;
}

/* "%.6e": 2.731500e+02, -0.000000e+00, inf, -nan. */
EntryText &operator<<(EntryText &t, double v)
{
    // At precision 6 the longest finite result is 14 characters ("-1.797693e+308"), and a
    // subnormal such as 1e-310 gives "1.000000e-310", so 32 bytes always hold the result.
    char digits[32];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::scientific, 6);
    t.text.append(digits, r.ptr);
    t.spill();
    return t;
}

} // namespace

/* Closes the file; a write or close that failed (a full disk) is no success. */
static int end_entry(std::ofstream &out)
{
    // close flushes the file buffer. fail() is then true if that flush failed or if any earlier
    // write of the entry failed.
    out.close();
    return out.fail() ? KFL_ERROR_FILE_WRITE : KFL_ERROR_NONE;
}

template <typename V>
static void put_element(EntryText &out, const V &vector, int i, bool indexed)
{
    // Element i is written with the number i+1, so element 0 of a list appears as "1: value".
    if (indexed)
        out << i + 1 << ": ";
    out << vector[i];
}

template <typename V>
static void put_list(EntryText &out, const std::string &keyword, const V &vector,
                     bool indexed, bool block)
{
    out << keyword;
    // With one element and no block layout the entry is the single line "K v". With count 0 it is
    // "K" alone on its line, and block forces the one-line-per-element layout even for one
    // element.
    if (vector.count == 1 && !block) {
        out << ' ';
        put_element(out, vector, 0, indexed);
        out << '\n';
        return;
    }
    out << '\n';
    for (int i = 0; i < vector.count; i++) {
        put_element(out, vector, i, indexed);
        out << '\n';
    }
}

template <typename T>
static void put_row(EntryText &out, const KGL_BasicMatrix<T> &matrix, int row, bool indexed)
{
    if (indexed)
        out << row + 1 << ": ";
    // Each value is followed by a blank, so a row of 3 and 4 becomes "3 4 " with a trailing blank
    // before the newline.
    for (int j = 0; j < matrix.cols; j++)
        out << matrix(row, j) << ' ';
}

template <typename T>
static void put_matrix(EntryText &out, const std::string &keyword,
                       const KGL_BasicMatrix<T> &matrix, bool indexed)
{
    out << keyword;
    // Matrices have no block option: one row always shares the keyword's line. Zero rows give only
    // the keyword line, and rows with zero columns give empty lines.
    if (matrix.rows == 1) {
        out << ' ';
        put_row(out, matrix, 0, indexed);
        out << '\n';
        return;
    }
    out << '\n';
    for (int i = 0; i < matrix.rows; i++) {
        put_row(out, matrix, i, indexed);
        out << '\n';
    }
}

template <typename V>
static int write_list(const std::string &file_name, char mode, const std::string &keyword,
                      const V &vector, bool indexed, bool block)
{
    std::ofstream out;
    const int code = begin_entry(file_name, mode, out);
    if (code != KFL_ERROR_NONE)
        return code;
    {
        EntryText text(out);
        put_list(text, keyword, vector, indexed, block);
    }
    return end_entry(out);
}

template <typename T>
static int write_matrix(const std::string &file_name, char mode, const std::string &keyword,
                        const KGL_BasicMatrix<T> &matrix, bool indexed)
{
    std::ofstream out;
    const int code = begin_entry(file_name, mode, out);
    if (code != KFL_ERROR_NONE)
        return code;
    {
        EntryText text(out);
        put_matrix(text, keyword, matrix, indexed);
    }
    return end_entry(out);
}

template <typename T>
static int write_scalar(const std::string &file_name, char mode, const std::string &keyword,
                        const T &value)
{
    std::ofstream out;
    const int code = begin_entry(file_name, mode, out);
    if (code != KFL_ERROR_NONE)
        return code;
    {
        EntryText text(out);
        // The keyword goes through the std::string overload. The value picks the string, int or
        // double overload by T, so each scalar writer yields "K v\n".
        text << keyword << ' ' << value << '\n';
    }
    return end_entry(out);
}

int kfl_kw_write_string(const std::string &file_name, char mode, const std::string &keyword,
                        const std::string &value)
{
    return write_scalar(file_name, mode, keyword, value);
}

int kfl_kw_write_int(const std::string &file_name, char mode, const std::string &keyword,
                     int value)
{
    return write_scalar(file_name, mode, keyword, value);
}

int kfl_kw_write_double(const std::string &file_name, char mode, const std::string &keyword,
                        double value)
{
    return write_scalar(file_name, mode, keyword, value);
}

int kfl_kw_write_string_list(const std::string &file_name, char mode, const std::string &keyword,
                             const KGL_StringVector &list)
{
    return write_list(file_name, mode, keyword, list, false, false);
}

int kfl_kw_write_int_vector(const std::string &file_name, char mode, const std::string &keyword,
                            const KGL_IntegerVector &vector)
{
    return write_list(file_name, mode, keyword, vector, false, false);
}

int kfl_kw_write_double_vector(const std::string &file_name, char mode,
                               const std::string &keyword, const KGL_Vector &vector)
{
    return write_list(file_name, mode, keyword, vector, false, false);
}

int kfl_kw_write_int_matrix(const std::string &file_name, char mode, const std::string &keyword,
                            const KGL_IntegerMatrix &matrix)
{
    return write_matrix(file_name, mode, keyword, matrix, false);
}

int kfl_kw_write_double_matrix(const std::string &file_name, char mode,
                               const std::string &keyword, const KGL_Matrix &matrix)
{
    return write_matrix(file_name, mode, keyword, matrix, false);
}

int kfl_kw_write_string_list_block(const std::string &file_name, char mode,
                                   const std::string &keyword, const KGL_StringVector &list)
{
    return write_list(file_name, mode, keyword, list, false, true);
}

int kfl_kw_write_string_list_indexed(const std::string &file_name, char mode,
                                     const std::string &keyword, const KGL_StringVector &list)
{
    return write_list(file_name, mode, keyword, list, true, false);
}

int kfl_kw_write_int_vector_indexed(const std::string &file_name, char mode,
                                    const std::string &keyword, const KGL_IntegerVector &vector)
{
    return write_list(file_name, mode, keyword, vector, true, false);
}

int kfl_kw_write_double_vector_indexed(const std::string &file_name, char mode,
                                       const std::string &keyword, const KGL_Vector &vector)
{
    return write_list(file_name, mode, keyword, vector, true, false);
}

int kfl_kw_write_int_matrix_indexed(const std::string &file_name, char mode,
                                    const std::string &keyword, const KGL_IntegerMatrix &matrix)
{
    return write_matrix(file_name, mode, keyword, matrix, true);
}

int kfl_kw_write_double_matrix_indexed(const std::string &file_name, char mode,
                                       const std::string &keyword, const KGL_Matrix &matrix)
{
    return write_matrix(file_name, mode, keyword, matrix, true);
}

int kfl_file_remove(const std::string &file_name)
{
    // unlink only removes the name. Any failure, a missing file included, maps to code 3, and
    // errno is left for the caller.
    return unlink(file_name.c_str()) == 0 ? KFL_ERROR_NONE : KFL_ERROR_FILE_WRITE;
}
