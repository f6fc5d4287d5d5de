/*
 * kfl_kvfm_read.cpp -- the .kvfm reader: buffered input of a file of known size, the
 * checks of every count, row and face, and the reading in row order; large files go to
 * the parallel reading (kfl_kvfm_read_parallel.cpp) with the same outcome.  The check of
 * the patch count alone also tells a .kvfm from a file of another kind (kfl_kvfm_header).
 * Numbers are decoded byte by byte whatever the host order.
 */
#include "kfl_kvfm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_kvfm_parts.h"
#include "kgl_thread_pool.h"

static long long bytes_left(const KFL_KvfmIn &in) { return in.size - in.at; }

static uint64_t in_bits(KFL_KvfmIn &in, int n)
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

/* Takes n bytes into dest as they stand in the file (zeros past its end, like in_bits). */
static void in_raw(KFL_KvfmIn &in, unsigned char *dest, size_t n)
{
    while (n > 0) {
        if (in.next == in.filled) {
            in.filled = fread(in.buffer.data(), 1, in.buffer.size(), in.file);
            in.next = 0;
            if (in.filled == 0) {
                std::memset(dest, 0, n);
                in.at += (long long)n;
                return;
            }
        }
        if (in.next == in.filled && n >= in.buffer.size()) {
            /* a large take goes straight to its place, not through the buffer */
            const size_t got = fread(dest, 1, n, in.file);
            in.at += (long long)got;
            dest += got;
            n -= got;
            if (got == 0) {
                std::memset(dest, 0, n);
                in.at += (long long)n;
                return;
            }
            continue;
        }
        const size_t take = std::min(n, in.filled - in.next);
        std::memcpy(dest, in.buffer.data() + in.next, take);
        in.next += take;
        in.at += (long long)take;
        dest += take;
        n -= take;
    }
}

void kfl_kvfm_from_little_endian(int *values, long long n)
{
    for (long long k = 0; k < n; k++) {
        unsigned char b[4];
        std::memcpy(b, values + k, 4);
        const uint32_t bits =
            (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
        values[k] = (int32_t)bits;
    }
}

void kfl_kvfm_from_little_endian(double *values, long long n)
{
    for (long long k = 0; k < n; k++) {
        unsigned char b[8];
        std::memcpy(b, values + k, 8);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; i--)
            bits = bits << 8 | b[i];
        std::memcpy(values + k, &bits, 8);
    }
}

/* n int32 values at once: the bytes land in place, then each value is assembled. */
static void in_ints(KFL_KvfmIn &in, int *values, int n)
{
    in_raw(in, (unsigned char *)values, (size_t)n * 4);
    kfl_kvfm_from_little_endian(values, n);
}

static bool in_int(KFL_KvfmIn &in, int &value)
{
    if (bytes_left(in) < 4)
        return false;
    value = (int32_t)(uint32_t)in_bits(in, 4);
    return true;
}

/* Opens the file and measures it; false when it cannot be opened or measured. */
static bool open_file(const std::string &path, KFL_KvfmIn &in)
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

/* A fault of a count (patch, entry or face count): a file of another kind or a damaged
 * one gives it, so every such fault says so first. */
static std::string count_fault(const std::string &what)
{
    return "not a view-factor file (or a damaged one): " + what;
}

/* The fault of the patch count, the file's first number, with left bytes of the file
 * after it (each row takes four at least); empty when a .kvfm can start with it. */
static std::string patch_count_fault(int count, long long left)
{
    if (count < 0)
        return count_fault("patch count " + std::to_string(count) + " is negative");
    /* The format has no mark of its own: a file of another kind (a mesh or a log) shows
     * here, its first four characters read as a count in the hundreds of millions. */
    if (count > left / 4)
        return count_fault("patch count " + std::to_string(count) +
                           " exceeds what the file holds");
    return std::string();
}

std::string kfl_kvfm_entry_count_fault(int row, int n, long long left)
{
    if (n >= 0 && n <= left / 12)
        return std::string();
    return count_fault("row " + std::to_string(row) + ": entry count " + std::to_string(n) +
                       (n < 0 ? " is negative" : " exceeds what the file holds"));
}

/* Reads one row of the file onto the end of the block as it stands in the file; its
 * columns and factors are for kfl_kvfm_check_row.  False with fault set when the file cannot
 * hold the row. */
static bool read_row(KFL_KvfmIn &in, int row, KFL_KvfmRows &rows, std::string &fault)
{
    int n;
    if (!in_int(in, n)) {
        fault = "row " + std::to_string(row) + ": file ends before its entry count";
        return false;
    }
    fault = kfl_kvfm_entry_count_fault(row, n, bytes_left(in));
    if (!fault.empty())
        return false;
    /* reserved already unless the file is damaged */
    kfl_kvfm_rows_room(rows, rows.entries + n, true);
    in_raw(in, (unsigned char *)(rows.columns + rows.entries), (size_t)n * 4);
    in_raw(in, (unsigned char *)(rows.values + rows.entries), (size_t)n * 8);
    kfl_kvfm_rows_append_in_place(rows, row, n);
    return true;
}

bool kfl_kvfm_check_row(KFL_KvfmRows &rows, int row, std::string &fault)
{
    const int patch_count = rows.count;
    const long long first = rows.offsets[row];
    const int n = (int)(rows.offsets[row + 1] - first);
    int *columns = rows.columns + first;
    double *values = rows.values + first;
    kfl_kvfm_from_little_endian(columns, n);
    for (int k = 0; k < n; k++) {
        const int c = columns[k];
        if (c < 0 || c >= patch_count || (k > 0 && c <= columns[k - 1])) {
            fault = "row " + std::to_string(row) + ": column " + std::to_string(c) +
                    (c < 0 || c >= patch_count ? " is outside the patch count"
                                               : " is not ascending");
            return false;
        }
    }
    kfl_kvfm_from_little_endian(values, n);
    double sum = 0.0;
    for (int k = 0; k < n; k++) {
        const double f = values[k];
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
static bool read_faces(KFL_KvfmIn &in, int patch_count, int &facet_count,
                       KGL_IntegerVector &facet_patch, std::string &fault)
{
    if (!in_int(in, facet_count)) {
        fault = "file ends before the face count";
        return false;
    }
    if (facet_count < 0 || facet_count > bytes_left(in) / 4) {
        fault = count_fault("face count " + std::to_string(facet_count) +
                            (facet_count < 0 ? " is negative" : " exceeds what the file holds"));
        return false;
    }
    facet_patch.resize(facet_count);
    in_ints(in, facet_patch.elements, facet_count);
    for (int k = 0; k < facet_count; k++) {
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

int kfl_kvfm_read(const std::string &path, int &patch_count, KFL_KvfmRows &rows,
                  int &facet_count, KGL_IntegerVector &facet_patch, std::string &fault,
                  int face_bound)
{
    fault.clear();
    KFL_KvfmIn in;
    if (!kfl_file_is_readable(path) || !open_file(path, in)) {
        fault = path + ": cannot be opened for reading";
        return KFL_ERROR_FILE_READ;
    }
    int count = 0;
    std::string what;
    bool ok = in_int(in, count);
    if (!ok)
        what = "file ends before the patch count";
    else if (!(what = patch_count_fault(count, bytes_left(in))).empty())
        ok = false;
    else if (face_bound >= 0 && count > face_bound) {
        what = count_fault("patch count " + std::to_string(count) + " is above the " +
                           std::to_string(face_bound) + " faces of the mesh");
        ok = false;
    }
    KFL_KvfmRows new_rows;
    int new_facet_count = 0;
    KGL_IntegerVector new_facet_patch;
    if (ok) {
        /* Beside the P entry counts and the face count, the file holds at most this many
         * entries of 12 bytes: one block for them all, never more than the file. */
        const long long most = (bytes_left(in) - 4LL * count - 4) / 12;
        kfl_kvfm_rows_reset(new_rows, count, count > 0 && most > 0 ? most : 0);
        if (kgl_thread_pool_threads() > 1 &&
            new_rows.capacity * KFL_KVFM_ENTRY_BYTES >= KFL_KVFM_PARALLEL_READ_BYTES) {
            ok = kfl_kvfm_read_rows_in_parallel(in, new_rows, what);
        } else {
            /* Each row is checked while it is still in the cache. */
            for (int r = 0; ok && r < count; r++)
                ok = read_row(in, r, new_rows, what) && kfl_kvfm_check_row(new_rows, r, what);
        }
        ok = ok && read_faces(in, count, new_facet_count, new_facet_patch, what);
    }
    if (ok && ferror(in.file)) {
        what = "read error";
        ok = false;
    }
    fclose(in.file);
    if (!ok) {
        fault = path + ": " + what;
        return KFL_ERROR_FILE_FORMAT;
    }
    patch_count = count;
    rows = std::move(new_rows);
    facet_count = new_facet_count;
    facet_patch = std::move(new_facet_patch);
    return KFL_ERROR_NONE;
}

int kfl_kvfm_header(const std::string &path)
{
    KFL_KvfmIn in;
    if (!kfl_file_is_readable(path) || !open_file(path, in))
        return KFL_KVFM_HEADER_NONE;
    int count = 0;
    int header = KFL_KVFM_HEADER_EMPTY;
    if (in_int(in, count))
        header = patch_count_fault(count, bytes_left(in)).empty() ? KFL_KVFM_HEADER_READS
                                                                  : KFL_KVFM_HEADER_FOREIGN;
    fclose(in.file);
    return header;
}

int kfl_kvfm_read(const std::string &path, int &patch_count, KFL_KvfmRows &rows,
                  int &facet_count, KGL_IntegerVector &facet_patch)
{
    std::string fault;
    return kfl_kvfm_read(path, patch_count, rows, facet_count, facet_patch, fault, -1);
}
