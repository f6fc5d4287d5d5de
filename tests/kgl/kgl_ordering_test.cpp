/*
 * kgl_ordering_test.cpp -- the reverse Cuthill-McKee order: a permutation in every case,
 * a bandwidth near the best for paths and grids numbered at random, components and
 * isolated vertices, self-loops and repeated edges.
 */
#include "kgl_ordering.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

/* A graph in compressed form from an edge list (each edge listed from both ends). */
struct Graph {
    int n;
    std::vector<long long> start;
    std::vector<int> adjacent;
};

Graph graph_of(int n, const std::vector<std::pair<int, int>> &edges)
{
    std::vector<std::vector<int>> lists((size_t)n);
    for (const auto &e : edges) {
        lists[(size_t)e.first].push_back(e.second);
        if (e.first != e.second)
            lists[(size_t)e.second].push_back(e.first);
    }
    Graph g{n, {0}, {}};
    for (const auto &l : lists) {
        g.adjacent.insert(g.adjacent.end(), l.begin(), l.end());
        g.start.push_back((long long)g.adjacent.size());
    }
    return g;
}

/* A fixed scrambling of 0..n-1 (a multiplicative walk modulo a prime above n). */
std::vector<int> scramble(int n)
{
    std::vector<int> label;
    const long long p = 1000003;
    for (long long k = 1; (int)label.size() < n; k++) {
        const long long v = (k * 7919) % p;
        if (v < n && std::find(label.begin(), label.end(), (int)v) == label.end())
            label.push_back((int)v);
    }
    return label;
}

Graph grid(int side, bool scrambled)
{
    const int n = side * side;
    const std::vector<int> label = scrambled ? scramble(n) : std::vector<int>();
    auto id = [&](int r, int c) { return scrambled ? label[(size_t)(r * side + c)] : r * side + c; };
    std::vector<std::pair<int, int>> edges;
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            if (c + 1 < side)
                edges.push_back({id(r, c), id(r, c + 1)});
            if (r + 1 < side)
                edges.push_back({id(r, c), id(r + 1, c)});
        }
    return graph_of(n, edges);
}

struct OrderCase {
    const char *name;
    Graph (*make)();
    int max_bandwidth;
};
static const OrderCase kCases[] = {
    {"path numbered at random",
     [] {
         const std::vector<int> label = scramble(40);
         std::vector<std::pair<int, int>> edges;
         for (int i = 0; i + 1 < 40; i++)
             edges.push_back({label[(size_t)i], label[(size_t)i + 1]});
         return graph_of(40, edges);
     },
     1},
    {"grid numbered at random", [] { return grid(12, true); }, 13},
    {"two components, an isolated vertex, a self-loop and a repeated edge",
     [] {
         return graph_of(9, {{5, 1}, {1, 7}, {7, 5}, {2, 8}, {8, 0}, {0, 0}, {2, 8}, {3, 6}});
     },
     2},
    {"no edges", [] { return graph_of(4, {}); }, 0},
};

TEST(KglOrdering, ReverseCuthillMcKeeNarrowsTheBand)
{
    for (const OrderCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const Graph g = c.make();
        std::vector<int> order((size_t)g.n, -1);
        kgl_order_reverse_cuthill_mckee(g.n, g.start.data(), g.adjacent.data(), order.data());
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int k = 0; k < g.n; k++)
            ASSERT_EQ(sorted[(size_t)k], k) << "not a permutation";
        EXPECT_LE(kgl_order_bandwidth(g.n, g.start.data(), g.adjacent.data(), order.data()),
                  c.max_bandwidth);
    }

    /* The scrambled grid is far worse in its own numbering; n = 0 touches nothing. */
    const Graph g = grid(12, true);
    std::vector<int> identity((size_t)g.n);
    for (int k = 0; k < g.n; k++)
        identity[(size_t)k] = k;
    EXPECT_GT(kgl_order_bandwidth(g.n, g.start.data(), g.adjacent.data(), identity.data()), 60);
    int untouched = 5;
    kgl_order_reverse_cuthill_mckee(0, g.start.data(), g.adjacent.data(), &untouched);
    EXPECT_EQ(untouched, 5);
    EXPECT_EQ(kgl_order_bandwidth(0, g.start.data(), g.adjacent.data(), &untouched), 0);
}

} // namespace
