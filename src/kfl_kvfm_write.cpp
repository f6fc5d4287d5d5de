/*
 * kfl_kvfm_write.cpp -- the .kvfm writer: buffered little-endian output, shared with the
 * writer thread (kfl_kvfm_stream.cpp), and the safe write of a whole matrix.  Numbers are
 * written as they lie in memory on a little-endian host, byte by byte elsewhere.
 */
#include "kfl_kvfm.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kfl_kvfm_parts.h"

// Writes the buffered bytes and empties the buffer; after the first short fwrite, failed stays set
// and later flushes drop their bytes instead of writing past the gap, so kfl_kvfm_out_close
// reports the failure.
static void out_flush(KFL_KvfmOut &out)
{
    if (out.used > 0 && !out.failed && fwrite(out.buffer.data(), 1, out.used, out.file) != out.used)
        out.failed = true;
    out.used = 0;
}

// Appends the low n bytes of bits, lowest first: 0x01020304 with n = 4 gives 04 03 02 01.
static void out_bytes(KFL_KvfmOut &out, uint64_t bits, int n)
{
    // Flushes while fewer than 8 bytes are free, the widest value, so any n up to 8 fits after it.
    if (out.used + 8 > out.buffer.size())
        out_flush(out);
    unsigned char *at = out.buffer.data() + out.used;
    for (int k = 0; k < n; k++)
        at[k] = (unsigned char)(bits >> (8 * k));
    out.used += n;
}

void kfl_kvfm_out_int(KFL_KvfmOut &out, int value) { out_bytes(out, (uint32_t)value, 4); }

/* n int32 values little-endian, a buffer's worth at a time. */
static void out_ints(KFL_KvfmOut &out, const int *values, int n)
{
    while (n > 0) {
        // Flushing whenever less than one int fits keeps take at least 1, so the loop always moves
        // on.
        if (out.used + 4 > out.buffer.size())
            out_flush(out);
        // As many as fit: from an empty 1 MiB buffer, 300000 ints go as 262144, a flush, then
        // 37856.
        const int take = (int)std::min<size_t>((size_t)n, (out.buffer.size() - out.used) / 4);
        unsigned char *at = out.buffer.data() + out.used;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(at, values, (size_t)take * 4); /* already the file's bytes */
#else
        for (int k = 0; k < take; k++) {
            // The cast keeps a negative int's two's-complement bits.
            const uint32_t bits = (uint32_t)values[k];
            for (int b = 0; b < 4; b++)
                at[4 * k + b] = (unsigned char)(bits >> (8 * b));
        }
#endif
        out.used += (size_t)take * 4;
        values += take;
        n -= take;
    }
}

/* n float64 values little-endian, a buffer's worth at a time. */
static void out_doubles(KFL_KvfmOut &out, const double *values, int n)
{
    while (n > 0) {
        if (out.used + 8 > out.buffer.size())
            out_flush(out);
        const int take = (int)std::min<size_t>((size_t)n, (out.buffer.size() - out.used) / 8);
        unsigned char *at = out.buffer.data() + out.used;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(at, values, (size_t)take * 8);
#else
        for (int k = 0; k < take; k++) {
            uint64_t bits;
            // The double's bits are copied, not converted, so these bytes match what the
            // little-endian memcpy path writes.
            std::memcpy(&bits, values + k, 8);
            for (int b = 0; b < 8; b++)
                at[8 * k + b] = (unsigned char)(bits >> (8 * b));
        }
#endif
        out.used += (size_t)take * 8;
        values += take;
        n -= take;
    }
}

// The row record that count_rows and the parallel reader expect: the count, count int32 columns,
// then count float64 values, so the values start 4 * count bytes after the columns and the record
// spans 4 + 12 * count bytes; with count 0 neither array is touched.
void kfl_kvfm_out_row(KFL_KvfmOut &out, int count, const int *columns, const double *values)
{
    kfl_kvfm_out_int(out, count);
    out_ints(out, columns, count);
    out_doubles(out, values, count);
}

void kfl_kvfm_out_faces(KFL_KvfmOut &out, int facet_count, const int *facet_patch)
{
    kfl_kvfm_out_int(out, facet_count);
    out_ints(out, facet_patch, facet_count);
}

bool kfl_kvfm_out_open(KFL_KvfmOut &out, const std::string &path)
{
    out.file = kfl_file_open_fresh(path);
    out.failed = false;
    // Each open starts a fresh 1 MiB buffer with nothing held.
    out.buffer.assign(1 << 20, 0);
    out.used = 0;
    return out.file != nullptr;
}

int kfl_kvfm_out_close(KFL_KvfmOut &out)
{
    out_flush(out);
    // fclose's own flush can fail too; that or any earlier short write gives FILE_WRITE.
    if (fclose(out.file) != 0)
        out.failed = true;
    return out.failed ? KFL_ERROR_FILE_WRITE : KFL_ERROR_NONE;
}

static int write_layout(const std::string &path, int patch_count, const KFL_KvfmRows &rows,
                        int facet_count, const KGL_IntegerVector &facet_patch)
{
    KFL_KvfmOut out;
    if (!kfl_kvfm_out_open(out, path))
        return KFL_ERROR_FILE_WRITE;
    kfl_kvfm_out_int(out, patch_count);
    // kfl_kvfm_row returns rows at or beyond filled as empty, so every one of patch_count rows
    // gets a record, as the stream writer does for rows it never saw filled.
    for (int r = 0; r < patch_count; r++) {
        const KFL_KvfmRow row = kfl_kvfm_row(rows, r);
        kfl_kvfm_out_row(out, row.count, row.columns, row.values);
    }
    kfl_kvfm_out_faces(out, facet_count, facet_patch.elements);
    return kfl_kvfm_out_close(out);
}

int kfl_kvfm_write(const std::string &path, int patch_count, const KFL_KvfmRows &rows,
                   int facet_count, const KGL_IntegerVector &facet_patch)
{
    /* Caught inside the safe write, so that its way back removes the temporary file. */
    bool out_of_memory = false;
    const int code = kfl_file_write_safely(path, [&](const std::string &file) {
        try {
            return write_layout(file, patch_count, rows, facet_count, facet_patch);
        } catch (const std::bad_alloc &) {
            out_of_memory = true;
            return KFL_ERROR_FILE_WRITE;
        }
    });
    // Thrown only once the safe write has returned, so the caller sees the out-of-memory after the
    // file handling is over.
    if (out_of_memory)
        throw std::bad_alloc();
    // Any failure code of the safe write is reported as FILE_WRITE.
    return code == KFL_ERROR_NONE ? KFL_ERROR_NONE : KFL_ERROR_FILE_WRITE;
}
