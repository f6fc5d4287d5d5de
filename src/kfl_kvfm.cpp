/*
 * kfl_kvfm.cpp -- .kvfm reader and writer over plain vectors, and the row queries.
 * Numbers are little-endian in the file: decoded byte by byte whatever the host order,
 * and written as they lie in memory on a little-endian host.
 */
#include "kfl_kvfm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "kfl_error.h"
#include "kfl_file.h"
#include "kfl_file_replace.h"
#include "kgl_alloc.h"
#include "kgl_thread_pool.h"

KFL_KvfmRows::KFL_KvfmRows()
    : count(0), filled(0), offsets(nullptr), columns(nullptr), values(nullptr), entries(0),
      capacity(0), prefaulted(0)
{
}

KFL_KvfmRows::~KFL_KvfmRows()
{
    free(offsets);
    free(columns);
    free(values);
}

KFL_KvfmRows::KFL_KvfmRows(KFL_KvfmRows &&other) noexcept : KFL_KvfmRows()
{
    *this = std::move(other);
}

KFL_KvfmRows &KFL_KvfmRows::operator=(KFL_KvfmRows &&other) noexcept
{
    std::swap(count, other.count);
    std::swap(filled, other.filled);
    std::swap(offsets, other.offsets);
    std::swap(columns, other.columns);
    std::swap(values, other.values);
    std::swap(entries, other.entries);
    std::swap(capacity, other.capacity);
    std::swap(prefaulted, other.prefaulted);
    return *this;
}

long long kfl_kvfm_rows_fixed_bytes(int patch_count)
{
    return patch_count > 0 ? ((long long)patch_count + 1) * (long long)sizeof(long long) : 0;
}

/* realloc through the one out-of-memory path. */
static void *grow(void *block, long long n, long long size)
{
    if (n <= 0)
        return block;
    void *larger = realloc(block, (size_t)(n * size));
    if (!larger)
        kgl_out_of_memory(n, size);
    return larger;
}

/* Arrays from this size on are asked for huge pages: the first writes to a large block
 * then fault 512 times less often. */
static const long long HUGE_PAGE_BYTES = 8LL << 20;

static bool advise_huge_pages(void *at, long long bytes)
{
    return bytes >= HUGE_PAGE_BYTES && kgl_advise_huge_pages(at, bytes);
}

/* Room for capacity entries.  A block that is to keep its room asks for huge pages; a
 * block that grows step by step moves, and moving huge pages costs more than the faults
 * they save, so its pages are asked for ahead of the writes instead (prefault_to), as
 * are those of a block the system gives no huge pages. */
static void set_capacity(KFL_KvfmRows &rows, long long capacity, bool lasting)
{
    if (capacity <= rows.capacity)
        return;
    rows.columns = (int *)grow(rows.columns, capacity, sizeof(int));
    rows.values = (double *)grow(rows.values, capacity, sizeof(double));
    const bool huge = lasting &&
                      advise_huge_pages(rows.columns, capacity * (long long)sizeof(int)) &&
                      advise_huge_pages(rows.values, capacity * (long long)sizeof(double));
    rows.capacity = capacity;
    /* a moved block keeps only what was written */
    rows.prefaulted = huge ? capacity : rows.entries;
}

/* Capacity for at least need entries.  realloc lets a large block grow by remapping its
 * pages instead of copying them, so the peak stays near the entries held. */
static void ensure_capacity(KFL_KvfmRows &rows, long long need)
{
    if (need <= rows.capacity)
        return;
    long long room = rows.capacity + rows.capacity / 2;
    if (room < need)
        room = need;
    set_capacity(rows, room, false);
}

/* Entries asked for ahead of the writes, in windows of this many. */
static const long long PREFAULT_WINDOW = 1 << 18;

/* Makes sure the pages of entries up to end were asked for: first writes to fresh
 * memory otherwise fault page by page, which costs more than the copying itself. */
static void prefault_to(KFL_KvfmRows &rows, long long end)
{
    if (end <= rows.prefaulted)
        return;
    long long to = std::max(end, rows.prefaulted + PREFAULT_WINDOW);
    to = std::min(to, rows.capacity);
    const long long from = rows.prefaulted, n = to - from;
    (void)kgl_populate_pages(rows.columns + from, n * (long long)sizeof(int));
    (void)kgl_populate_pages(rows.values + from, n * (long long)sizeof(double));
    rows.prefaulted = to;
}

void kfl_kvfm_rows_reset(KFL_KvfmRows &rows, int patch_count, long long reserve)
{
    KFL_KvfmRows fresh;
    if (patch_count > 0) {
        fresh.count = patch_count;
        fresh.offsets = (long long *)kgl_calloc((long long)patch_count + 1, sizeof(long long));
    }
    set_capacity(fresh, reserve, true);
    rows = std::move(fresh);
}

void kfl_kvfm_rows_reserve(KFL_KvfmRows &rows, long long capacity)
{
    set_capacity(rows, capacity, true);
}

void kfl_kvfm_rows_shrink(KFL_KvfmRows &rows)
{
    if (rows.entries <= 0 || rows.entries >= rows.capacity)
        return;
    rows.columns = (int *)grow(rows.columns, rows.entries, sizeof(int));
    rows.values = (double *)grow(rows.values, rows.entries, sizeof(double));
    rows.capacity = rows.entries;
    rows.prefaulted = std::min(rows.prefaulted, rows.capacity);
}

/* Makes rows 0 .. row - 1 final (the ones not appended stay empty) and row the one the
 * next entries go to. */
static void open_row(KFL_KvfmRows &rows, int row)
{
    if (row < rows.filled) /* the last row again: its entries are replaced */
        rows.entries = rows.offsets[row];
    for (int r = rows.filled; r <= row; r++)
        rows.offsets[r] = rows.entries;
    rows.filled = row;
}

/* Makes the open row final with the n entries after its start. */
static void close_row(KFL_KvfmRows &rows, int row, int n)
{
    rows.entries += n;
    rows.filled = row + 1;
    rows.offsets[row + 1] = rows.entries;
}

void kfl_kvfm_rows_append(KFL_KvfmRows &rows, int row, int n, const int *columns,
                          const double *values)
{
    open_row(rows, row);
    ensure_capacity(rows, rows.entries + n);
    prefault_to(rows, rows.entries + n);
    if (n > 0) {
        std::memcpy(rows.columns + rows.entries, columns, (size_t)n * sizeof(int));
        std::memcpy(rows.values + rows.entries, values, (size_t)n * sizeof(double));
    }
    close_row(rows, row, n);
}

void kfl_kvfm_rows_append_in_place(KFL_KvfmRows &rows, int row, int n)
{
    open_row(rows, row);
    close_row(rows, row, n);
}

KFL_KvfmRow kfl_kvfm_row(const KFL_KvfmRows &rows, int row)
{
    if (row < 0 || row >= rows.filled)
        return KFL_KvfmRow{0, nullptr, nullptr};
    const long long first = rows.offsets[row];
    return KFL_KvfmRow{(int)(rows.offsets[row + 1] - first), rows.columns + first,
                       rows.values + first};
}

double kfl_kvfm_row_get(const KFL_KvfmRow &row, int column)
{
    for (int k = 0; k < row.count; k++)
        if (row.columns[k] == column)
            return row.values[k];
    return 0.0;
}

double kfl_kvfm_row_sum(const KFL_KvfmRow &row)
{
    double sum = 0.0;
    for (int k = 0; k < row.count; k++)
        sum += row.values[k];
    return sum;
}

double kfl_kvfm_row_max(const KFL_KvfmRow &row)
{
    double best = 0.0;
    for (int k = 0; k < row.count; k++)
        if (row.values[k] > best)
            best = row.values[k];
    return best;
}

double kfl_kvfm_rows_max(const KFL_KvfmRows &rows)
{
    double best = 0.0;
    for (int r = 0; r < rows.count; r++) {
        const double m = kfl_kvfm_row_max(kfl_kvfm_row(rows, r));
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

/* n int32 values little-endian, a buffer's worth at a time. */
static void out_ints(KvfmOut &out, const int *values, int n)
{
    while (n > 0) {
        if (out.used + 4 > out.buffer.size())
            out_flush(out);
        const int take = (int)std::min<size_t>((size_t)n, (out.buffer.size() - out.used) / 4);
        unsigned char *at = out.buffer.data() + out.used;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(at, values, (size_t)take * 4); /* already the file's bytes */
#else
        for (int k = 0; k < take; k++) {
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
static void out_doubles(KvfmOut &out, const double *values, int n)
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

static void out_row(KvfmOut &out, int count, const int *columns, const double *values)
{
    out_int(out, count);
    out_ints(out, columns, count);
    out_doubles(out, values, count);
}

static void out_faces(KvfmOut &out, int facet_count, const int *facet_patch)
{
    out_int(out, facet_count);
    out_ints(out, facet_patch, facet_count);
}

static bool out_open(KvfmOut &out, const std::string &path)
{
    out.file = kfl_file_open_fresh(path);
    out.failed = false;
    out.buffer.assign(1 << 20, 0);
    out.used = 0;
    return out.file != nullptr;
}

static int out_close(KvfmOut &out)
{
    out_flush(out);
    if (fclose(out.file) != 0)
        out.failed = true;
    return out.failed ? KFL_ERROR_FILE_WRITE : KFL_ERROR_NONE;
}

static int write_layout(const std::string &path, int patch_count, const KFL_KvfmRows &rows,
                        int facet_count, const KGL_IntegerVector &facet_patch)
{
    KvfmOut out;
    if (!out_open(out, path))
        return KFL_ERROR_FILE_WRITE;
    out_int(out, patch_count);
    for (int r = 0; r < patch_count; r++) {
        const KFL_KvfmRow row = kfl_kvfm_row(rows, r);
        out_row(out, row.count, row.columns, row.values);
    }
    out_faces(out, facet_count, facet_patch.elements);
    return out_close(out);
}

int kfl_kvfm_write(const std::string &path, int patch_count, const KFL_KvfmRows &rows,
                   int facet_count, const KGL_IntegerVector &facet_patch)
{
    const int code = kfl_file_write_safely(path, [&](const std::string &file) {
        return write_layout(file, patch_count, rows, facet_count, facet_patch);
    });
    return code == KFL_ERROR_NONE ? KFL_ERROR_NONE : KFL_ERROR_FILE_WRITE;
}

/* ---- writing beside the rows' computation ---------------------------------------------- */

/* What the writer thread and the storing side share, under lock.  The rows published
 * are 0 .. published - 1; of them, rows from filled on are empty.  The writer reads
 * offsets 0 .. filled - 1 and takes the end of row filled - 1 from end: the block's
 * offset there is written again when the next row opens.  The block's arrays are taken
 * at each publication. */
struct KFL_KvfmStreamState {
    std::mutex lock;
    std::condition_variable changed;
    int patch_count;
    std::vector<int> facet_patch;
    int published;
    int filled;
    long long end; /* offsets[filled] as published */
    const long long *offsets;
    const int *columns;
    const double *values;
    int wanted;    /* the writer sleeps until published reaches this */
    int read;      /* rows the writer has copied out of the block */
    bool reading;  /* false once the writer reads no more rows */
    bool decided;  /* kfl_kvfm_stream_end was called */
    bool keep;
    int code;      /* the write's result once the thread ended */
    std::thread thread;
};

/* Rows the writer takes at a time at least (unless the rows end sooner): waking it for
 * every stored row would cost more than its copying. */
static const int STREAM_ROW_BATCH = 32;

/* Under the lock: the writer stops reading rows. */
static void stop_reading(KFL_KvfmStreamState &s)
{
    s.reading = false;
    s.changed.notify_all();
}

/* The rows as they are published, then the face list; the rows published last are
 * copied while the lock is free.  False when the stream was ended before every row came. */
static bool stream_rows(KFL_KvfmStreamState &s, KvfmOut &out)
{
    std::unique_lock<std::mutex> hold(s.lock);
    int r = 0;
    while (r < s.patch_count) {
        s.wanted = std::min(s.patch_count, r + STREAM_ROW_BATCH);
        s.changed.wait(hold, [&] { return s.published >= s.wanted || s.decided; });
        if (s.published <= r || (s.decided && !s.keep)) {
            stop_reading(s); /* ended before every row came, or dropped */
            return false;
        }
        const int end = s.published, filled = s.filled;
        const long long filled_end = s.end;
        const long long *offsets = s.offsets;
        const int *columns = s.columns;
        const double *values = s.values;
        hold.unlock();
        for (; r < end; r++) {
            if (r >= filled) {
                out_row(out, 0, nullptr, nullptr);
                continue;
            }
            const long long first = offsets[r];
            const long long last = r + 1 < filled ? offsets[r + 1] : filled_end;
            out_row(out, (int)(last - first), columns + first, values + first);
        }
        hold.lock();
        s.read = r;
        s.changed.notify_all();
    }
    stop_reading(s);
    return true;
}

/* The writer thread's whole write into the temporary file; the file is kept only when
 * the end says so. */
static int stream_layout(KFL_KvfmStreamState &s, const std::string &path)
{
    KvfmOut out;
    if (!out_open(out, path)) {
        std::lock_guard<std::mutex> hold(s.lock);
        stop_reading(s);
        return KFL_ERROR_FILE_WRITE;
    }
    out_int(out, s.patch_count);
    const bool complete = stream_rows(s, out);
    if (complete)
        out_faces(out, (int)s.facet_patch.size(), s.facet_patch.data());
    int code = out_close(out);
    std::unique_lock<std::mutex> hold(s.lock);
    s.changed.wait(hold, [&] { return s.decided; });
    if (!complete || !s.keep)
        code = KFL_ERROR_FILE_WRITE;
    return code;
}

static void stream_thread(KFL_KvfmStreamState *s, std::string path)
{
    const int code = kfl_file_write_safely(path, [&](const std::string &file) {
        return stream_layout(*s, file);
    });
    std::lock_guard<std::mutex> hold(s->lock);
    stop_reading(*s); /* also when no temporary file could be made */
    s->code = code == KFL_ERROR_NONE ? KFL_ERROR_NONE : KFL_ERROR_FILE_WRITE;
}

KFL_KvfmStream::KFL_KvfmStream(const std::string &path) : path(path), state(nullptr) {}

KFL_KvfmStream::~KFL_KvfmStream()
{
    if (state)
        (void)kfl_kvfm_stream_end(*this, false);
}

bool kfl_kvfm_stream_started(const KFL_KvfmStream &stream)
{
    return stream.state != nullptr;
}

bool kfl_kvfm_stream_start(KFL_KvfmStream &stream, int patch_count, const KFL_KvfmRows &rows,
                           int facet_count, const KGL_IntegerVector &facet_patch)
{
    if (stream.state)
        return false;
    KFL_KvfmStreamState *s = new KFL_KvfmStreamState;
    s->patch_count = std::max(patch_count, 0);
    s->facet_patch.assign(facet_patch.elements, facet_patch.elements + std::max(facet_count, 0));
    s->published = s->filled = s->wanted = s->read = 0;
    s->end = 0;
    s->offsets = rows.offsets;
    s->columns = rows.columns;
    s->values = rows.values;
    s->reading = true;
    s->decided = s->keep = false;
    s->code = KFL_ERROR_FILE_WRITE;
    try {
        s->thread = std::thread(stream_thread, s, stream.path);
    } catch (const std::system_error &) {
        delete s;
        return false;
    }
    stream.state = s;
    return true;
}

/* Under the lock: rows 0 .. published - 1 may be read from the block as it now is. */
static void publish(KFL_KvfmStreamState &s, const KFL_KvfmRows &rows, int published)
{
    s.published = std::min(published, s.patch_count);
    s.filled = std::min(rows.filled, s.published);
    s.end = s.filled > 0 ? rows.offsets[s.filled] : 0;
    s.offsets = rows.offsets;
    s.columns = rows.columns;
    s.values = rows.values;
}

void kfl_kvfm_stream_rows(KFL_KvfmStream &stream, const KFL_KvfmRows &rows)
{
    KFL_KvfmStreamState *s = stream.state;
    if (!s)
        return;
    std::lock_guard<std::mutex> hold(s->lock);
    publish(*s, rows, rows.filled);
    if (s->published >= s->wanted)
        s->changed.notify_all();
}

void kfl_kvfm_stream_rows_done(KFL_KvfmStream &stream, const KFL_KvfmRows &rows)
{
    KFL_KvfmStreamState *s = stream.state;
    if (!s)
        return;
    std::unique_lock<std::mutex> hold(s->lock);
    publish(*s, rows, s->patch_count);
    s->changed.notify_all();
    s->changed.wait(hold, [&] { return !s->reading || s->read >= s->patch_count; });
}

int kfl_kvfm_stream_end(KFL_KvfmStream &stream, bool keep)
{
    KFL_KvfmStreamState *s = stream.state;
    if (!s)
        return KFL_ERROR_FILE_WRITE;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        s->decided = true;
        s->keep = keep;
        s->changed.notify_all();
    }
    s->thread.join();
    const int code = s->code;
    delete s;
    stream.state = nullptr;
    return code;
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

/* Takes n bytes into dest as they stand in the file (zeros past its end, like in_bits). */
static void in_raw(KvfmIn &in, unsigned char *dest, size_t n)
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

/* n int32 values, little-endian, as they stand in the file: each value is assembled from
 * its own bytes (a plain load on a little-endian host). */
static void from_little_endian(int *values, long long n)
{
    for (long long k = 0; k < n; k++) {
        unsigned char b[4];
        std::memcpy(b, values + k, 4);
        const uint32_t bits =
            (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
        values[k] = (int32_t)bits;
    }
}

/* n float64 values, little-endian, the same way. */
static void from_little_endian(double *values, long long n)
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
static void in_ints(KvfmIn &in, int *values, int n)
{
    in_raw(in, (unsigned char *)values, (size_t)n * 4);
    from_little_endian(values, n);
}

static bool in_int(KvfmIn &in, int &value)
{
    if (bytes_left(in) < 4)
        return false;
    value = (int32_t)(uint32_t)in_bits(in, 4);
    return true;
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

/* The fault of row's entry count n with left bytes of the file after it (12 per entry),
 * or an empty text. */
static std::string entry_count_fault(int row, int n, long long left)
{
    if (n >= 0 && n <= left / 12)
        return std::string();
    return "row " + std::to_string(row) + ": entry count " + std::to_string(n) +
           (n < 0 ? " is negative" : " exceeds what the file holds");
}

/* Reads one row of the file onto the end of the block as it stands in the file; its
 * columns and factors are for check_row.  False with fault set when the file cannot
 * hold the row. */
static bool read_row(KvfmIn &in, int row, KFL_KvfmRows &rows, std::string &fault)
{
    int n;
    if (!in_int(in, n)) {
        fault = "row " + std::to_string(row) + ": file ends before its entry count";
        return false;
    }
    fault = entry_count_fault(row, n, bytes_left(in));
    if (!fault.empty())
        return false;
    open_row(rows, row);
    ensure_capacity(rows, rows.entries + n); /* reserved already unless the file is damaged */
    prefault_to(rows, rows.entries + n);
    in_raw(in, (unsigned char *)(rows.columns + rows.entries), (size_t)n * 4);
    in_raw(in, (unsigned char *)(rows.values + rows.entries), (size_t)n * 8);
    close_row(rows, row, n);
    return true;
}

/* Takes row's entries from their file form and checks them: columns ascending and below
 * the patch count, factors finite and within 0 .. 1 + slack, their sum (in stored order)
 * within 1 + slack.  False with fault set at the first fault, in that order. */
static bool check_row(KFL_KvfmRows &rows, int row, std::string &fault)
{
    const int patch_count = rows.count;
    const long long first = rows.offsets[row];
    const int n = (int)(rows.offsets[row + 1] - first);
    int *columns = rows.columns + first;
    double *values = rows.values + first;
    from_little_endian(columns, n);
    for (int k = 0; k < n; k++) {
        const int c = columns[k];
        if (c < 0 || c >= patch_count || (k > 0 && c <= columns[k - 1])) {
            fault = "row " + std::to_string(row) + ": column " + std::to_string(c) +
                    (c < 0 || c >= patch_count ? " is outside the patch count"
                                               : " is not ascending");
            return false;
        }
    }
    from_little_endian(values, n);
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

/* Rows per block of the parallel reading. */
static const int PARALLEL_ROWS_PER_BLOCK = 64;

/* Files whose rows take this many bytes and more are read on the pool's workers
 * (read_rows_in_parallel): on one thread, the kernel's clearing of the block's fresh
 * pages alone takes longer than reading the file. */
static const long long PARALLEL_READ_BYTES = 16LL << 20;

/* Pieces of the block one worker makes resident at a time: whole huge pages, so that no
 * two workers fault the same one. */
static const uintptr_t POPULATE_PIECE = 2u << 20;

/* Makes the pages of [from, to) resident and writable.  Where the kernel does not take
 * the request, one write per page does the same (the contents are overwritten later). */
static void populate(uintptr_t from, uintptr_t to)
{
    const uintptr_t page = 4096;
    from = (from + page - 1) / page * page;
    if (to <= from)
        return;
    if (kgl_populate_pages((void *)from, (long long)(to - from)))
        return;
    for (uintptr_t at = from; at < to; at += page)
        *(volatile unsigned char *)at = 0;
}

/* A range of the block's bytes that one worker makes resident. */
struct PopulatePiece {
    uintptr_t begin, end;
};

/* The whole-huge-page pieces of the columns and values of a reserved block. */
static std::vector<PopulatePiece> populate_pieces(const KFL_KvfmRows &rows)
{
    const PopulatePiece spans[2] = {
        {(uintptr_t)rows.columns, (uintptr_t)(rows.columns + rows.capacity)},
        {(uintptr_t)rows.values, (uintptr_t)(rows.values + rows.capacity)}};
    std::vector<PopulatePiece> pieces;
    for (const PopulatePiece &span : spans) {
        for (uintptr_t at = span.begin / POPULATE_PIECE * POPULATE_PIECE; at < span.end;
             at += POPULATE_PIECE)
            pieces.push_back({std::max(at, span.begin), std::min(at + POPULATE_PIECE, span.end)});
    }
    return pieces;
}

/* n bytes of the file from offset at into dest, zeros where the file gives none (a file
 * that changed while read), like in_raw. */
static void read_at(int fd, long long at, unsigned char *dest, size_t n)
{
    while (n > 0) {
        const ssize_t got = pread(fd, dest, n, (off_t)at);
        if (got <= 0) {
            std::memset(dest, 0, n);
            return;
        }
        at += got;
        dest += got;
        n -= (size_t)got;
    }
}

/* The entry counts of the rows from offset at on, in order, with the faults of read_row:
 * the rows' offsets in the block (entries and filled included) and in the file.  The
 * block's arrays are not touched.  at ends after the last row counted; count_fault is set
 * where the counting stopped early. */
static void count_rows(const KvfmIn &in, KFL_KvfmRows &rows, std::vector<long long> &file_at,
                       long long &at, std::string &count_fault)
{
    const int fd = fileno(in.file);
    for (int r = 0; r < rows.count; r++) {
        if (in.size - at < 4) {
            count_fault = "row " + std::to_string(r) + ": file ends before its entry count";
            return;
        }
        int n = 0;
        read_at(fd, at, (unsigned char *)&n, 4);
        from_little_endian(&n, 1);
        at += 4;
        count_fault = entry_count_fault(r, n, in.size - at);
        if (!count_fault.empty())
            return;
        file_at[(size_t)r] = at;
        kfl_kvfm_rows_append_in_place(rows, r, n);
        at += 12LL * n;
    }
}

/* The rows of a large file on the pool (more than one worker).  While this thread reads
 * the entry counts in order, the other workers make the block resident (the kernel
 * clears each fresh page on its first write); then the workers read the rows' entries
 * straight into their places and check them (check_row) in blocks.  A damaged row before
 * the one the counting stopped at is the first fault, as in a reading in row order.  On
 * success the file stands after the rows.  False with fault set. */
static bool read_rows_in_parallel(KvfmIn &in, KFL_KvfmRows &rows, std::string &fault)
{
    const int fd = fileno(in.file);
    std::vector<long long> file_at((size_t)rows.count);
    long long at = in.at;
    std::string count_fault;
    const std::vector<PopulatePiece> pieces = populate_pieces(rows);
    /* One block per worker: the first (this thread's) counts, the others share out the
     * pieces, so that the counting is not held up by a share of the clearing. */
    const int workers = kgl_thread_pool_threads();
    const int pieces_count = (int)pieces.size();
    kgl_thread_pool_run(workers, [&](int block, int) {
        if (block == 0) {
            count_rows(in, rows, file_at, at, count_fault);
            return;
        }
        const int first = (int)((long long)pieces_count * (block - 1) / (workers - 1));
        const int last = (int)((long long)pieces_count * block / (workers - 1));
        for (int k = first; k < last; k++)
            populate(pieces[(size_t)k].begin, pieces[(size_t)k].end);
    });
    /* Room beyond the reservation only for a damaged file, and only now that no worker
     * writes to the block. */
    ensure_capacity(rows, rows.entries);
    const int blocks = (rows.filled + PARALLEL_ROWS_PER_BLOCK - 1) / PARALLEL_ROWS_PER_BLOCK;
    std::vector<std::string> faults((size_t)blocks);
    std::vector<char> failed((size_t)blocks, 0);
    kgl_thread_pool_run(blocks, [&](int b, int) {
        const int last = std::min((b + 1) * PARALLEL_ROWS_PER_BLOCK, rows.filled);
        for (int r = b * PARALLEL_ROWS_PER_BLOCK; r < last; r++) {
            const long long first = rows.offsets[r];
            const size_t n = (size_t)(rows.offsets[r + 1] - first);
            read_at(fd, file_at[(size_t)r], (unsigned char *)(rows.columns + first), n * 4);
            read_at(fd, file_at[(size_t)r] + 4LL * (long long)n,
                    (unsigned char *)(rows.values + first), n * 8);
            if (!check_row(rows, r, faults[(size_t)b])) {
                failed[(size_t)b] = 1;
                return;
            }
        }
    });
    for (int b = 0; b < blocks; b++)
        if (failed[(size_t)b]) {
            fault = faults[(size_t)b];
            return false;
        }
    if (!count_fault.empty()) {
        fault = count_fault;
        return false;
    }
    if (fseeko(in.file, (off_t)at, SEEK_SET) != 0) {
        fault = "read error";
        return false;
    }
    in.at = at;
    in.next = in.filled = 0;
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
    KvfmIn in;
    if (!kfl_file_is_readable(path) || !open_file(path, in)) {
        fault = path + ": cannot be opened for reading";
        return KFL_ERROR_FILE_READ;
    }
    int count = 0;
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
    KFL_KvfmRows new_rows;
    int new_facet_count = 0;
    KGL_IntegerVector new_facet_patch;
    if (ok) {
        /* Beside the P entry counts and the face count, the file holds at most this many
         * entries of 12 bytes: one block for them all, never more than the file. */
        const long long most = (bytes_left(in) - 4LL * count - 4) / 12;
        kfl_kvfm_rows_reset(new_rows, count, count > 0 && most > 0 ? most : 0);
        if (kgl_thread_pool_threads() > 1 &&
            new_rows.capacity * KFL_KVFM_ENTRY_BYTES >= PARALLEL_READ_BYTES) {
            ok = read_rows_in_parallel(in, new_rows, what);
        } else {
            /* Each row is checked while it is still in the cache. */
            for (int r = 0; ok && r < count; r++)
                ok = read_row(in, r, new_rows, what) && check_row(new_rows, r, what);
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

int kfl_kvfm_read(const std::string &path, int &patch_count, KFL_KvfmRows &rows,
                  int &facet_count, KGL_IntegerVector &facet_patch)
{
    std::string fault;
    return kfl_kvfm_read(path, patch_count, rows, facet_count, facet_patch, fault, -1);
}
