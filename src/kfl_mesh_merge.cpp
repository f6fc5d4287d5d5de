/*
 * kfl_mesh_merge.cpp -- the node merge.  Within a node box every unassigned node is
 * compared with the later unassigned members of the box; the comparisons are limited
 * to members in the neighbouring cells of a grid whose cells are at least twice the
 * tolerance wide, since a member closer than the tolerance along every axis cannot lie
 * further away.  The new ids come out the same as from comparing every pair of the box,
 * in time that grows with the box size rather than with its square.
 */
#include "kfl_mesh_merge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "kfl_console.h"
#include "kfl_mesh.h"
#include "kfl_shoebox.h"
#include "kgl_fill.h"

/* Largest cell index magnitude of the grid, so that indices stay exact in 64 bits and
 * the rounding of coordinate / cell width cannot move a point by a whole cell. */
static const double kMaxCellIndex = 1125899906842624.0; /* 2^50 */

namespace {

/* Center and scale of the normalisation. */
struct Frame {
    double center[3];
    double scale;
};

} // namespace

static bool node_is_finite(const KGL_Matrix &nodes, int j)
{
    return std::isfinite(nodes(j, 0)) && std::isfinite(nodes(j, 1)) &&
           std::isfinite(nodes(j, 2));
}

/* Bounding box of the finite coordinates: center and mean extent (1 when the mean
 * extent is 0, so that a normalisation never divides by 0).  Near the largest double,
 * where the sum of the bounds overflows, the center is the sum of the halved bounds,
 * and where the extent overflows the scale is a quarter of the mean extent, which
 * cannot: finite nodes stay finite. */
static Frame bounding_frame(const KGL_Matrix &nodes)
{
    Frame frame;
    double extent = 0.0, quarter_extent = 0.0;
    for (int a = 0; a < 3; a++) {
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int j = 0; j < nodes.rows; j++) {
            const double x = nodes(j, a);
            if (!std::isfinite(x))
                continue;
            low = std::min(low, x);
            high = std::max(high, x);
        }
        if (low > high)
            low = high = 0.0;
        frame.center[a] = (high + low) * 0.5;
        if (!std::isfinite(frame.center[a]))
            frame.center[a] = high * 0.5 + low * 0.5;
        extent += std::fabs(high - low);
        quarter_extent += (high * 0.25 - low * 0.25) / 3.0;
    }
    frame.scale = extent / 3.0;
    if (!std::isfinite(frame.scale))
        frame.scale = quarter_extent;
    if (!(frame.scale > 0.0))
        frame.scale = 1.0;
    return frame;
}

namespace {

/* One member of a box placed in the grid. */
struct CellEntry {
    long long cell[3];
    int position;
};

} // namespace

static bool cell_less(const CellEntry &p, const CellEntry &q)
{
    if (p.cell[0] != q.cell[0])
        return p.cell[0] < q.cell[0];
    if (p.cell[1] != q.cell[1])
        return p.cell[1] < q.cell[1];
    if (p.cell[2] != q.cell[2])
        return p.cell[2] < q.cell[2];
    return p.position < q.position;
}

static bool cell_before(const CellEntry &p, const CellEntry &q)
{
    if (p.cell[0] != q.cell[0])
        return p.cell[0] < q.cell[0];
    if (p.cell[1] != q.cell[1])
        return p.cell[1] < q.cell[1];
    return p.cell[2] < q.cell[2];
}

/* Hands out new ids inside one box: node a at position k, when still unassigned, takes
 * the next id together with every unassigned member at a position from k on whose sum
 * of coordinate distances is below tolerance. */
static void merge_box(const KFL_ShoeBox &box, const KGL_Matrix &nodes, double tolerance,
                      KGL_IntegerVector &map, int &next, std::vector<CellEntry> &grid)
{
    const int *members = box.ids.elements;
    const int size = box.ids.count;
    if (!(tolerance > 0.0))
        return; /* not even a node itself lies within such a tolerance */
    double largest = 0.0;
    for (int k = 0; k < size; k++)
        if (node_is_finite(nodes, members[k]))
            for (int a = 0; a < 3; a++)
                largest = std::max(largest, std::fabs(nodes(members[k], a)));
    double width = 2.0 * tolerance;
    if (largest / width > kMaxCellIndex)
        width = largest / kMaxCellIndex;
    grid.clear();
    for (int k = 0; k < size; k++) {
        if (!node_is_finite(nodes, members[k]))
            continue;
        CellEntry entry;
        for (int a = 0; a < 3; a++)
            entry.cell[a] = (long long)std::floor(nodes(members[k], a) / width);
        entry.position = k;
        grid.push_back(entry);
    }
    std::sort(grid.begin(), grid.end(), cell_less);

    for (int k = 0; k < size; k++) {
        const int a = members[k];
        if (map[a] != -1 || !node_is_finite(nodes, a))
            continue;
        CellEntry probe;
        for (int c = 0; c < 3; c++)
            probe.cell[c] = (long long)std::floor(nodes(a, c) / width);
        const long long home[3] = {probe.cell[0], probe.cell[1], probe.cell[2]};
        bool given = false;
        /* The three cells along z of one (x, y) column are adjacent in the sorted grid. */
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++) {
                probe.cell[0] = home[0] + dx;
                probe.cell[1] = home[1] + dy;
                probe.cell[2] = home[2] - 1;
                auto it = std::lower_bound(grid.begin(), grid.end(), probe, cell_before);
                for (; it != grid.end() && it->cell[0] == probe.cell[0] &&
                       it->cell[1] == probe.cell[1] && it->cell[2] <= home[2] + 1;
                     ++it) {
                    const int b = members[it->position];
                    if (it->position < k || map[b] != -1)
                        continue;
                    const double distance = std::fabs(nodes(a, 0) - nodes(b, 0)) +
                                            std::fabs(nodes(a, 1) - nodes(b, 1)) +
                                            std::fabs(nodes(a, 2) - nodes(b, 2));
                    if (tolerance > distance) {
                        map[b] = next;
                        given = true;
                    }
                }
            }
        if (given)
            next++;
    }
}

/* Every node id v of the element matrix becomes map[v]; ids outside the node table
 * stay as they are. */
static void renumber(KGL_IntegerMatrix &elements, const KGL_IntegerVector &map)
{
    for (int e = 0; e < elements.rows; e++)
        for (int c = 0; c < elements.cols; c++) {
            int &v = elements(e, c);
            if (v >= 0 && v < map.count)
                v = map[v];
        }
}

void kfl_mesh_merge_nodes(KFL_Mesh &mesh, double tolerance)
{
    KGL_Matrix &nodes = mesh.nodes;
    const int n = nodes.rows;
    const Frame frame = bounding_frame(nodes);
    for (int j = 0; j < n; j++)
        for (int a = 0; a < 3; a++)
            nodes(j, a) = (nodes(j, a) - frame.center[a]) / frame.scale;

    int count = 0;
    KFL_ShoeBox *boxes = nullptr;
    kfl_mesh_shoeboxes_nodes(mesh, count, boxes);
    KGL_IntegerVector map(n);
    kgl_integer_vector_fill(-1, map);
    kfl_console_print("\nFINDING IDENTICAL NODES INSIDE SHOE-BOXES\n");
    int next = 0;
    std::vector<CellEntry> grid;
    for (int i = 1; i <= count; i++) {
        merge_box(boxes[i - 1], nodes, tolerance, map, next, grid);
        if (i % 10 == 0)
            kfl_console_print("   Shoe-box [%d of %d : %d] ... done\n", i, count, boxes[i - 1].ids.count);
    }
    delete[] boxes;
    /* Nodes that no box decided keep a node of their own. */
    for (int j = 0; j < n; j++)
        if (map[j] == -1)
            map[j] = next++;

    /* Where several old nodes share a new id, the highest old id is copied last. */
    KGL_Matrix merged(next, 3);
    for (int j = 0; j < n; j++)
        for (int a = 0; a < 3; a++)
            merged(map[j], a) = nodes(j, a);
    kgl_matrix_assign(nodes, merged);
    for (int j = 0; j < nodes.rows; j++)
        for (int a = 0; a < 3; a++) {
            const double x = nodes(j, a);
            nodes(j, a) = frame.scale * nodes(j, a);
            nodes(j, a) = frame.center[a] + nodes(j, a);
            /* Near the largest double the way back may round past it. */
            if (std::isinf(nodes(j, a)) && std::isfinite(x))
                nodes(j, a) = std::copysign(DBL_MAX, nodes(j, a));
        }
    renumber(mesh.faces_all, map);
    renumber(mesh.bodies_all, map);
    renumber(mesh.lines_all, map);
    renumber(mesh.points_all, map);

    kfl_console_print("FINDING IDENTICAL NODES INSIDE SHOE-BOXES IS DONE\n");
    kfl_console_print("RESULT: %d nodes were merged\n", n - next);
    mesh.unchanged = false;
}
