/*
 * kgl_aggregates.cpp -- breadth-first growth of the aggregates over the Jacobi-scaled
 * compressed rows of the error estimate and the joining of the small ones; the coarse
 * matrix of the pieces, column by column.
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
void build(const ScaledLinks &links, const int *labels, int target, int radius, KGL_Aggregates &out)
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
    /* Column by column, each piece's rows in ascending order and each row's entries in
     * order, so every sum takes its terms in the order the header gives.  The pieces a
     * column has found are stamped (seen[K] is the column's piece, slot[K] K's place in
     * it): a link costs the same however many pieces its piece links to. */
    const int nc = ag.count;
    const long long *rs = view.start;
    const int *col = view.columns;
    const double *val = view.values;
    const int *of = ag.of.data();
    std::vector<int> seen((size_t)nc, -1);
    std::vector<long long> slot((size_t)nc, 0);
    start.assign((size_t)nc + 1, 0);
    index.clear();
    value.clear();
    for (int I = 0; I < nc; I++) {
        for (int m = ag.start[(size_t)I]; m < ag.start[(size_t)I + 1]; m++) {
            const int i = ag.members[(size_t)m];
            const double wi = weight[i];
            for (long long e = rs[i]; e < rs[i + 1]; e++) {
                const int k = col[e];
                const int K = of[k];
                /* An entry of value 0 links nothing, so a view with A's stored zeros
                 * gives the matrix of the view without them. */
                if (K < I || val[e] == 0.0)
                    continue;
                const double term = val[e] * (wi * weight[k]);
                if (seen[(size_t)K] == I) {
                    value[(size_t)slot[(size_t)K]] += term;
                    continue;
                }
                seen[(size_t)K] = I;
                slot[(size_t)K] = (long long)index.size();
                index.push_back(K);
                value.push_back(term);
            }
        }
        start[(size_t)I + 1] = (long long)index.size();
    }
}
