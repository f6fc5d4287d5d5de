/*
 * kgl_aggregates.cpp -- breadth-first growth of the aggregates over the Jacobi-scaled
 * compressed rows of the error estimate and the joining of the small ones; the coarse
 * matrix of the pieces, in one walk of the rows, each column finding its pieces through
 * a table of its own.
 */
#include "kgl_aggregates.h"

#include <cmath>

namespace {

/* Which links a piece may follow, read from rows of scaled entries s_ij = (S_i a_ij) S_j,
 * S_i = 1 / sqrt(a_ii) over a positive diagonal: with strength 0 every non-zero
 * off-diagonal entry; otherwise the strong ones, |s_ij| >= strength (the scaled diagonal
 * being 1), between rows that have one, and every link between rows that have none.  The
 * diagonal entries are not read. */
struct ScaledLinks {
    const KGL_CompressedRows &view;
    double strength;
    std::vector<char> strong;   /* per row: it has a strong link, when strength > 0 */

    int rows() const { return view.rows; }

    /* Asks for row i's entries ahead of its walk. */
    void prefetch(int i) const
    {
        const long long at = view.start[i];
        __builtin_prefetch(view.columns + at);
        __builtin_prefetch(view.values + at);
    }

    template <typename Take>
    void follow(int i, Take take) const
    {
        const int *col = view.columns;
        const double *val = view.values;
        const long long end = view.start[i + 1];
        if (strength == 0.0) {
            for (long long k = view.start[i]; k < end; k++)
                if (col[k] != i && val[k] != 0.0)
                    take(col[k]);
            return;
        }
        /* |s| >= strength > 0 holds for no zero (and no NaN) s. */
        if (strong[(size_t)i]) {
            for (long long k = view.start[i]; k < end; k++)
                if (col[k] != i && std::fabs(val[k]) >= strength)
                    take(col[k]);
            return;
        }
        for (long long k = view.start[i]; k < end; k++)
            if (col[k] != i && val[k] != 0.0 && !strong[(size_t)col[k]])
                take(col[k]);
    }
};

/* One pass over the rows, each left at its first strong link. */
void measure_scaled_links(ScaledLinks &links)
{
    const KGL_CompressedRows &view = links.view;
    const int n = view.rows;
    if (links.strength == 0.0)
        return;
    links.strong.assign((size_t)n, 0);
    const double strength = links.strength;
    for (int i = 0; i < n; i++)
        for (long long k = view.start[i]; k < view.start[i + 1]; k++)
            if (view.columns[k] != i && std::fabs(view.values[k]) >= strength) {
                links.strong[(size_t)i] = 1;
                break;
            }
}

inline int label_of(const int *labels, int i)
{
    return labels ? labels[i] : 0;
}

/* Breadth-first pieces of at most target rows and radius links; returns their count.
 * fragment[a] is set where piece a ran out of free rows before both limits and holds
 * fewer than target / 4 rows. */
int grow(const ScaledLinks &links, const int *labels, int target, int radius, std::vector<int> &of,
         std::vector<char> &fragment)
{
    const int n = links.rows();
    /* A piece holds at most target rows, and never more than there are. */
    const int room = target < n ? target : n;
    std::vector<int> queue((size_t)room), depth((size_t)room);
    int count = 0;
    for (int seed = 0; seed < n; seed++) {
        if (of[(size_t)seed] != -1)
            continue;
        const int id = count++;
        const int label = label_of(labels, seed);
        queue[0] = seed;
        depth[0] = 0;
        int tail = 1;
        of[(size_t)seed] = id;
        bool limited = false;
        for (int head = 0; head < tail && !limited; head++) {
            const int next = depth[(size_t)head] + 1;
            const bool too_far = next > radius;
            links.follow(queue[(size_t)head], [&](int j) {
                if (limited || of[(size_t)j] != -1 || label_of(labels, j) != label)
                    return;
                if (tail >= target || too_far) {
                    limited = true;
                    return;
                }
                of[(size_t)j] = id;
                links.prefetch(j);
                queue[(size_t)tail] = j;
                depth[(size_t)tail] = next;
                tail++;
            });
        }
        fragment.push_back(!limited && tail < target / 4);
    }
    return count;
}

/* The pieces over links measured beforehand; target at least 1 and radius at least 0. */
void build(const ScaledLinks &links, const int *labels, int target, int radius,
           KGL_Aggregates &out)
{
    const int n = links.rows();
    std::vector<int> of((size_t)n, -1);
    std::vector<char> fragment;
    const int grown = grow(links, labels, target, radius, of, fragment);
    /* A fragment joins a neighbour of its label that is not a fragment itself, so no
     * chain of joins forms. */
    std::vector<int> into((size_t)grown);
    for (int a = 0; a < grown; a++)
        into[(size_t)a] = a;
    for (int i = 0; i < n; i++) {
        const int a = of[(size_t)i];
        if (!fragment[(size_t)a] || into[(size_t)a] != a)
            continue;
        links.follow(i, [&](int j) {
            const int b = of[(size_t)j];
            if (into[(size_t)a] == a && !fragment[(size_t)b] &&
                label_of(labels, j) == label_of(labels, i))
                into[(size_t)a] = b;
        });
    }
    /* Numbered and counted in one pass; start has room for every grown piece. */
    std::vector<int> number((size_t)grown, -1);
    out.start.assign((size_t)grown + 1, 0);
    int count = 0;
    for (int i = 0; i < n; i++) {
        const int a = into[(size_t)of[(size_t)i]];
        if (number[(size_t)a] == -1)
            number[(size_t)a] = count++;
        of[(size_t)i] = number[(size_t)a];
        out.start[(size_t)of[(size_t)i] + 1]++;
    }
    out.count = count;
    out.start.resize((size_t)count + 1);
    for (int a = 0; a < count; a++)
        out.start[(size_t)a + 1] += out.start[(size_t)a];
    out.members.assign((size_t)n, 0);
    std::vector<int> at(out.start.begin(), out.start.end() - 1);
    for (int i = 0; i < n; i++)
        out.members[(size_t)at[(size_t)of[(size_t)i]]++] = i;
    out.of.swap(of);
}

/* Whether the values lie in kgl_aggregates_build_scaled's ranges; out emptied either way. */
bool in_ranges(int target, int radius, double strength, KGL_Aggregates &out)
{
    out.count = 0;
    out.of.clear();
    out.start.clear();
    out.members.clear();
    return target >= 1 && radius >= 0 && strength >= 0.0 && strength <= 1.0;
}

/* One column I of the coarse matrix as the rows are walked: the pieces K >= I it links
 * to, in the order their first term came, with their sums, and a table from a piece
 * K > I to its place (open addressing over a power of two at least twice the count), so
 * that finding a piece costs the same however many the column holds. */
struct Column {
    std::vector<int> pieces;  /* in the order found */
    std::vector<double> sums; /* theirs, in that order */
    std::vector<int> table;   /* 1 + the place of a piece K > I; 0 for a free slot */
    int own = -1;             /* the place of I itself; -1 before its first term */
};

/* The first slot for piece K in a table of size mask + 1. */
inline size_t first_slot(int K, size_t mask)
{
    return ((size_t)K * 2654435761u) & mask;
}

/* The table of column rebuilt at twice its size (16 slots at first). */
void grow_table(Column &column, int I)
{
    const size_t size = column.table.empty() ? 16 : 2 * column.table.size();
    column.table.assign(size, 0);
    for (size_t at = 0; at < column.pieces.size(); at++) {
        if (column.pieces[at] == I)
            continue;
        size_t h = first_slot(column.pieces[at], size - 1);
        while (column.table[h] != 0)
            h = (h + 1) & (size - 1);
        column.table[h] = (int)at + 1;
    }
}

/* Adds term to the sum of piece K in column I, a sum that starts at term when the column
 * finds K first. */
void add_term(Column &column, int I, int K, double term)
{
    if (K == I && column.own >= 0) {
        column.sums[(size_t)column.own] += term;
        return;
    }
    if (K == I) {
        column.own = (int)column.pieces.size();
    } else {
        if (2 * (column.pieces.size() + 1) > column.table.size())
            grow_table(column, I);
        const size_t mask = column.table.size() - 1;
        size_t h = first_slot(K, mask);
        for (; column.table[h] != 0; h = (h + 1) & mask)
            if (column.pieces[(size_t)column.table[h] - 1] == K) {
                column.sums[(size_t)column.table[h] - 1] += term;
                return;
            }
        column.table[h] = (int)column.pieces.size() + 1;
    }
    column.pieces.push_back(K);
    column.sums.push_back(term);
}

} // namespace

bool kgl_aggregates_build_scaled(const KGL_CompressedRows &view, const int *labels, int target,
                                 int radius, double strength, KGL_Aggregates &out)
{
    if (!in_ranges(target, radius, strength, out))
        return false;
    ScaledLinks links{view, strength, {}};
    measure_scaled_links(links);
    build(links, labels, target, radius, out);
    return true;
}

void kgl_aggregates_coarse_lower(const KGL_CompressedRows &view, const KGL_Aggregates &ag,
                                 const double *weight, std::vector<long long> &start,
                                 std::vector<long long> &index, std::vector<double> &value)
{
    /* The rows are walked once in their own order: a piece's rows come in ascending order
     * that way too, so each sum takes the same terms in the same order as a walk piece by
     * piece, without its jumps from row to row (which made it twice as slow on a cube of
     * 99^3 cells). */
    const int nc = ag.count;
    std::vector<Column> columns((size_t)nc);
    const long long *rs = view.start;
    const int *col = view.columns;
    const double *val = view.values;
    const int *of = ag.of.data();
    for (int i = 0; i < view.rows; i++) {
        const int I = of[i];
        const double wi = weight[i];
        for (long long e = rs[i]; e < rs[i + 1]; e++) {
            const int k = col[e];
            const int K = of[k];
            /* An entry of value 0 links nothing, so a view with A's stored zeros gives
             * the matrix of the view without them. */
            if (K >= I && val[e] != 0.0)
                add_term(columns[(size_t)I], I, K, val[e] * (wi * weight[k]));
        }
    }
    start.assign((size_t)nc + 1, 0);
    index.clear();
    value.clear();
    for (int I = 0; I < nc; I++) {
        const Column &column = columns[(size_t)I];
        index.insert(index.end(), column.pieces.begin(), column.pieces.end());
        value.insert(value.end(), column.sums.begin(), column.sums.end());
        start[(size_t)I + 1] = (long long)index.size();
    }
}
