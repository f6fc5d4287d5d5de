/*
 * kfl_keyword_write.cpp -- the keyword writers.  Every call sets up its own stream in the
 * classic locale with the double format of the keyword files, so no formatting leaks
 * from one call into the next and the process locale never reaches a file.
 */
#include "kfl_keyword_write.h"

#include <fstream>
#include <iomanip>
#include <locale>

#include <unistd.h>

#include "kfl_error.h"
#include "kfl_file.h"

/* Checks writability and mode and opens the file for one entry; 0 when out is ready. */
static int begin_entry(const std::string &file_name, char mode, std::ofstream &out)
{
    if (!kfl_file_is_writable(file_name))
        return KFL_ERROR_FILE_WRITE;
    std::ios_base::openmode how;
    if (mode == 'w')
        how = std::ios_base::out | std::ios_base::trunc;
    else if (mode == 'a')
        how = std::ios_base::out | std::ios_base::app;
    else
        return KFL_ERROR_WRITE_MODE;
    out.imbue(std::locale::classic());
    out.open(file_name, how);
    if (!out.is_open())
        return KFL_ERROR_FILE_WRITE;
    out << std::scientific << std::setprecision(6);
    return KFL_ERROR_NONE;
}

/* Closes the file; a write or close that failed (a full disk) is no success. */
static int end_entry(std::ofstream &out)
{
    out.close();
    return out.fail() ? KFL_ERROR_FILE_WRITE : KFL_ERROR_NONE;
}

template <typename V>
static void put_element(std::ostream &out, const V &vector, int i, bool indexed)
{
    if (indexed)
        out << i + 1 << ": ";
    out << vector[i];
}

template <typename V>
static void put_list(std::ostream &out, const std::string &keyword, const V &vector,
                     bool indexed, bool block)
{
    out << keyword;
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
static void put_row(std::ostream &out, const KGL_BasicMatrix<T> &matrix, int row, bool indexed)
{
    if (indexed)
        out << row + 1 << ": ";
    for (int j = 0; j < matrix.cols; j++)
        out << matrix(row, j) << ' ';
}

template <typename T>
static void put_matrix(std::ostream &out, const std::string &keyword,
                       const KGL_BasicMatrix<T> &matrix, bool indexed)
{
    out << keyword;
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
    put_list(out, keyword, vector, indexed, block);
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
    put_matrix(out, keyword, matrix, indexed);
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
    out << keyword << ' ' << value << '\n';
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
    return unlink(file_name.c_str()) == 0 ? KFL_ERROR_NONE : KFL_ERROR_FILE_WRITE;
}
