/*
 * calmor_regions.cpp -- the regions of the conduction system's equations: a union-find
 * over the nodes of each conducting group's elements gives the group's regions, each
 * node remembers every region that holds it, and a node held by several takes the one
 * its row couples it to most strongly.
 */
#include "calmor_regions.h"

#include <algorithm>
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
int root_of(std::vector<int> &parent, int v)
{
    while (parent[(size_t)v] != v) {
        const int up = parent[(size_t)v];
        parent[(size_t)v] = parent[(size_t)up];
        v = up;
    }
    return v;
}

/* The root of node v's tree, v made a tree of its own when the group had not touched it. */
int touch(RegionWalk &w, int v)
{
    if (w.parent[(size_t)v] == -1) {
        w.parent[(size_t)v] = v;
        w.touched.push_back(v);
        return v;
    }
    return root_of(w.parent, v);
}

/* Adds region to the regions that hold the node of equation eq. */
void add_region(RegionWalk &w, int eq, int region)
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
 * are reset after, so the walk costs the group's elements alone. */
void take_group(const KFL_Solver &solver, const KGL_IntegerMatrix &groups, int g,
                const KGL_IntegerMatrix &elements, int corners, RegionWalk &w)
{
    w.touched.clear();
    const int members = calmor_group_members(groups, g);
    const int *member = calmor_group_member_ids(groups, g);
    for (int m = 0; m < members; m++) {
        const int *corner = elements.values.elements + (long long)member[m] * elements.cols;
        const int root = touch(w, corner[0]);
        for (int c = 1; c < corners; c++) {
            const int other = touch(w, corner[c]);
            if (other != root)
                w.parent[(size_t)other] = root;
        }
    }
    for (int v : w.touched) {
        const int root = root_of(w.parent, v);
        if (w.region[(size_t)root] == -1)
            w.region[(size_t)root] = w.count++;
        const int eq = solver.node_equation[v];
        if (eq >= 0)
            add_region(w, eq, w.region[(size_t)root]);
    }
    for (int v : w.touched) {
        w.parent[(size_t)v] = -1;
        w.region[(size_t)v] = -1;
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

/* One kind of element: its groups, its elements and their corners. */
struct Kind {
    const KGL_IntegerMatrix &groups;
    const KGL_IntegerMatrix &elements;
    int corners;
    bool (*conducts)(const KFL_Solver &, int);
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

/* The region of the node of equation eq, which several hold: the one whose neighbours
 * take most of its coupling (the sum of |a_ij| over the neighbours j it holds), the first
 * found on a tie.  Reads the regions found, never a choice. */
int choose_region(const KGL_Matrix &A, const KGL_CompressedRows *rows, const RegionWalk &w,
                  int eq, std::vector<int> &candidate, std::vector<double> &weight)
{
    candidate.clear();
    for (int e = w.latest[(size_t)eq]; e != -1; e = w.later[(size_t)e].next)
        candidate.push_back(w.later[(size_t)e].region);
    candidate.push_back(w.label[(size_t)eq]);
    std::reverse(candidate.begin(), candidate.end()); /* in the order found */
    weight.assign(candidate.size(), 0.0);
    const auto add = [&candidate, &weight](int region, double a) {
        for (size_t c = 0; c < candidate.size(); c++)
            if (candidate[c] == region)
                weight[c] += a;
    };
    walk_row(A, rows, eq, [&](int j, double v) {
        if (j == eq || w.label[(size_t)j] == -1)
            return;
        const double a = std::fabs(v);
        add(w.label[(size_t)j], a);
        for (int e = w.latest[(size_t)j]; e != -1; e = w.later[(size_t)e].next)
            add(w.later[(size_t)e].region, a);
    });
    size_t best = 0;
    for (size_t c = 1; c < candidate.size(); c++)
        if (weight[c] > weight[best])
            best = c;
    return candidate[best];
}

} // namespace

std::vector<int> calmor_equation_regions(const KFL_Solver &solver, const KGL_CompressedRows *rows)
{
    const KFL_Mesh &mesh = solver.mesh;
    const int n = solver.rhs.count;
    const Kind kinds[] = {{mesh.body_groups, mesh.bodies_all, 4, body_conducts},
                          {mesh.face_groups, mesh.faces_all, 3, face_conducts},
                          {mesh.line_groups, mesh.lines_all, 2, line_conducts}};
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
                take_group(solver, kind.groups, g, kind.elements, kind.corners, w);
    if (w.count < 2)
        return std::vector<int>();
    if (rows && rows->rows != n)
        rows = nullptr;
    /* The choices read the regions found, never another choice, so none depends on the
     * order they are made in: they are kept aside and written after. */
    std::vector<std::pair<int, int>> chosen; /* equation, region */
    std::vector<int> candidate;
    std::vector<double> weight;
    for (int eq = 0; eq < n; eq++)
        if (w.latest[(size_t)eq] != -1)
            chosen.push_back({eq, choose_region(solver.matrix, rows, w, eq, candidate, weight)});
    for (const std::pair<int, int> &c : chosen)
        w.label[(size_t)c.first] = c.second;
    return std::move(w.label);
}
