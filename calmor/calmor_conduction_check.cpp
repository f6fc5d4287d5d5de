/*
 * calmor_conduction_check.cpp -- the error check of an iterative conduction solve: the
 * connected regions of the equations, the span of the temperatures, the estimate
 * against it, and the refusal with its advice.
 */
#include "calmor_conduction_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <utility>

#include "calmor_element_assembly.h"
#include "calmor_messages.h"
#include "calmor_materials.h"
#include "calmor_solution_check.h"
#include "kfl_solver.h"
#include "kgl_error_estimate.h"
#include "kgl_memory_fit.h"
#include "kgl_sparse_direct.h"

namespace {

/* Systems of more unknowns than this hand the solve's freed memory back before the
 * estimate (calmor_check_conduction_error says where that lowers the peak). */
const int TRIM_UNKNOWNS = 125000;

/* Lowest, highest and largest magnitude of the temperatures taken so far. */
struct Span {
    bool any = false;
    double low = 0.0, high = 0.0, largest = 0.0;

    void take(double t)
    {
        low = any ? std::fmin(low, t) : t;
        high = any ? std::fmax(high, t) : t;
        largest = std::fmax(largest, std::fabs(t));
        any = true;
    }
};

/* A later region of an equation: the regions an equation's node is held by after its
 * first, chained from the latest. */
struct Later {
    int equation;
    int region;
    int next;  /* the one found before, -1 at the first later one */
};

/* The connected regions of the conducting groups as they are found.  parent holds an
 * entry per node of the mesh, -1 for a node that the group being walked has not touched.
 * region holds, at a root, its region once numbered: a number below the group's first
 * region is a root of an earlier group's walk, so it is never reset.  label holds the
 * first region found to hold each equation's node (-1 for none yet); more the latest of
 * its later ones in later (-1 for none).  A node's regions are found in ascending
 * number (one per group at most, groups walked in order), so its chain from more runs
 * down. */
struct RegionWalk {
    std::vector<int> parent;
    std::vector<int> region;   /* made when a group first has two regions */
    std::unique_ptr<int[]> touched; /* the nodes the group touched, in order: unset past */
    int touches = 0;           /* their count */
    int trees = 0;             /* the group's trees so far */
    std::vector<int> label;
    std::vector<int> more;     /* made when a group after the first is labelled */
    std::vector<Later> later;
    int count = 0;             /* regions numbered so far */
};

/* The root of v's tree (v touched); a node on the way is moved up to its grandparent, so
 * paths stay short. */
inline int root_of(int *parent, int v)
{
    for (;;) {
        const int up = parent[v];
        if (up == v)
            return v;
        const int top = parent[up];
        if (top == up)
            return up;
        parent[v] = top;
        v = top;
    }
}

/* The first corner of an element of the group being walked, not directly under root (the
 * previous element's tree root, or -2 before the first element): returns its tree root,
 * that of a new tree when it is untouched.  Out of line and taking the corner's address,
 * as take_corner. */
__attribute__((noinline, noclone)) int take_first(RegionWalk &w, const int *corner)
{
    int *parent = w.parent.data();
    const int first = *corner;
    if (parent[first] != -1)
        return root_of(parent, first);
    parent[first] = first;
    w.touched[w.touches++] = first;
    w.trees++;
    return first;
}

/* Another corner of that element, not directly under root (its first corner's tree
 * root): an untouched corner goes under root directly, a touched one's tree by its root.
 * Out of line, so that the element loop, which needs it for about one corner in four,
 * stays a load and a comparison per corner; the corner's address, not its id, so that
 * the loop need not keep the id for the call (noclone: a clone would take the id). */
__attribute__((noinline, noclone)) void take_corner(RegionWalk &w, const int *corner, int root)
{
    int *parent = w.parent.data();
    const int v = *corner;
    if (parent[v] == -1) {
        parent[v] = root;
        w.touched[w.touches++] = v;
        return;
    }
    const int r = root_of(parent, v);
    if (r != root) {
        parent[r] = root;
        w.trees--;
    }
}

/* Adds region to the regions of the node of equation eq (eq >= 0): its first, or a later
 * one (w.more made, w.later with room). */
inline void take_label(RegionWalk &w, int *label, int eq, int region)
{
    if (label[eq] == -1) {
        label[eq] = region;
    } else {
        int *more = w.more.data();
        w.later.push_back({eq, region, more[eq]});
        more[eq] = (int)w.later.size() - 1;
    }
}

/* The regions of one conducting group: the elements that share a node form one region (a
 * tree of nodes per region, joined element by element), numbered in the order their
 * first node is touched.  The touched nodes are reset after, so the walk costs the
 * group's elements alone.  The tree an element joins is that of its first corner, whose
 * root is kept from element to element: most corners, the first among them, already
 * hang from it directly (a cell's elements, its neighbours'), and are taken without a
 * search.  A group of one tree, the usual case, needs no search for its nodes' region
 * at all, and resets its nodes as it labels them. */
template <int Corners>
void take_group(const KFL_Solver &solver, const KGL_IntegerMatrix &groups, int g,
                const KGL_IntegerMatrix &elements, RegionWalk &w)
{
    w.touches = 0;
    w.trees = 0;
    {
        const int *parent = w.parent.data();
        const int *member = calmor_group_member_ids(groups, g);
        const int *const member_end = member + calmor_group_members(groups, g);
        const int *const corners = elements.values.elements;
        const long long cols = elements.cols;
        /* Never a parent entry, so the first element looks its root up.  The root stays
         * one while the element's corners go under it. */
        int root = -2;
        /* Two elements a turn: the loop's own count and step are a sixth of its work. */
#pragma GCC unroll 2
        for (; member != member_end; member++) {
            const int *row = corners + *member * cols;
            if (parent[row[0]] != root)
                root = take_first(w, row);
            for (int c = 1; c < Corners; c++)
                if (parent[row[c]] != root)
                    take_corner(w, row + c, root);
        }
    }
    int *parent = w.parent.data();
    const int *touched = w.touched.get();
    const int touches = w.touches;
    const int trees = w.trees;
    const int *equation = solver.node_equation.elements;
    int *label = w.label.data();
    /* A node of an earlier group's region may take a later one here: at most one per
     * node the group touched, so one growth per group. */
    if (w.count > 0) {
        if (w.more.empty())
            w.more.assign(w.label.size(), -1);
        if (w.later.capacity() - w.later.size() < (size_t)touches)
            w.later.reserve(w.later.size() + (size_t)touches);
    }
    if (trees == 1) {
        const int region = w.count++;
        if (region == 0) {
            /* The first region: no node has one yet. */
            for (int t = 0; t < touches; t++) {
                const int v = touched[t];
                parent[v] = -1;
                const int eq = equation[v];
                if (eq >= 0)
                    label[eq] = region;
            }
        } else {
            for (int t = 0; t < touches; t++) {
                const int v = touched[t];
                parent[v] = -1;
                const int eq = equation[v];
                if (eq >= 0)
                    take_label(w, label, eq, region);
            }
        }
        return;
    }
    if (trees > 1) {
        if (w.region.empty())
            w.region.assign(w.parent.size(), -1);
        int *region = w.region.data();
        const int first_region = w.count;
        for (int t = 0; t < touches; t++) {
            const int v = touched[t];
            const int r = root_of(parent, v);
            if (region[r] < first_region)
                region[r] = w.count++;
            const int eq = equation[v];
            if (eq >= 0)
                take_label(w, label, eq, region[r]);
        }
    }
    /* After the labels: a node's root is found through nodes touched before it. */
    for (int t = 0; t < touches; t++)
        parent[touched[t]] = -1;
}

/* The regions of one kind's conducting groups, in group order. */
template <int Corners>
void take_regions(const KFL_Solver &solver, const KGL_IntegerMatrix &groups,
                  const KGL_IntegerMatrix &elements, bool (*conducts)(const KFL_Solver &, int),
                  RegionWalk &w)
{
    for (int g = 0; g < groups.rows; g++)
        if (conducts(solver, g))
            take_group<Corners>(solver, groups, g, elements, w);
}

/* The stored entries of row i, in slot order: those of rows when there is one (the same
 * entries, less perhaps those of value 0, which add nothing to a weight), else the
 * matrix's slots. */
template <typename Take>
inline void walk_row(const KGL_Matrix &A, const KGL_CompressedRows *rows, int i, Take take)
{
    if (rows) {
        const int *columns = rows->columns;
        const double *values = rows->values;
        const long long end = rows->start[i + 1];
        for (long long k = rows->start[i]; k < end; k++)
            take(columns[k], values[k]);
    } else {
        kgl_matrix_walk_stored(A, i, take);
    }
}

/* The region of the node of equation eq among its candidates: the one whose neighbours
 * take most of its coupling (the sum of |a_ij| over neighbours j that region holds), the
 * first found on a tie.  Regions are numbered in the order found, so the candidates in
 * ascending number are in that order.  label and w.more read the regions found, never
 * a choice. */
int choose_region(const KGL_Matrix &A, const KGL_CompressedRows *rows, const RegionWalk &w,
                  int eq, std::vector<int> &candidate, std::vector<double> &weight)
{
    const int *label = w.label.data();
    const int *more = w.more.data();
    const Later *later = w.later.data();
    const Later &second = later[more[eq]];
    if (second.next == -1) {
        /* Two regions, the usual case; c0 below c1.  A neighbour's later regions lie
         * above its first, down its chain: most neighbours need no look at them. */
        const int c0 = label[eq], c1 = second.region;
        double w0 = 0.0, w1 = 0.0;
        walk_row(A, rows, eq, [&](int j, double v) {
            const int held = label[j];
            if (held == c0) {
                if (j == eq)
                    return;
                const double a = std::fabs(v);
                w0 += a;
                for (int e = more[j]; e != -1 && later[e].region >= c1; e = later[e].next)
                    if (later[e].region == c1) {
                        w1 += a;
                        break;
                    }
            } else if (held == c1) {
                w1 += std::fabs(v);
            } else if (held != -1 && held < c1) {
                const double a = std::fabs(v);
                for (int e = more[j]; e != -1 && later[e].region >= c0; e = later[e].next)
                    if (later[e].region == c1)
                        w1 += a;
                    else if (later[e].region == c0)
                        w0 += a;
            }
        });
        return w1 > w0 ? c1 : c0;
    }
    candidate.clear();
    for (int e = more[eq]; e != -1; e = later[e].next)
        candidate.push_back(later[e].region);
    candidate.push_back(label[eq]);
    std::reverse(candidate.begin(), candidate.end());
    const int count = (int)candidate.size();
    weight.assign((size_t)count, 0.0);
    const int *cand = candidate.data();
    double *wt = weight.data();
    auto add = [&](int held, double a) {
        for (int c = 0; c < count; c++)
            if (cand[c] == held) {
                wt[c] += a;
                return;
            }
    };
    walk_row(A, rows, eq, [&](int j, double v) {
        const int held = label[j];
        if (j == eq || held == -1)
            return;
        const double a = std::fabs(v);
        add(held, a);
        for (int e = more[j]; e != -1; e = later[e].next)
            add(later[e].region, a);
    });
    int best = 0;
    for (int c = 1; c < count; c++)
        if (wt[c] > wt[best])
            best = c;
    return cand[best];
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

/* The largest power of ten at most v (v > 0 and finite). */
double power_of_ten_below(double v)
{
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    /* log10 of an exact power of ten may round below it. */
    return power * 10.0 <= v ? power * 10.0 : power;
}

/* The advice of a refusal: MATRIX_SOLVER 2 first where its factors are likely to fit
 * (GMRES also to the conjugate gradient), then what to change in the iterative solve: a
 * lower CVAL when one is advised (calmor_advised_cval) and, when the iteration count
 * stopped the solve, a higher NOUTER (and NINNER).  With nothing else left it names
 * MATRIX_SOLVER 2 all the same: the direct solve is then the only way to a right answer. */
std::string advice(const KFL_Solver &solver, const CalmorIterativeEnd &end, double allowed,
                   double estimated)
{
    const bool gmres = end.matrix_solver == 0;
    std::string direct;
    if (kgl_sparse_direct_likely_fits(solver.matrix, kgl_memory_limit()))
        direct = gmres ? "use MATRIX_SOLVER 2 or 1" : "use MATRIX_SOLVER 2";
    else if (gmres)
        direct = "use MATRIX_SOLVER 1";
    std::string tune;
    char figures[128];
    const double cval = calmor_advised_cval(end, allowed, estimated);
    if (cval > 0.0) {
        snprintf(figures, sizeof figures, "lower CVAL to %.0e", cval);
        tune = figures;
    }
    if (end.stopped) {
        if (gmres)
            snprintf(figures, sizeof figures, "raise NINNER and NOUTER above %d and %d",
                     end.ninner, end.nouter);
        else
            snprintf(figures, sizeof figures, "raise NOUTER above %d", end.nouter);
        tune += (tune.empty() ? "" : " and ") + std::string(figures);
    }
    if (direct.empty())
        return tune.empty() ? "use MATRIX_SOLVER 2" : tune;
    return tune.empty() ? direct : direct + ", or " + tune;
}

bool report_not_positive(const KFL_Solver &solver, const std::string &name, int row)
{
    std::string where;
    if (row >= 0)
        where = " at node " + std::to_string(calmor_item_of_equation(solver.node_equation, row)) +
                " (its diagonal entry is not positive)";
    calmor_error("the " + name + " solve of the conduction system finds it not positive " +
                 "definite" + where + "; no results are written: use MATRIX_SOLVER 2\n");
    return false;
}

} // namespace

std::vector<int> calmor_equation_materials(const KFL_Solver &solver)
{
    return calmor_equation_materials_over(solver, nullptr);
}

/* Out of line, so that a profile of the check shows its labels apart. */
__attribute__((noinline)) std::vector<int>
calmor_equation_materials_over(const KFL_Solver &solver, const KGL_CompressedRows *rows)
{
    const KFL_Mesh &mesh = solver.mesh;
    const int n = solver.rhs.count;
    /* A lone conducting group needs no walk: its regions share no conduction, so only
     * elements that conduct nothing (capacity, convection) link them, and a piece crosses
     * such a link only where it is strong, when the regions share one level anyway.  Most
     * parts are of one material, and their check does not pay for the walk. */
    int conducting = 0;
    for (int g = 0; g < mesh.body_groups.rows && conducting < 2; g++)
        conducting += body_conducts(solver, g);
    for (int g = 0; g < mesh.face_groups.rows && conducting < 2; g++)
        conducting += face_conducts(solver, g);
    for (int g = 0; g < mesh.line_groups.rows && conducting < 2; g++)
        conducting += line_conducts(solver, g);
    if (conducting < 2)
        return std::vector<int>();
    RegionWalk w;
    w.parent.assign((size_t)solver.node_count, -1);
    w.touched.reset(new int[(size_t)solver.node_count]);
    w.label.assign((size_t)n, -1);
    take_regions<4>(solver, mesh.body_groups, mesh.bodies_all, body_conducts, w);
    take_regions<3>(solver, mesh.face_groups, mesh.faces_all, face_conducts, w);
    take_regions<2>(solver, mesh.line_groups, mesh.lines_all, line_conducts, w);
    if (w.count < 2)
        return std::vector<int>();
    if (w.later.empty())
        return std::move(w.label);
    std::vector<int>().swap(w.parent);
    std::vector<int>().swap(w.region);
    w.touched.reset();
    /* A node that several regions hold joins the one whose neighbours take most of its
     * coupling, so that a thin insulating layer never joins the blocks on its sides.  The
     * choices read the regions found, never another choice, so none depends on another:
     * they are kept aside and written after.  Each node is taken once, at its latest
     * later region. */
    if (rows && rows->rows != n)
        rows = nullptr;
    const Later *later = w.later.data();
    const int *more = w.more.data();
    const int later_count = (int)w.later.size();
    std::unique_ptr<int[]> chosen(new int[(size_t)later_count]); /* at a node's latest */
    std::vector<int> candidate;
    std::vector<double> weight;
    for (int e = 0; e < later_count; e++) {
        const int eq = later[e].equation;
        if (more[eq] == e)
            chosen[e] = choose_region(solver.matrix, rows, w, eq, candidate, weight);
    }
    int *label = w.label.data();
    for (int e = 0; e < later_count; e++) {
        const int eq = later[e].equation;
        if (more[eq] == e)
            label[eq] = chosen[e];
    }
    return std::move(w.label);
}

double calmor_allowed_error(const KFL_Solver &solver, const KGL_Vector &corrected,
                            const KGL_Vector &start)
{
    Span span;
    for (int i = 0; i < corrected.count; i++)
        span.take(corrected[i]);
    const bool transient = kfl_solver_is_transient(solver);
    const bool membership_unknown = solver.node_in_element.count != solver.node_count;
    double largest_start = 0.0;
    for (int node = 0; node < solver.node_count; node++) {
        const double t = start[node];
        if (solver.node_equation[node] == -1) {
            if (membership_unknown || solver.node_in_element[node])
                span.take(t);
        } else if (transient) {
            span.take(t);
        } else {
            largest_start = std::fmax(largest_start, std::fabs(t));
        }
    }
    const double largest = std::fmax(span.largest, largest_start);
    const double width = std::fmax(span.high - span.low, CALMOR_SPAN_FLOOR * largest);
    return CALMOR_ERROR_SHARE * width;
}

double calmor_advised_cval(const CalmorIterativeEnd &end, double allowed, double estimated)
{
    /* Never the CVAL the run used or above: the same CVAL meets the same stop.  At least
     * ten times below it, so that the advice is a real step; none where that is below
     * CALMOR_LOWEST_CVAL, or where the estimate gives no figure to scale by. */
    const double highest = end.cval * 0.1 * (1.0 + 1e-9); /* powers of ten are inexact */
    if (!(highest >= CALMOR_LOWEST_CVAL) || !std::isfinite(highest) ||
        !std::isfinite(estimated) || !std::isfinite(allowed))
        return 0.0;
    const double base = std::fmin(end.cval, end.reached);
    double wanted = base * (allowed / estimated) * 0.1;
    if (!(wanted <= highest))
        wanted = highest; /* a zero estimate or a base of NaN */
    if (!(wanted >= CALMOR_LOWEST_CVAL))
        return CALMOR_LOWEST_CVAL;
    const double advised = power_of_ten_below(wanted);
    return advised > highest ? power_of_ten_below(highest) : advised;
}

bool calmor_check_conduction_error(const KFL_Solver &solver, const KGL_Vector &start,
                                   const CalmorIterativeEnd &end)
{
    const std::string name = calmor_solver_name(end.matrix_solver, false);
    KGL_Vector d;
    KGL_ErrorEstimate estimate;
    /* The solve's freed vectors stay in the C library's heap, still resident: on a large
     * system, handed back first, they may make room for the estimate's instead of adding
     * to the peak (2.3 MB lower on a cube of 76^3 cells, 5.8 MB on a plate of 962,400
     * unknowns, the same on 99^3).  On a small one the peak stays, and the pages handed
     * back are taken again (a shell of 25,921 unknowns: twice the page faults, and the
     * check took 0.041 s of processor time instead of 0.024 s, medians of 12). */
    if (solver.rhs.count > TRIM_UNKNOWNS)
        malloc_trim(0);
    {
        const std::vector<int> labels = calmor_equation_materials_over(solver, end.rows);
        KGL_CompressedRows own;
        estimate = kgl_error_estimate_over(solver.matrix, end.rows ? *end.rows : own,
                                           solver.rhs, solver.solution,
                                           labels.empty() ? nullptr : labels.data(), d);
    }
    /* The estimate's arrays are not handed back after it: the phases after stay below the
     * peak either way (a trim there lowered it on none of the cases above). */
    if (estimate.status == KGL_ERROR_ESTIMATE_BAD_DIAGONAL)
        return report_not_positive(solver, name, estimate.row);
    if (estimate.status == KGL_ERROR_ESTIMATE_NOT_POSITIVE)
        return report_not_positive(solver, name, -1);
    if (estimate.largest == 0.0)
        return true;
    for (int i = 0; i < d.count; i++)
        d[i] += solver.solution[i];
    const double allowed = calmor_allowed_error(solver, d, start);
    const bool unsettled = estimate.status == KGL_ERROR_ESTIMATE_UNSETTLED;
    const bool finite = std::isfinite(estimate.largest) && std::isfinite(allowed);
    if (finite && estimate.largest <= allowed && !unsettled)
        return true;
    char figures[160];
    if (!std::isfinite(estimate.largest))
        snprintf(figures, sizeof figures, "ended with an estimated error that is not finite");
    else if (!finite)
        /* x + d left the range of doubles: an infinite allowance would pass any estimate. */
        snprintf(figures, sizeof figures,
                 "ended with an estimated error of %.2e K whose allowance is not finite",
                 estimate.largest);
    else if (estimate.largest <= allowed)
        snprintf(figures, sizeof figures,
                 "ended with an error that its estimate did not settle in %d steps (%.2e K "
                 "so far, %.2e K allowed)",
                 estimate.steps, estimate.largest, allowed);
    else
        snprintf(figures, sizeof figures,
                 "ended with an estimated error of at least about %.2e K, above the %.2e K "
                 "allowed",
                 estimate.largest, allowed);
    calmor_error("the " + name + " solve of the conduction system " + figures +
                 "; no results are written: " + advice(solver, end, allowed, estimate.largest) +
                 "\n");
    return false;
}
