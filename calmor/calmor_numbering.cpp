/*
 * calmor_numbering.cpp -- problem size, equation numbers of nodes and patches, and the
 * slots per row of the two sparse system matrices.  A node of any member of a group
 * with a Temperature boundary condition is fixed (-1); the free ones are numbered
 * densely in node order.  Row widths cover every distinct column a row receives over
 * all element kinds, so no coupling is lost in a full row.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include "calmor_numbering.h"
#include "calmor_radiation_setup.h"
#include "kfl_boundary_condition.h"
#include "kfl_problem.h"
#include "kfl_solver.h"
#include "kgl_memory_fit.h"
#include "kgl_ordering.h"

namespace {

/* Sets -1 for every node of every member of the groups of one kind whose condition has
 * the Temperature type. */
void mark_fixed(const KGL_IntegerMatrix &groups, const KGL_IntegerMatrix &elements,
                const std::vector<int> &bc_types, KGL_IntegerVector &map)
{
    for (int g = 0; g < groups.rows; g++) {
        if (bc_types[static_cast<size_t>(g)] != KFL_BC_TYPE_TEMPERATURE)
            continue;
        const int members = groups(g, 1);
        for (int k = 0; k < members; k++) {
            const int e = groups(g, k + 2);
            for (int c = 0; c < elements.cols; c++)
                map[elements(e, c)] = -1;
        }
    }
}

/* Sets 1 for every node of every member of the groups of one kind. */
void mark_held(const KGL_IntegerMatrix &groups, const KGL_IntegerMatrix &elements,
               KGL_IntegerVector &held)
{
    for (int g = 0; g < groups.rows; g++) {
        const int members = groups(g, 1);
        for (int k = 0; k < members; k++) {
            const int e = groups(g, k + 2);
            for (int c = 0; c < elements.cols; c++)
                held[elements(e, c)] = 1;
        }
    }
}

/* Gives the entries that are not -1 ascending numbers; returns the number of -1. */
int number_free(KGL_IntegerVector &map)
{
    int fixed = 0;
    int next = 0;
    for (int i = 0; i < map.count; i++) {
        if (map[i] == -1)
            fixed++;
        else
            map[i] = next++;
    }
    return fixed;
}

std::vector<int> bc_types(const KFL_Solver &solver, int kind, int count)
{
    std::vector<int> types(static_cast<size_t>(count > 0 ? count : 0), 0);
    for (int g = 0; g < count; g++) {
        switch (kind) {
        case 0:
            types[static_cast<size_t>(g)] = kfl_bc_get_type(
                kfl_problem_point_bc(const_cast<KFL_Problem &>(solver.problem), g));
            break;
        case 1:
            types[static_cast<size_t>(g)] = kfl_bc_get_type(kfl_problem_get_line_bc(solver.problem, g));
            break;
        case 2:
            types[static_cast<size_t>(g)] = kfl_bc_get_type(kfl_problem_get_face_bc(solver.problem, g));
            break;
        default:
            types[static_cast<size_t>(g)] = kfl_bc_get_type(kfl_problem_get_body_bc(solver.problem, g));
            break;
        }
    }
    return types;
}

/* The width rule that counts the elements of one kind at each node: tetrahedra when
 * there are any, else triangles; 0 when there are neither. */
int element_count_width(const KFL_Solver &solver)
{
    const KGL_IntegerMatrix *elements = nullptr;
    if (solver.body_count > 0)
        elements = &solver.mesh.bodies_all;
    else if (solver.face_count > 0)
        elements = &solver.mesh.faces_all;
    if (elements == nullptr || solver.node_count <= 0)
        return 0;
    std::vector<int> counter(static_cast<size_t>(solver.node_count), 0);
    for (int e = 0; e < elements->rows; e++)
        for (int c = 0; c < elements->cols; c++)
            counter[static_cast<size_t>((*elements)(e, c))]++;
    const int b = *std::max_element(counter.begin(), counter.end());
    /* Deliberately not monotonic: up to 59 elements at a node a row gets b + 1 slots,
     * from 60 on ten fewer (60 elements give 51, not 61).  It is the solver's long-standing
     * slot layout, which the system size and its memory check follow; the drop loses no
     * coupling, since set_widths raises the width to the adjacency wherever a row would
     * overflow. */
    const int width = b + 1 <= 60 ? b + 1 : b - 9;
    return std::min(width, solver.node_count);
}

/* The couplings between equations: for each free node, the distinct other free nodes
 * of its lines, triangles and tetrahedra, as equation numbers in compressed rows
 * (neighbours of equation r at adjacent[start[r] .. start[r+1]-1], ascending).  The
 * element tables are read once in order: every pair of free nodes of an element is
 * written into its row, then each row is sorted and its repeats dropped.  False when
 * the pairs exceed the int range (a mesh whose system the size check refuses anyway). */
bool equation_graph(const KFL_Solver &solver, std::vector<long long> &start,
                    std::vector<int> &adjacent)
{
    const int equations = solver.node_count - solver.fixed_node_count;
    start.assign(static_cast<size_t>(equations > 0 ? equations : 0) + 1, 0);
    adjacent.clear();
    if (solver.node_count <= 0 || equations <= 0)
        return true;
    const KGL_IntegerMatrix *tables[3] = {&solver.mesh.lines_all, &solver.mesh.faces_all,
                                          &solver.mesh.bodies_all};
    const int *equation = solver.node_equation.elements;
    /* Pass 1: an upper bound of each row's length (start[r + 1] counts row r). */
    for (const KGL_IntegerMatrix *t : tables) {
        for (int e = 0; e < t->rows; e++) {
            const int *nodes = t->values.elements + (size_t)e * t->cols;
            int free_nodes = 0;
            for (int c = 0; c < t->cols; c++)
                free_nodes += equation[nodes[c]] >= 0;
            for (int c = 0; c < t->cols; c++)
                if (equation[nodes[c]] >= 0)
                    start[static_cast<size_t>(equation[nodes[c]]) + 1] += free_nodes - 1;
        }
    }
    for (int r = 0; r < equations; r++)
        start[static_cast<size_t>(r) + 1] += start[static_cast<size_t>(r)];
    const long long total = start[static_cast<size_t>(equations)];
    if (!kgl_memory_indexable(total))
        return false;
    adjacent.resize(static_cast<size_t>(total));
    /* Pass 2: the pairs, each row filled from its front (next[r] moves along row r). */
    std::vector<long long> next(start.begin(), start.end() - 1);
    for (const KGL_IntegerMatrix *t : tables) {
        for (int e = 0; e < t->rows; e++) {
            const int *nodes = t->values.elements + (size_t)e * t->cols;
            int eq[4];
            int count = 0;
            for (int c = 0; c < t->cols && c < 4; c++)
                if (equation[nodes[c]] >= 0)
                    eq[count++] = equation[nodes[c]];
            for (int a = 0; a < count; a++)
                for (int b = 0; b < count; b++)
                    if (a != b)
                        adjacent[static_cast<size_t>(next[static_cast<size_t>(eq[a])]++)] = eq[b];
        }
    }
    /* Each row sorted and moved to the front without repeats and without its own
     * equation (an element that names one node twice); the write position never passes
     * the read position. */
    long long write = 0;
    for (int r = 0; r < equations; r++) {
        int *first = adjacent.data() + start[static_cast<size_t>(r)];
        int *last = adjacent.data() + start[static_cast<size_t>(r) + 1];
        std::sort(first, last);
        start[static_cast<size_t>(r)] = write;
        int previous = -1;
        for (int *v = first; v < last; v++) {
            const int value = *v;
            if (value != previous && value != r)
                adjacent[static_cast<size_t>(write++)] = value;
            previous = value;
        }
    }
    start[static_cast<size_t>(equations)] = write;
    adjacent.resize(static_cast<size_t>(write));
    adjacent.shrink_to_fit();
    return true;
}

/* The largest number of distinct columns in a row of the graph: its neighbours and its
 * diagonal. */
int graph_width(const std::vector<long long> &start)
{
    long long widest = start.size() > 1 ? 1 : 0;
    for (size_t r = 0; r + 1 < start.size(); r++)
        widest = std::max(widest, start[r + 1] - start[r] + 1);
    return static_cast<int>(widest);
}

/* The widths of both matrices given the adjacency width of the conduction rows. */
void set_widths(KFL_Solver &solver, int adjacency)
{
    /* The element-count rule keeps its slot layout wherever it gives enough slots; the
     * adjacency raises it where a row would overflow.  Every row holds its diagonal. */
    const int width = std::max(element_count_width(solver), adjacency);
    solver.conduction_width = std::max(width, 1);
    solver.radiation_width = 0;
    if (solver.radiation && solver.patch_count > 0)
        solver.radiation_width = calmor_radiation_width(solver);
}

} // namespace

void kfl_solver_compute_problem_size(KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    solver.node_count = mesh.nodes.rows;
    solver.point_count = mesh.points_all.rows;
    solver.line_count = mesh.lines_all.rows;
    solver.face_count = mesh.faces_all.rows;
    solver.body_count = mesh.bodies_all.rows;
    solver.point_group_count = mesh.point_groups.rows;
    solver.line_group_count = mesh.line_groups.rows;
    solver.face_group_count = mesh.face_groups.rows;
    solver.body_group_count = mesh.body_groups.rows;
}

void kfl_solver_compute_bc_nodes(KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    KGL_IntegerVector held(solver.node_count);
    held.zero();
    mark_held(mesh.point_groups, mesh.points_all, held);
    mark_held(mesh.line_groups, mesh.lines_all, held);
    mark_held(mesh.face_groups, mesh.faces_all, held);
    mark_held(mesh.body_groups, mesh.bodies_all, held);
    /* A node no element holds has an empty row: it stays out of the system. */
    KGL_IntegerVector map(solver.node_count);
    solver.unused_node_count = 0;
    for (int i = 0; i < map.count; i++) {
        map[i] = held[i] ? 0 : -1;
        solver.unused_node_count += held[i] ? 0 : 1;
    }
    mark_fixed(mesh.point_groups, mesh.points_all, bc_types(solver, 0, solver.point_group_count), map);
    mark_fixed(mesh.line_groups, mesh.lines_all, bc_types(solver, 1, solver.line_group_count), map);
    mark_fixed(mesh.face_groups, mesh.faces_all, bc_types(solver, 2, solver.face_group_count), map);
    mark_fixed(mesh.body_groups, mesh.bodies_all, bc_types(solver, 3, solver.body_group_count), map);
    solver.fixed_node_count = number_free(map);
    solver.node_equation = map;
    solver.node_in_element = held;
}

/* kfl_solver_compute_bc_patches lives with the radiation set-up. */

void kfl_solver_compute_matrix_width(KFL_Solver &solver)
{
    std::vector<long long> start;
    std::vector<int> adjacent;
    const bool built = equation_graph(solver, start, adjacent);
    set_widths(solver, built ? graph_width(start) : solver.node_count);
}

void calmor_compute_matrix_width_and_order(KFL_Solver &solver)
{
    std::vector<long long> start;
    std::vector<int> adjacent;
    if (!equation_graph(solver, start, adjacent)) {
        set_widths(solver, solver.node_count);
        return;
    }
    set_widths(solver, graph_width(start));
    const int equations = solver.node_count - solver.fixed_node_count;
    if (equations <= 1)
        return;
    std::vector<int> order(static_cast<size_t>(equations));
    kgl_order_reverse_cuthill_mckee(equations, start.data(), adjacent.data(), order.data());
    std::vector<int> position(static_cast<size_t>(equations));
    for (int k = 0; k < equations; k++)
        position[static_cast<size_t>(order[static_cast<size_t>(k)])] = k;
    for (int i = 0; i < solver.node_equation.count; i++) {
        const int eq = solver.node_equation[i];
        if (eq >= 0)
            solver.node_equation[i] = position[static_cast<size_t>(eq)];
    }
}
