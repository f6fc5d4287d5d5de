/*
 * kfl_shoebox.cpp -- the shoe-box record and the two builders.  The slabs are cut from
 * the sorted values exactly as described in the header; the boxes are not tested one
 * by one against every point.  A box holds a point exactly when each of the point's
 * coordinates lies in the box's slab of that axis, so each coordinate is located among
 * the slabs of its axis (a binary search over the widened bounds, which rise with the
 * slab index; a plain scan when a bound is not a number), and the occupied boxes are
 * the distinct slab combinations met.  The occupied boxes, their order and their member
 * lists come out the same as from a test of every point against every box.
 */
#include "kfl_shoebox.h"

#include <algorithm>
#include <vector>

#include "kfl_console.h"
#include "kfl_mesh.h"
#include "kgl_fill.h"
#include "kgl_sort.h"

/* The widening of the outer values and of every box bound. */
static const double kWiden = 1e-10;

/* ---- the box record ------------------------------------------------------------------- */

KFL_ShoeBox::KFL_ShoeBox() : xmin(0.0), xmax(0.0), ymin(0.0), ymax(0.0), zmin(0.0), zmax(0.0)
{
}

void kfl_shoebox_init(KFL_ShoeBox &box)
{
    box = KFL_ShoeBox();
}

void kfl_shoebox_destroy(KFL_ShoeBox &box)
{
    kgl_integer_vector_clear(box.ids);
}

int kfl_shoebox_size(const KFL_ShoeBox &box)
{
    return box.ids.count;
}

void kfl_shoebox_resize(KFL_ShoeBox &box, int n)
{
    kgl_integer_vector_resize(box.ids, n);
}

int kfl_shoebox_get_id(const KFL_ShoeBox &box, int i)
{
    return box.ids[i];
}

void kfl_shoebox_set_id(KFL_ShoeBox &box, int i, int id)
{
    box.ids[i] = id;
}

void kfl_shoebox_set_bounds(KFL_ShoeBox &box, double xmin, double xmax, double ymin,
                            double ymax, double zmin, double zmax)
{
    box.xmin = xmin;
    box.xmax = xmax;
    box.ymin = ymin;
    box.ymax = ymax;
    box.zmin = zmin;
    box.zmax = zmax;
}

void kfl_shoebox_get_bounds(const KFL_ShoeBox &box, double &xmin, double &xmax, double &ymin,
                            double &ymax, double &zmin, double &zmax)
{
    xmin = box.xmin;
    xmax = box.xmax;
    ymin = box.ymin;
    ymax = box.ymax;
    zmin = box.zmin;
    zmax = box.zmax;
}

KFL_ShoeBox &kfl_shoebox_assign_ids(KFL_ShoeBox &box, const KGL_IntegerVector &list)
{
    box.ids = list;
    return box;
}

int kfl_shoebox_valid()
{
    return 1;
}

int kfl_shoebox_find_id(const KFL_ShoeBox &box, int id)
{
    for (int i = 0; i < box.ids.count; i++)
        if (box.ids[i] == id)
            return i;
    return -1;
}

void kfl_shoebox_insert_id(KFL_ShoeBox &box, int p, int id)
{
    const KGL_IntegerVector old = box.ids;
    kgl_integer_vector_resize(box.ids, old.count + 1);
    for (int i = 0; i < p; i++)
        box.ids[i] = old[i];
    box.ids[p] = id;
    for (int i = p; i < old.count; i++)
        box.ids[i + 1] = old[i];
}

void kfl_shoebox_append_id(KFL_ShoeBox &box, int id)
{
    kfl_shoebox_insert_id(box, box.ids.count, id);
}

void kfl_shoebox_remove_id(KFL_ShoeBox &box, int p)
{
    const KGL_IntegerVector old = box.ids;
    kgl_integer_vector_resize(box.ids, old.count - 1);
    for (int i = 0, k = 0; i < old.count; i++)
        if (i != p)
            box.ids[k++] = old[i];
}

/* ---- the builders --------------------------------------------------------------------- */

static void print_line(const char *text)
{
    kfl_console_print("%s\n", text);
}

namespace {

/* The widened slab bounds of one axis, slab k from low[k] to high[k]. */
struct AxisSlabs {
    std::vector<double> low;
    std::vector<double> high;
    bool rising; /* no bound is NaN and both sequences never fall */
};

} // namespace

/* The values binned along axis a: node coordinates, or face centers. */
static void take_values(const KFL_Mesh &mesh, bool faces, int a, KGL_Vector &values)
{
    if (!faces) {
        kgl_vector_resize(values, mesh.nodes.rows);
        for (int i = 0; i < mesh.nodes.rows; i++)
            values[i] = mesh.nodes(i, a);
        return;
    }
    kgl_vector_resize(values, mesh.faces_all.rows);
    for (int f = 0; f < mesh.faces_all.rows; f++) {
        const double sum = mesh.nodes(mesh.faces_all(f, 0), a) +
                           mesh.nodes(mesh.faces_all(f, 1), a) +
                           mesh.nodes(mesh.faces_all(f, 2), a);
        values[f] = sum / 3.0;
    }
}

/* Sorts ascending.  Without a NaN, std::sort gives the same sequence as the library's
 * quick sort (equal doubles are interchangeable here: 0 and -0 differ only in bounds that
 * are widened by 1e-10 anyway) in much less time; with a NaN, whose place only the
 * library's comparison defines, the library's sort is used. */
static void sort_values(KGL_Vector &values)
{
    for (int i = 0; i < values.count; i++) {
        if (values[i] != values[i]) {
            kgl_vector_sort(values);
            return;
        }
    }
    std::sort(values.elements, values.elements + values.count);
}

/* Cuts the sorted values of one axis into slabs of slab_size gaps and widens them.  A
 * count of gaps that is a multiple of the slab size gives no slab past the last gap;
 * an axis without gaps gets one slab over the widened node extremes. */
static void make_slabs(const KGL_Vector &v, int slab_size, bool faces, double node_min,
                       double node_max, AxisSlabs &axis)
{
    std::vector<double> gap_low, gap_high;
    for (int i = 0; i + 1 < v.count; i++) {
        if (v[i] != v[i + 1]) {
            gap_low.push_back(v[i]);
            gap_high.push_back(v[i + 1]);
        }
    }
    const long long m = (long long)gap_low.size();
    std::vector<double> low, high;
    if (m == 0) {
        low.push_back(node_min - kWiden);
        high.push_back(node_max + kWiden);
    } else {
        const long long s = (m + slab_size - 1) / slab_size;
        for (long long k = 0; k < s; k++) {
            low.push_back(gap_low[k * slab_size]);
            high.push_back(k < s - 1 ? gap_high[k * slab_size + slab_size] : gap_high[m - 1]);
        }
        if (faces) {
            low[0] = v[0];
            high[s - 1] = v[v.count - 1];
        }
    }
    axis.low.resize(low.size());
    axis.high.resize(high.size());
    axis.rising = true;
    for (size_t k = 0; k < low.size(); k++) {
        axis.low[k] = low[k] - kWiden;
        axis.high[k] = high[k] + kWiden;
        if (axis.low[k] != axis.low[k] || axis.high[k] != axis.high[k])
            axis.rising = false;
        if (k > 0 && (axis.low[k] < axis.low[k - 1] || axis.high[k] < axis.high[k - 1]))
            axis.rising = false;
    }
}

/* Appends to out the slabs of the axis whose widened bounds hold x, ascending. */
static void slabs_holding(const AxisSlabs &axis, double x, std::vector<int> &out)
{
    const int s = (int)axis.low.size();
    if (!axis.rising) {
        for (int k = 0; k < s; k++)
            if (axis.low[k] <= x && x <= axis.high[k])
                out.push_back(k);
        return;
    }
    if (x != x)
        return;
    /* Both bounds rise with k: the slabs holding x are a run that starts at the first
     * upper bound not below x and ends before the first lower bound above x. */
    int k = (int)(std::lower_bound(axis.high.begin(), axis.high.end(), x) - axis.high.begin());
    for (; k < s && axis.low[k] <= x; k++)
        out.push_back(k);
}

/* Box numbers (x slab outermost) of every box holding each node that takes part, in a
 * compressed row form: the boxes of node j are keys[offsets[j] .. offsets[j + 1]). */
static void node_box_keys(const KGL_Matrix &nodes, const std::vector<char> &takes_part,
                          const AxisSlabs axes[3], std::vector<int> &offsets,
                          std::vector<long long> &keys)
{
    const long long sy = (long long)axes[1].low.size();
    const long long sz = (long long)axes[2].low.size();
    offsets.assign((size_t)nodes.rows + 1, 0);
    keys.clear();
    std::vector<int> in[3];
    for (int j = 0; j < nodes.rows; j++) {
        offsets[j] = (int)keys.size();
        if (!takes_part[j])
            continue;
        for (int a = 0; a < 3; a++) {
            in[a].clear();
            slabs_holding(axes[a], nodes(j, a), in[a]);
        }
        for (int ix : in[0])
            for (int iy : in[1])
                for (int iz : in[2])
                    keys.push_back((ix * sy + iy) * sz + iz);
    }
    offsets[nodes.rows] = (int)keys.size();
}

/* The boxes that face f joins: the boxes of its vertices, each once, ascending. */
static void face_boxes(const KGL_IntegerMatrix &faces, int f, const std::vector<int> &offsets,
                       const std::vector<int> &node_boxes, std::vector<int> &out)
{
    out.clear();
    for (int c = 0; c < 3; c++) {
        const int v = faces(f, c);
        for (int k = offsets[v]; k < offsets[v + 1]; k++)
            out.push_back(node_boxes[k]);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

/* Sizes every member list by a counting pass and fills it with a second pass, members
 * met in ascending id order. */
static void fill_boxes(const KFL_Mesh &mesh, bool faces, const std::vector<int> &offsets,
                       const std::vector<int> &node_boxes, int count, KFL_ShoeBox *boxes)
{
    std::vector<int> cursor((size_t)count, 0);
    std::vector<int> joined;
    const int n = faces ? mesh.faces_all.rows : mesh.nodes.rows;
    for (int pass = 0; pass < 2; pass++) {
        for (int id = 0; id < n; id++) {
            if (faces) {
                face_boxes(mesh.faces_all, id, offsets, node_boxes, joined);
            } else {
                joined.assign(node_boxes.begin() + offsets[id],
                              node_boxes.begin() + offsets[id + 1]);
            }
            for (int b : joined) {
                if (pass == 1)
                    boxes[b].ids[cursor[b]] = id;
                cursor[b]++;
            }
        }
        if (pass == 0) {
            for (int b = 0; b < count; b++) {
                kfl_shoebox_resize(boxes[b], cursor[b]);
                cursor[b] = 0;
            }
        }
    }
}

static void build_boxes(const KFL_Mesh &mesh, bool faces, int &count, KFL_ShoeBox *&boxes)
{
    print_line("\nSHOE-BOX GENERATION");
    delete[] boxes;
    boxes = nullptr;
    count = 0;
    const int slab_size = faces ? KFL_SHOEBOX_FACE_SLAB : KFL_SHOEBOX_NODE_SLAB;

    print_line(faces ? " 1. Finding centers of triangles" : " 1. Creating temporary arrays");
    KGL_Vector values[3];
    for (int a = 0; a < 3; a++)
        take_values(mesh, faces, a, values[a]);

    print_line(faces ? " 2. Sorting centers of triangles" : " 2. Sorting temporary arrays");
    double node_min[3], node_max[3];
    for (int a = 0; a < 3; a++) {
        sort_values(values[a]);
        node_min[a] = kgl_matrix_column_min(mesh.nodes, a);
        node_max[a] = kgl_matrix_column_max(mesh.nodes, a);
        if (values[a].count > 0) {
            values[a][0] = node_min[a] - kWiden;
            values[a][values[a].count - 1] = node_max[a] + kWiden;
        }
    }

    print_line(" 3. Generating temporary shoe-box boundaries");
    print_line("  - Deleting unwanted boundaries");
    AxisSlabs axes[3];
    for (int a = 0; a < 3; a++)
        make_slabs(values[a], slab_size, faces, node_min[a], node_max[a], axes[a]);

    print_line(" 5. Generating final shoe-box boundaries");
    print_line(" 6. Finding empty shoe-boxes");
    /* Face boxes are occupied by face vertices only: a node of no face takes no part. */
    std::vector<char> takes_part((size_t)mesh.nodes.rows, faces ? 0 : 1);
    if (faces) {
        for (int f = 0; f < mesh.faces_all.rows; f++)
            for (int c = 0; c < 3; c++)
                takes_part[mesh.faces_all(f, c)] = 1;
    }
    std::vector<int> offsets;
    std::vector<long long> keys;
    node_box_keys(mesh.nodes, takes_part, axes, offsets, keys);
    std::vector<long long> occupied(keys);
    std::sort(occupied.begin(), occupied.end());
    occupied.erase(std::unique(occupied.begin(), occupied.end()), occupied.end());

    print_line(" 7. Deleting empty shoe-boxes");
    count = (int)occupied.size();
    boxes = count > 0 ? new KFL_ShoeBox[count] : nullptr;
    const long long sy = (long long)axes[1].low.size();
    const long long sz = (long long)axes[2].low.size();
    for (int b = 0; b < count; b++) {
        const long long key = occupied[b];
        const size_t ix = (size_t)(key / (sy * sz));
        const size_t iy = (size_t)(key / sz % sy);
        const size_t iz = (size_t)(key % sz);
        kfl_shoebox_set_bounds(boxes[b], axes[0].low[ix], axes[0].high[ix], axes[1].low[iy],
                               axes[1].high[iy], axes[2].low[iz], axes[2].high[iz]);
    }

    print_line(" 8. Filling shoe-boxes");
    std::vector<int> node_boxes(keys.size());
    for (size_t k = 0; k < keys.size(); k++)
        node_boxes[k] = (int)(std::lower_bound(occupied.begin(), occupied.end(), keys[k]) -
                              occupied.begin());
    fill_boxes(mesh, faces, offsets, node_boxes, count, boxes);
    for (int i = 10; i <= count; i += 10)
        kfl_console_print("   Shoe-box [%d of %d] ... done\n", i, count);
    print_line("SHOE-BOX GENERATION IS DONE");
}

void kfl_mesh_shoeboxes_nodes(const KFL_Mesh &mesh, int &count, KFL_ShoeBox *&boxes)
{
    build_boxes(mesh, false, count, boxes);
}

void kfl_mesh_shoeboxes_faces(const KFL_Mesh &mesh, int &count, KFL_ShoeBox *&boxes)
{
    build_boxes(mesh, true, count, boxes);
}
