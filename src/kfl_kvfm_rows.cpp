/*
 * kfl_kvfm_rows.cpp -- the block of rows and its page policy: one allocation per array
 * for all rows, huge pages for a block that keeps its room, pages asked for ahead of the
 * writes for one that grows; and the row queries.
 */
#include "kfl_kvfm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kfl_kvfm_parts.h"
#include "kgl_alloc.h"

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
    kgl_alloc_check(n, size);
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

void kfl_kvfm_rows_room(KFL_KvfmRows &rows, long long need, bool ask_pages)
{
    ensure_capacity(rows, need);
    if (ask_pages)
        prefault_to(rows, need);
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
