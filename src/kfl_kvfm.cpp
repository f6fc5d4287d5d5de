/*
 * kfl_kvfm.cpp -- .kvfm reader and writer over plain vectors, and the row queries.
 * Numbers are encoded little-endian byte by byte, whatever the host order.
 */
#include "kfl_kvfm.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kgl_alloc.h"

void kfl_kvfm_rows_new(int patch_count, KGL_IntegerVector *&columns, KGL_Vector *&values)
{
    columns = nullptr;
    values = nullptr;
    if (patch_count <= 0)
        return;
    columns = kgl_new_array<KGL_IntegerVector>(patch_count);
    values = kgl_new_array<KGL_Vector>(patch_count);
}

void kfl_kvfm_rows_free(KGL_IntegerVector *&columns, KGL_Vector *&values)
{
    delete[] columns;
    delete[] values;
    columns = nullptr;
    values = nullptr;
}

double kfl_kvfm_row_get(const KGL_IntegerVector &columns, const KGL_Vector &values, int column)
{
    for (int k = 0; k < columns.count; k++)
        if (columns.elements[k] == column)
            return values.elements[k];
    return 0.0;
}

double kfl_kvfm_row_sum(const KGL_Vector &values)
{
    double sum = 0.0;
    for (int k = 0; k < values.count; k++)
        sum += values.elements[k];
    return sum;
}

double kfl_kvfm_row_max(const KGL_Vector &values)
{
    double best = 0.0;
    for (int k = 0; k < values.count; k++)
        if (values.elements[k] > best)
            best = values.elements[k];
    return best;
}

double kfl_kvfm_rows_max(int patch_count, const KGL_Vector *values)
{
    double best = 0.0;
    for (int r = 0; r < patch_count; r++) {
        const double m = kfl_kvfm_row_max(values[r]);
        if (m > best)
            best = m;
    }
    return best;
}

/* ---- writing ------------------------------------------------------------------------- */

/* Buffered little-endian output; remembers the first failure. */
struct KvfmOut {
    FILE *file;
    bool failed;
    std::vector<unsigned char> buffer; /* fixed capacity */
    size_t used;
};

static void out_flush(KvfmOut &out)
{
    if (out.used > 0 && !out.failed && fwrite(out.buffer.data(), 1, out.used, out.file) != out.used)
        out.failed = true;
    out.used = 0;
}

static void out_bytes(KvfmOut &out, uint64_t bits, int n)
{
    if (out.used + 8 > out.buffer.size())
        out_flush(out);
    unsigned char *at = out.buffer.data() + out.used;
    for (int k = 0; k < n; k++)
        at[k] = (unsigned char)(bits >> (8 * k));
    out.used += n;
}

static void out_int(KvfmOut &out, int value) { out_bytes(out, (uint32_t)value, 4); }

static void out_double(KvfmOut &out, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    out_bytes(out, bits, 8);
}

static int write_layout(const std::string &path, int patch_count, const KGL_IntegerVector *columns,
                        const KGL_Vector *values, int facet_count,
                        const KGL_IntegerVector &facet_patch)
{
    KvfmOut out{fopen(path.c_str(), "wb"), false, std::vector<unsigned char>(1 << 20), 0};
    if (!out.file)
        return KFL_ERROR_FILE_WRITE;
    out_int(out, patch_count);
    for (int r = 0; r < patch_count; r++) {
        const int n = columns ? columns[r].count : 0;
        out_int(out, n);
        for (int k = 0; k < n; k++)
            out_int(out, columns[r].elements[k]);
        for (int k = 0; k < n; k++)
            out_double(out, values[r].elements[k]);
    }
    out_int(out, facet_count);
    for (int k = 0; k < facet_count; k++)
        out_int(out, facet_patch.elements[k]);
    out_flush(out);
    if (fclose(out.file) != 0)
        out.failed = true;
    return out.failed ? KFL_ERROR_FILE_WRITE : KFL_ERROR_NONE;
}

int kfl_kvfm_write(const std::string &path, int patch_count, const KGL_IntegerVector *columns,
                   const KGL_Vector *values, int facet_count,
                   const KGL_IntegerVector &facet_patch)
{
    const int code = kfl_file_write_safely(path, [&](const std::string &file) {
        return write_layout(file, patch_count, columns, values, facet_count, facet_patch);
    });
    return code == KFL_ERROR_NONE ? KFL_ERROR_NONE : KFL_ERROR_FILE_WRITE;
}

/* ---- reading ------------------------------------------------------------------------- */

/* Buffered input of a file of known size; every take checks the bytes left first, so a
 * read past the end (a file that changed while read) yields zero bytes, never garbage. */
struct KvfmIn {
    FILE *file;
    long long size; /* bytes in the file */
    long long at;   /* bytes taken */
    std::vector<unsigned char> buffer;
    size_t filled, next;
};

static long long bytes_left(const KvfmIn &in) { return in.size - in.at; }

static uint64_t in_bits(KvfmIn &in, int n)
{
    uint64_t bits = 0;
    for (int k = 0; k < n; k++) {
        if (in.next == in.filled) {
            in.filled = fread(in.buffer.data(), 1, in.buffer.size(), in.file);
            in.next = 0;
            if (in.filled == 0) {
                in.buffer[0] = 0;
                in.filled = 1;
            }
        }
        bits |= (uint64_t)in.buffer[in.next++] << (8 * k);
    }
    in.at += n;
    return bits;
}

static bool in_int(KvfmIn &in, int &value)
{
    if (bytes_left(in) < 4)
        return false;
    value = (int32_t)(uint32_t)in_bits(in, 4);
    return true;
}

static double in_double(KvfmIn &in)
{
    const uint64_t bits = in_bits(in, 8);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

/* Opens the file and measures it; false when it cannot be opened or measured. */
static bool open_file(const std::string &path, KvfmIn &in)
{
    in.file = fopen(path.c_str(), "rb");
    if (!in.file)
        return false;
    if (fseeko(in.file, 0, SEEK_END) != 0 || (in.size = ftello(in.file)) < 0 ||
        fseeko(in.file, 0, SEEK_SET) != 0) {
        fclose(in.file);
        return false;
    }
    in.at = 0;
    in.buffer.resize(1 << 16);
    in.filled = in.next = 0;
    return true;
}

/* A factor as a fault names it: ten significant digits, so that 1.000002 is not "1". */
static std::string number_text(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.10g", value);
    return text;
}

/* Reads one row of the file into columns and values; false with fault set. */
static bool read_row(KvfmIn &in, int row, int patch_count, KGL_IntegerVector &columns,
                     KGL_Vector &values, std::string &fault)
{
    int n;
    if (!in_int(in, n)) {
        fault = "row " + std::to_string(row) + ": file ends before its entry count";
        return false;
    }
    if (n < 0 || n > bytes_left(in) / 12) {
        fault = "row " + std::to_string(row) + ": entry count " + std::to_string(n) +
                (n < 0 ? " is negative" : " exceeds what the file holds");
        return false;
    }
    columns.resize(n);
    values.resize(n);
    for (int k = 0; k < n; k++) {
        in_int(in, columns.elements[k]);
        const int c = columns.elements[k];
        if (c < 0 || c >= patch_count || (k > 0 && c <= columns.elements[k - 1])) {
            fault = "row " + std::to_string(row) + ": column " + std::to_string(c) +
                    (c < 0 || c >= patch_count ? " is outside the patch count"
                                               : " is not ascending");
            return false;
        }
    }
    double sum = 0.0;
    for (int k = 0; k < n; k++) {
        const double f = values.elements[k] = in_double(in);
        if (!std::isfinite(f)) {
            fault = "row " + std::to_string(row) + ": factor " + std::to_string(k) +
                    " is not a finite number";
            return false;
        }
        if (f < 0.0 || f > 1.0 + KFL_KVFM_FACTOR_SLACK) {
            fault = "row " + std::to_string(row) + ": factor " + std::to_string(k) + " is " +
                    number_text(f) + ", outside 0 .. 1";
            return false;
        }
        sum += f;
    }
    if (sum > 1.0 + KFL_KVFM_ROW_SUM_SLACK) {
        fault = "row " + std::to_string(row) + ": its factors sum to " + number_text(sum) +
                ", above 1";
        return false;
    }
    return true;
}

/* Reads the face list; false with fault set. */
static bool read_faces(KvfmIn &in, int patch_count, int &facet_count,
                       KGL_IntegerVector &facet_patch, std::string &fault)
{
    if (!in_int(in, facet_count)) {
        fault = "file ends before the face count";
        return false;
    }
    if (facet_count < 0 || facet_count > bytes_left(in) / 4) {
        fault = "face count " + std::to_string(facet_count) +
                (facet_count < 0 ? " is negative" : " exceeds what the file holds");
        return false;
    }
    facet_patch.resize(facet_count);
    for (int k = 0; k < facet_count; k++) {
        in_int(in, facet_patch.elements[k]);
        const int p = facet_patch.elements[k];
        if (p < 0 || (patch_count > 0 && p >= patch_count)) {
            fault = "face " + std::to_string(k) + ": patch " + std::to_string(p) +
                    " is outside the patch count";
            return false;
        }
    }
    if (bytes_left(in) != 0) {
        fault = std::to_string(bytes_left(in)) + " bytes follow the face list";
        return false;
    }
    return true;
}

int kfl_kvfm_read(const std::string &path, int &patch_count, KGL_IntegerVector *&columns,
                  KGL_Vector *&values, int &facet_count, KGL_IntegerVector &facet_patch,
                  std::string &fault, int face_bound)
{
    fault.clear();
    KvfmIn in;
    if (!kfl_file_is_readable(path) || !open_file(path, in)) {
        fault = path + ": cannot be opened for reading";
        return KFL_ERROR_FILE_READ;
    }
    int count;
    std::string what;
    bool ok = in_int(in, count);
    if (!ok)
        what = "file ends before the patch count";
    else if (count < 0 || count > bytes_left(in) / 4) {
        what = "patch count " + std::to_string(count) +
               (count < 0 ? " is negative" : " exceeds what the file holds");
        ok = false;
    } else if (face_bound >= 0 && count > face_bound) {
        what = "patch count " + std::to_string(count) + " is above the " +
               std::to_string(face_bound) + " faces of the mesh";
        ok = false;
    }
    KGL_IntegerVector *new_columns = nullptr;
    KGL_Vector *new_values = nullptr;
    int new_facet_count = 0;
    KGL_IntegerVector new_facet_patch;
    if (ok) {
        kfl_kvfm_rows_new(count, new_columns, new_values);
        for (int r = 0; ok && r < count; r++)
            ok = read_row(in, r, count, new_columns[r], new_values[r], what);
        ok = ok && read_faces(in, count, new_facet_count, new_facet_patch, what);
    }
    if (ok && ferror(in.file)) {
        what = "read error";
        ok = false;
    }
    fclose(in.file);
    if (!ok) {
        kfl_kvfm_rows_free(new_columns, new_values);
        fault = path + ": " + what;
        return KFL_ERROR_FILE_FORMAT;
    }
    kfl_kvfm_rows_free(columns, values);
    patch_count = count;
    columns = new_columns;
    values = new_values;
    facet_count = new_facet_count;
    facet_patch = std::move(new_facet_patch);
    return KFL_ERROR_NONE;
}

int kfl_kvfm_read(const std::string &path, int &patch_count, KGL_IntegerVector *&columns,
                  KGL_Vector *&values, int &facet_count, KGL_IntegerVector &facet_patch)
{
    std::string fault;
    return kfl_kvfm_read(path, patch_count, columns, values, facet_count, facet_patch, fault,
                         -1);
}
