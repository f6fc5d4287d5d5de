/*
 * kgl_ordering.cpp -- reverse Cuthill-McKee with a pseudo-peripheral start per component
 * (repeated breadth-first searches from the last level's least-degree vertex while the
 * depth grows).  All walks are queue-based.
 */
#include "kgl_ordering.h"

#include <algorithm>
#include <cstdlib>

#include "kgl_alloc.h"

/* Breadth-first search of the component of root among the vertices not yet placed
 * (placed[v] == 0), writing the visit order into queue (returns its length), the level of
 * each visited vertex into level, and neighbours by ascending degree then index.
 * mark[v] is set to stamp for every visited vertex. */
static int breadth_first(int root, const long long *start, const int *adjacent,
                         const int *degree, const char *placed, int *mark, int stamp,
                         int *level, int *queue, int *scratch)
{
    int head = 0, tail = 0;
    queue[tail++] = root;
    mark[root] = stamp;
    level[root] = 0;
    while (head < tail) {
        const int v = queue[head++];
        int count = 0;
        for (long long k = start[v]; k < start[v + 1]; k++) {
            const int w = adjacent[k];
            if (w == v || placed[w] || mark[w] == stamp)
                continue;
            mark[w] = stamp;
            level[w] = level[v] + 1;
            scratch[count++] = w;
        }
        std::sort(scratch, scratch + count, [&](int a, int b) {
            return degree[a] != degree[b] ? degree[a] < degree[b] : a < b;
        });
        for (int i = 0; i < count; i++)
            queue[tail++] = scratch[i];
    }
    return tail;
}

void kgl_order_reverse_cuthill_mckee(int n, const long long *start, const int *adjacent,
                                     int *order)
{
    if (n <= 0)
        return;
    int *degree = (int *)kgl_calloc(n, sizeof(int));
    int *mark = (int *)kgl_calloc(n, sizeof(int));
    int *level = (int *)kgl_calloc(n, sizeof(int));
    int *queue = (int *)kgl_calloc(n, sizeof(int));
    int *scratch = (int *)kgl_calloc(n, sizeof(int));
    char *placed = (char *)kgl_calloc(n, sizeof(char));
    for (int v = 0; v < n; v++)
        degree[v] = (int)(start[v + 1] - start[v]);

    int placed_count = 0, stamp = 0;
    for (int seed = 0; seed < n; seed++) {
        if (placed[seed])
            continue;
        /* Pseudo-peripheral root: restart from the least-degree vertex of the deepest
         * level while that makes the search deeper. */
        int root = seed;
        int size = breadth_first(root, start, adjacent, degree, placed, mark, ++stamp, level,
                                 queue, scratch);
        int depth = level[queue[size - 1]];
        for (;;) {
            int best = queue[size - 1];
            for (int i = size - 1; i >= 0 && level[queue[i]] == depth; i--)
                if (degree[queue[i]] < degree[best] ||
                    (degree[queue[i]] == degree[best] && queue[i] < best))
                    best = queue[i];
            size = breadth_first(best, start, adjacent, degree, placed, mark, ++stamp, level,
                                 queue, scratch);
            const int new_depth = level[queue[size - 1]];
            root = best;
            if (new_depth <= depth)
                break;
            depth = new_depth;
        }
        (void)root;
        for (int i = 0; i < size; i++) {
            placed[queue[i]] = 1;
            order[placed_count++] = queue[i];
        }
    }
    std::reverse(order, order + n);
    free(degree);
    free(mark);
    free(level);
    free(queue);
    free(scratch);
    free(placed);
}

int kgl_order_bandwidth(int n, const long long *start, const int *adjacent, const int *order)
{
    if (n <= 0)
        return 0;
    int *position = (int *)kgl_calloc(n, sizeof(int));
    for (int k = 0; k < n; k++)
        position[order[k]] = k;
    int width = 0;
    for (int v = 0; v < n; v++)
        for (long long k = start[v]; k < start[v + 1]; k++) {
            const int d = std::abs(position[v] - position[adjacent[k]]);
            if (d > width)
                width = d;
        }
    free(position);
    return width;
}
