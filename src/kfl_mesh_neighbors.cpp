/*
 * kfl_mesh_neighbors.cpp -- the face-neighbour search over the face shoe-boxes.  The
 * search takes every face of a box that still lacks a neighbour and visits the other
 * members of the box in order, recording faces whose marked vertices show a shared edge
 * and stopping once three finds are counted.  Only members of which at least two
 * vertices of the face hold node ids can find or record anything; every other member
 * merely gives the scan a chance to stop.  For a face of three distinct node ids those
 * are the members that share one of its edges (two node ids); for a face that repeats
 * a node id, members that hold the repeated id; and the members already in the face's
 * row.  So the scan visits just those members (looked up through the faces of each edge or node and located in the ascending
 * member list by binary search) and, between two of them, stops where the full scan
 * would have stopped.  The neighbour table comes out the same as from the full pairwise
 * scan, in time that grows with the number of faces rather than with the square of the
 * box sizes, also for fans of many faces around one node.
 */
#include "kfl_mesh_neighbors.h"

#include <algorithm>
#include <vector>

#include "kfl_console.h"
#include "kfl_mesh.h"
#include "kfl_shoebox.h"
#include "kgl_fill.h"

/* Above this many faces missing a neighbour the second search is skipped. */
static const int kRecheckLimit = 10000;

namespace {

/* The faces of every node id, in a compressed row form: the faces holding node v are
 * faces[offsets[v] .. offsets[v + 1]), a face once per vertex that holds v. */
struct NodeFaces {
    std::vector<int> offsets;
    std::vector<int> faces;
};

} // namespace

static void build_node_faces(const KGL_IntegerMatrix &all, NodeFaces &nodes)
{
    int top = -1;
    for (int f = 0; f < all.rows; f++)
        for (int c = 0; c < 3; c++)
            top = std::max(top, all(f, c));
    nodes.offsets.assign((size_t)top + 2, 0);
    for (int f = 0; f < all.rows; f++)
        for (int c = 0; c < 3; c++)
            if (all(f, c) >= 0)
                nodes.offsets[(size_t)all(f, c) + 1]++;
    for (size_t v = 1; v < nodes.offsets.size(); v++)
        nodes.offsets[v] += nodes.offsets[v - 1];
    nodes.faces.assign((size_t)nodes.offsets.back(), 0);
    std::vector<int> cursor(nodes.offsets.begin(), nodes.offsets.end() - 1);
    for (int f = 0; f < all.rows; f++)
        for (int c = 0; c < 3; c++)
            if (all(f, c) >= 0)
                nodes.faces[(size_t)cursor[all(f, c)]++] = f;
}

namespace {

/* The faces of every edge (a pair of distinct node ids), sorted by edge: each entry
 * is the edge's key and one face, a face once per distinct edge it holds. */
struct EdgeFace {
    unsigned long long key;
    int face;
};

} // namespace

static bool edge_face_less(const EdgeFace &p, const EdgeFace &q)
{
    return p.key != q.key ? p.key < q.key : p.face < q.face;
}

static unsigned long long edge_key(int u, int v)
{
    if (u > v)
        std::swap(u, v);
    return ((unsigned long long)(unsigned)u << 32) | (unsigned)v;
}

/* True when the three node ids of row f of all are distinct. */
static bool distinct_nodes(const KGL_IntegerMatrix &all, int f)
{
    return all(f, 0) != all(f, 1) && all(f, 1) != all(f, 2) && all(f, 0) != all(f, 2);
}

static void build_edge_faces(const KGL_IntegerMatrix &all, std::vector<EdgeFace> &edges)
{
    edges.clear();
    edges.reserve((size_t)all.rows * 3);
    for (int f = 0; f < all.rows; f++) {
        /* A face that repeats a node id holds its one edge twice: it is listed once. */
        unsigned long long keys[3];
        int n = 0;
        for (int c = 0; c < 3; c++) {
            const int u = all(f, c), v = all(f, (c + 1) % 3);
            if (u == v)
                continue;
            const unsigned long long key = edge_key(u, v);
            if (std::find(keys, keys + n, key) == keys + n)
                keys[n++] = key;
        }
        for (int k = 0; k < n; k++)
            edges.push_back({keys[k], f});
    }
    std::sort(edges.begin(), edges.end(), edge_face_less);
}

static bool row_lacks_neighbor(KGL_IntegerMatrix &neighbors, int f)
{
    return neighbors(f, 0) == -1 || neighbors(f, 1) == -1 || neighbors(f, 2) == -1;
}

/* The column that holds, during the search, the neighbour across the edge of the two
 * shared vertices: the edge from vertex k to vertex k+1 goes to column k. */
static int working_column(const bool marked[3])
{
    if (!marked[2])
        return 0;
    if (!marked[1])
        return 2;
    if (!marked[0])
        return 1;
    return 0;
}

/* Puts the position of face d in the ascending member list, when it is a member, into
 * positions. */
static void add_position(const int *members, int size, int d, std::vector<int> &positions)
{
    const int *at = std::lower_bound(members, members + size, d);
    if (at != members + size && *at == d)
        positions.push_back((int)(at - members));
}

/* Positions in the member list of the members other than b of which at least two
 * vertices of face b hold node ids (for a face that repeats a node id, every member that
 * holds the repeated id) and of the members already in b's row, which a face that
 * repeats a node id may have put there sharing a single node; ascending, each once. */
static void sharing_positions(const int *members, int size, int b, const KGL_IntegerMatrix &all,
                              const NodeFaces &nodes, const std::vector<EdgeFace> &edges,
                              const KGL_IntegerMatrix &neighbors, std::vector<int> &positions)
{
    positions.clear();
    for (int c = 0; c < 3; c++)
        if (neighbors(b, c) >= 0)
            add_position(members, size, neighbors(b, c), positions);
    if (distinct_nodes(all, b)) {
        for (int c = 0; c < 3; c++) {
            const EdgeFace probe = {edge_key(all(b, c), all(b, (c + 1) % 3)), -1};
            for (auto it = std::lower_bound(edges.begin(), edges.end(), probe, edge_face_less);
                 it != edges.end() && it->key == probe.key; ++it)
                if (it->face != b)
                    add_position(members, size, it->face, positions);
        }
    } else {
        const int v = all(b, 0) == all(b, 1) || all(b, 0) == all(b, 2) ? all(b, 0) : all(b, 1);
        if (v >= 0)
            for (int k = nodes.offsets[v]; k < nodes.offsets[v + 1]; k++)
                if (nodes.faces[k] != b)
                    add_position(members, size, nodes.faces[k], positions);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

namespace {

/* What a comparison of face b with a member d leaves to the scan. */
enum Comparison {
    HELD,       /* d already stands in b's row: counted, no stop test */
    SAME_NODES, /* d has b's three node ids: nothing recorded, no stop test */
    TESTED      /* anything else: the scan stops when found is now exactly 3 */
};

} // namespace

/* Compares face b with member d: records them as neighbours when exactly two vertices
 * of b are marked.  found counts what the scan for b has met. */
static Comparison compare_faces(int b, int d, const KGL_IntegerMatrix &all,
                                KGL_IntegerMatrix &neighbors, int &found)
{
    if (neighbors(b, 0) == d || neighbors(b, 1) == d || neighbors(b, 2) == d) {
        found++;
        return HELD;
    }
    bool marked_b[3], marked_d[3];
    int shared = 0;
    for (int m = 0; m < 3; m++) {
        marked_b[m] = all(b, m) == all(d, 0) || all(b, m) == all(d, 1) || all(b, m) == all(d, 2);
        marked_d[m] = all(d, m) == all(b, 0) || all(d, m) == all(b, 1) || all(d, m) == all(b, 2);
        shared += marked_b[m] ? 1 : 0;
    }
    if (shared == 3)
        return SAME_NODES;
    if (shared == 2) {
        neighbors(b, working_column(marked_b)) = d;
        neighbors(d, working_column(marked_d)) = b;
        found++;
    }
    return TESTED;
}

/* One search over an ascending member list (a box, or the faces still missing a
 * neighbour), for every member that still lacks a neighbour. */
static void search_members(const int *members, int size, const KGL_IntegerMatrix &all,
                           const NodeFaces &nodes, const std::vector<EdgeFace> &edges,
                           KGL_IntegerMatrix &neighbors, std::vector<int> &positions)
{
    for (int j = 0; j < size; j++) {
        const int b = members[j];
        if (!row_lacks_neighbor(neighbors, b))
            continue;
        sharing_positions(members, size, b, all, nodes, edges, neighbors, positions);
        int found = 0;
        int previous = -1;
        for (int p : positions) {
            /* Members between two sharing ones (b itself aside) only test the stop. */
            int between = p - previous - 1;
            if (j > previous && j < p)
                between--;
            if (between > 0 && found == 3)
                break;
            previous = p;
            if (compare_faces(b, members[p], all, neighbors, found) == TESTED && found == 3)
                break;
        }
    }
}

static int count_missing(KGL_IntegerMatrix &neighbors)
{
    int missing = 0;
    for (int f = 0; f < neighbors.rows; f++)
        if (row_lacks_neighbor(neighbors, f))
            missing++;
    return missing;
}

/* The second search: the faces still missing a neighbour, taken as one box. */
static void recheck(const KGL_IntegerMatrix &all, const NodeFaces &nodes,
                    const std::vector<EdgeFace> &edges, KGL_IntegerMatrix &neighbors,
                    std::vector<int> &positions)
{
    std::vector<int> list;
    for (int f = 0; f < neighbors.rows; f++)
        if (row_lacks_neighbor(neighbors, f))
            list.push_back(f);
    search_members(list.data(), (int)list.size(), all, nodes, edges, neighbors, positions);
}

void kfl_mesh_find_neighbors(KFL_Mesh &mesh)
{
    KGL_IntegerMatrix &neighbors = mesh.faces_neighbors;
    const int nf = mesh.faces_all.rows;
    kgl_integer_matrix_resize(neighbors, nf, 3);
    kgl_integer_matrix_fill(-1, neighbors);
    if (nf < 2) {
        mesh.faces_neighbors_computed = true;
        return;
    }
    int count = 0;
    KFL_ShoeBox *boxes = nullptr;
    kfl_mesh_shoeboxes_faces(mesh, count, boxes);
    kfl_console_print("\nFINDING NEIGHBORS INSIDE SHOE-BOXES\n");
    NodeFaces nodes;
    build_node_faces(mesh.faces_all, nodes);
    std::vector<EdgeFace> edges;
    build_edge_faces(mesh.faces_all, edges);
    std::vector<int> positions;
    for (int i = 1; i <= count; i++) {
        const KFL_ShoeBox &box = boxes[i - 1];
        search_members(box.ids.elements, box.ids.count, mesh.faces_all, nodes, edges,
                       neighbors, positions);
        if (i % 10 == 0)
            kfl_console_print("   Shoe-box [%d of %d : %d] ... done\n", i, count, box.ids.count);
    }
    delete[] boxes;

    int missing = count_missing(neighbors);
    kfl_console_print(" number of faces missing neighbor = %d\n", missing);
    if (missing >= 1 && missing <= kRecheckLimit) {
        kfl_console_print(" rechecking missing neighbors\n");
        recheck(mesh.faces_all, nodes, edges, neighbors, positions);
        missing = count_missing(neighbors);
        kfl_console_print(" number of faces missing neighbor = %d\n", missing);
    } else if (missing > kRecheckLimit) {
        kfl_console_print(" Number of faces missing neighbor is too high.\n");
        kfl_console_print(" The limit is 10000.\n");
        kfl_console_print(" The geometry is probably unclosed.\n");
    }

    /* From here on column k holds the neighbour across the edge opposite vertex k. */
    for (int f = 0; f < nf; f++) {
        const int c0 = neighbors(f, 0);
        neighbors(f, 0) = neighbors(f, 1);
        neighbors(f, 1) = neighbors(f, 2);
        neighbors(f, 2) = c0;
    }
    mesh.faces_neighbors_computed = true;
    kfl_console_print("FINDING NEIGHBORS INSIDE SHOE-BOXES IS DONE\n");
    mesh.unchanged = false;
}
