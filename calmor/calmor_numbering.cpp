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

#include "calmor_radiation_setup.h"
#include "kfl_boundary_condition.h"
#include "kfl_problem.h"
#include "kfl_solver.h"

namespace {

const int BC_TEMPERATURE = 1;

/* Sets -1 for every node of every member of the groups of one kind whose condition has
 * the Temperature type. */
void mark_fixed(const KGL_IntegerMatrix &groups, const KGL_IntegerMatrix &elements,
                const std::vector<int> &bc_types, KGL_IntegerVector &map)
{
    for (int g = 0; g < groups.rows; g++) {
        if (bc_types[static_cast<size_t>(g)] != BC_TEMPERATURE)
            continue;
        const int members = groups(g, 1);
        for (int k = 0; k < members; k++) {
            const int e = groups(g, k + 2);
            for (int c = 0; c < elements.cols; c++)
                map[elements(e, c)] = -1;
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
    const int width = b + 1 <= 60 ? b + 1 : b - 9;
    return std::min(width, solver.node_count);
}

/* The largest number of distinct free columns in the row of a free node, over the
 * lines, triangles and tetrahedra together (the diagonal included).  Node to element
 * incidence in compressed rows (elements numbered lines, then triangles, then
 * tetrahedra), then one marker pass per node. */
int adjacency_width(const KFL_Solver &solver)
{
    const int n = solver.node_count;
    if (n <= 0)
        return 0;
    const KGL_IntegerMatrix *tables[3] = {&solver.mesh.lines_all, &solver.mesh.faces_all,
                                          &solver.mesh.bodies_all};
    long long total = 0;
    for (const KGL_IntegerMatrix *t : tables)
        total += (long long)t->rows * t->cols;
    if (total == 0)
        return 1;
    /* Incidences beyond the int range belong to meshes whose system the size check
     * refuses; their rows are as wide as the node count allows. */
    if (total > 2147483647LL)
        return n;
    std::vector<int> start(static_cast<size_t>(n) + 2, 0);
    for (const KGL_IntegerMatrix *t : tables) {
        const int *ids = t->values.elements;
        const long long count = (long long)t->rows * t->cols;
        for (long long k = 0; k < count; k++)
            start[static_cast<size_t>(ids[k]) + 2]++;
    }
    for (int i = 0; i < n; i++)
        start[static_cast<size_t>(i) + 2] += start[static_cast<size_t>(i) + 1];
    /* start[i + 1] is the next free place of node i while filling; afterwards
     * start[i] .. start[i + 1] hold node i's elements. */
    std::unique_ptr<int[]> incidence(new int[static_cast<size_t>(total)]);
    int base = 0;
    for (const KGL_IntegerMatrix *t : tables) {
        for (int e = 0; e < t->rows; e++)
            for (int c = 0; c < t->cols; c++)
                incidence[static_cast<size_t>(start[static_cast<size_t>((*t)(e, c)) + 1]++)] =
                    base + e;
        base += t->rows;
    }
    const int line_end = tables[0]->rows, face_end = line_end + tables[1]->rows;
    std::vector<int> marker(static_cast<size_t>(n), -1);
    const int *equation = solver.node_equation.elements;
    int widest = 0;
    for (int i = 0; i < n; i++) {
        if (equation[i] < 0)
            continue;
        marker[static_cast<size_t>(i)] = i;
        int distinct = 1;
        for (int a = start[static_cast<size_t>(i)]; a < start[static_cast<size_t>(i) + 1]; a++) {
            int e = incidence[static_cast<size_t>(a)];
            const KGL_IntegerMatrix *t = tables[2];
            if (e < line_end) {
                t = tables[0];
            } else if (e < face_end) {
                t = tables[1];
                e -= line_end;
            } else {
                e -= face_end;
            }
            const int *nodes = t->values.elements + (size_t)e * t->cols;
            for (int c = 0; c < t->cols; c++) {
                const int j = nodes[c];
                if (equation[j] < 0 || marker[static_cast<size_t>(j)] == i)
                    continue;
                marker[static_cast<size_t>(j)] = i;
                distinct++;
            }
        }
        widest = std::max(widest, distinct);
    }
    return widest;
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
    KGL_IntegerVector map(solver.node_count);
    for (int i = 0; i < map.count; i++)
        map[i] = 0;
    mark_fixed(mesh.point_groups, mesh.points_all, bc_types(solver, 0, solver.point_group_count), map);
    mark_fixed(mesh.line_groups, mesh.lines_all, bc_types(solver, 1, solver.line_group_count), map);
    mark_fixed(mesh.face_groups, mesh.faces_all, bc_types(solver, 2, solver.face_group_count), map);
    mark_fixed(mesh.body_groups, mesh.bodies_all, bc_types(solver, 3, solver.body_group_count), map);
    solver.fixed_node_count = number_free(map);
    solver.node_equation = map;
}

/* kfl_solver_compute_bc_patches lives with the radiation set-up. */

void kfl_solver_compute_matrix_width(KFL_Solver &solver)
{
    /* The element-count rule keeps its slot layout wherever it gives enough slots; the
     * adjacency raises it where a row would overflow.  Every row holds its diagonal. */
    const int width = std::max(element_count_width(solver), adjacency_width(solver));
    solver.conduction_width = std::max(width, 1);
    solver.radiation_width = 0;
    if (solver.radiation && solver.patch_count > 0)
        solver.radiation_width = calmor_radiation_width(solver);
}
