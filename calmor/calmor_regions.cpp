/*
 * calmor_regions.cpp -- the regions of the conduction system's equations: a union-find
 * over the nodes of each conducting group's elements gives the group's regions, each
 * node remembers every region that holds it, and a node held by several takes the one
 * its row couples it to most strongly.
 */
#include "calmor_regions.h"

#include <cmath>
#include <utility>

#include "calmor_element_assembly.h"
#include "calmor_materials.h"
#include "kfl_solver.h"

namespace {

/* A region that holds an equation's node besides the first one found. */
struct Later {
    int region;
    int next; /* the equation's region found before this one in later, -1 for none */
};

/* The regions as they are found, group after group. */
struct RegionWalk {
    std::vector<int> parent;  /* per node: its parent in the group's forest, -1 untouched */
    std::vector<int> region;  /* per node, at a root: its region, -1 until numbered */
    std::vector<int> touched; /* the nodes the group touched, in order */
    std::vector<int> label;   /* per equation: the first region that holds its node, or -1 */
    std::vector<int> latest;  /* per equation: its latest region in later, or -1 */
    std::vector<Later> later; /* chained from latest: regions in descending number */
    int count = 0;            /* regions numbered so far */
};

/* The root of touched node v's tree; each node on the way is moved up to its
 * grandparent, so paths stay short. */
inline int root_of(int *parent, int v)
{
    while (parent[v] != v) {
        const int up = parent[v];
        parent[v] = parent[up];
        v = up;
    }
    return v;
}

/* The root of node v's tree, v made a tree of its own when the group had not touched it. */
inline int touch(RegionWalk &w, int *parent, int v)
{
    if (parent[v] == -1) {
        parent[v] = v;
        w.touched.push_back(v);
        return v;
    }
    return root_of(parent, v);
}

/* Adds region to the regions that hold the node of equation eq. */
inline void add_region(RegionWalk &w, int eq, int region)
{
    if (w.label[(size_t)eq] == -1) {
        w.label[(size_t)eq] = region;
        return;
    }
    w.later.push_back({region, w.latest[(size_t)eq]});
    w.latest[(size_t)eq] = (int)w.later.size() - 1;
}

/* The regions of one conducting group: its elements joined corner by corner into trees,
 * a tree numbered when its first touched node comes (the order of the trees' first
 * elements), every touched node's equation given its tree's region.  The touched nodes
 * are reset after, so the walk costs the group's elements alone.  Most corners hang
 * from the tree's root already (a cell's elements, its neighbours', share their nodes):
 * they need no search, and neither does an element whose first corner hangs from the
 * root the element before ended with, which is still a root. */
template <int Corners>
void take_group(const KFL_Solver &solver, const KGL_IntegerMatrix &groups, int g,
                const KGL_IntegerMatrix &elements, RegionWalk &w)
{
    int *parent = w.parent.data();
    w.touched.clear();
    const int members = calmor_group_members(groups, g);
    const int *member = calmor_group_member_ids(groups, g);
    const int *corners = elements.values.elements;
    const long long cols = elements.cols;
    int root = -1;
    for (int m = 0; m < members; m++) {
        const int *corner = corners + member[m] * cols;
        if (m == 0 || parent[corner[0]] != root)
            root = touch(w, parent, corner[0]);
        for (int c = 1; c < Corners; c++) {
            if (parent[corner[c]] == root)
                continue;
            const int other = touch(w, parent, corner[c]);
            if (other != root)
                parent[other] = root;
        }
    }
    int *region = w.region.data();
    for (int v : w.touched) {
        const int top = root_of(parent, v);
        if (region[top] == -1)
            region[top] = w.count++;
        const int eq = solver.node_equation[v];
        if (eq >= 0)
            add_region(w, eq, region[top]);
    }
    for (int v : w.touched) {
        parent[v] = -1;
        region[v] = -1;
    }
}

bool body_conducts(const KFL_Solver &solver, int g)
{
    return kfl_solver_body_conductivity(solver, g) > 0.0;
}

bool face_conducts(const KFL_Solver &solver, int g)
{
    const KGL_Vector &t = solver.mesh.faces_thickness;
    return g < t.count && t[g] > 0.0 && kfl_solver_face_conductivity(solver, g) > 0.0;
}

bool line_conducts(const KFL_Solver &solver, int g)
{
    const KGL_Vector &a = solver.mesh.lines_carea;
    return g < a.count && a[g] > 0.0 && kfl_solver_line_conductivity(solver, g) > 0.0;
}

/* One kind of element: its groups, its elements, which of its groups conduct and the
 * walk of one group (take_group for its corner count). */
struct Kind {
    const KGL_IntegerMatrix &groups;
    const KGL_IntegerMatrix &elements;
    bool (*conducts)(const KFL_Solver &, int);
    void (*take)(const KFL_Solver &, const KGL_IntegerMatrix &, int, const KGL_IntegerMatrix &,
                 RegionWalk &);
};

/* Calls take(j, a_ij) for the stored entries of row i, in slot order: from rows when
 * there is one (the same entries, less perhaps those of value 0, which add nothing to a
 * weight), else from the matrix's slots. */
template <typename Take>
void walk_row(const KGL_Matrix &A, const KGL_CompressedRows *rows, int i, Take take)
{
    if (!rows) {
        kgl_matrix_walk_stored(A, i, take);
        return;
    }
    for (long long k = rows->start[i]; k < rows->start[i + 1]; k++)
        take(rows->columns[k], rows->values[k]);
}

/* The weights of the regions of one node at a time, by region number: a region's
 * weight counts only where its stamp is that node's equation. */
struct Weights {
    std::vector<int> stamp;
    std::vector<double> weight;
};

/* The region of the node of equation eq, which several hold: the one whose neighbours
 * take most of its coupling (the sum of |a_ij| over the neighbours j it holds), the first
 * found (the lowest) on a tie.  Reads the regions found, never a choice. */
int choose_region(const KGL_Matrix &A, const KGL_CompressedRows *rows, const RegionWalk &w,
                  int eq, Weights &held)
{
    const int *label = w.label.data();
    const int *latest = w.latest.data();
    const Later *later = w.later.data();
    int *stamp = held.stamp.data();
    double *weight = held.weight.data();
    stamp[label[eq]] = eq;
    weight[label[eq]] = 0.0;
    for (int e = latest[eq]; e != -1; e = later[e].next) {
        stamp[later[e].region] = eq;
        weight[later[e].region] = 0.0;
    }
    walk_row(A, rows, eq, [&](int j, double v) {
        if (j == eq || label[j] == -1)
            return;
        const double a = std::fabs(v);
        if (stamp[label[j]] == eq)
            weight[label[j]] += a;
        for (int e = latest[j]; e != -1; e = later[e].next)
            if (stamp[later[e].region] == eq)
                weight[later[e].region] += a;
    });
    /* The chain runs down from the latest region to the second, and the first is the
     * lowest: walked down, a region at least as heavy as the best so far takes its place. */
    int best = later[latest[eq]].region;
    for (int e = later[latest[eq]].next; e != -1; e = later[e].next)
        if (weight[later[e].region] >= weight[best])
            best = later[e].region;
    return weight[label[eq]] >= weight[best] ? label[eq] : best;
}

} // namespace

std::vector<int> calmor_equation_regions(const KFL_Solver &solver, const KGL_CompressedRows *rows)
{
    const KFL_Mesh &mesh = solver.mesh;
    const int n = solver.rhs.count;
    const Kind kinds[] = {{mesh.body_groups, mesh.bodies_all, body_conducts, take_group<4>},
                          {mesh.face_groups, mesh.faces_all, face_conducts, take_group<3>},
                          {mesh.line_groups, mesh.lines_all, line_conducts, take_group<2>}};
    /* A lone conducting group needs no walk: its regions share no conduction, so only
     * elements that conduct nothing (capacity, convection) link them, and a piece crosses
     * such a link only where it is strong, when the regions share one level anyway.  Most
     * parts are of one material, and their check does not pay for the walk. */
    int conducting = 0;
    for (const Kind &kind : kinds)
        for (int g = 0; g < kind.groups.rows && conducting < 2; g++)
            conducting += kind.conducts(solver, g);
    if (conducting < 2)
        return std::vector<int>();
    RegionWalk w;
    w.parent.assign((size_t)solver.node_count, -1);
    w.region.assign((size_t)solver.node_count, -1);
    w.label.assign((size_t)n, -1);
    w.latest.assign((size_t)n, -1);
    for (const Kind &kind : kinds)
        for (int g = 0; g < kind.groups.rows; g++)
            if (kind.conducts(solver, g))
                kind.take(solver, kind.groups, g, kind.elements, w);
    if (w.count < 2)
        return std::vector<int>();
    if (rows && rows->rows != n)
        rows = nullptr;
    /* The choices read the regions found, never another choice, so none depends on the
     * order they are made in: they are kept aside and written after. */
    std::vector<std::pair<int, int>> chosen; /* equation, region */
    Weights held;
    held.stamp.assign((size_t)w.count, -1);
    held.weight.assign((size_t)w.count, 0.0);
    for (int eq = 0; eq < n; eq++)
        if (w.latest[(size_t)eq] != -1)
            chosen.push_back({eq, choose_region(solver.matrix, rows, w, eq, held)});
    for (const std::pair<int, int> &c : chosen)
        w.label[(size_t)c.first] = c.second;
    return std::move(w.label);
}
