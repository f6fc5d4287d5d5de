/*
 * calmor_numbering.cpp -- problem size, equation numbers of nodes and patches, and the
 * slots per row of the two sparse system matrices.  A node of any member of a group
 * with a Temperature boundary condition is fixed (-1); the free ones are numbered
 * densely in node order.  Row widths cover every distinct column a row receives over
 * all element kinds, so no coupling is lost in a full row.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "calmor_group_kind.h"
#include "calmor_numbering.h"
#include "calmor_radiation_setup.h"
#include "kfl_boundary_condition.h"
#include "kfl_problem.h"
#include "kfl_solver.h"
#include "kgl_alloc.h"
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

std::vector<int> bc_types(const KFL_Solver &solver, GroupKind kind, int count)
{
    std::vector<int> types(static_cast<size_t>(count > 0 ? count : 0), 0);
    for (int g = 0; g < count; g++) {
        switch (kind) {
        case POINT_GROUP:
            types[static_cast<size_t>(g)] = kfl_bc_get_type(
                kfl_problem_point_bc(const_cast<KFL_Problem &>(solver.problem), g));
            break;
        case LINE_GROUP:
            types[static_cast<size_t>(g)] = kfl_bc_get_type(kfl_problem_get_line_bc(solver.problem, g));
            break;
        case FACE_GROUP:
            types[static_cast<size_t>(g)] = kfl_bc_get_type(kfl_problem_get_face_bc(solver.problem, g));
            break;
        case BODY_GROUP:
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

/* Arrays from the library's allocator: large ones get huge pages, which on a fresh
 * array cost far fewer faults than the small pages of a std::vector. */
using IntArray = std::unique_ptr<int[], KGL_FreeArray>;
using LongArray = std::unique_ptr<long long[], KGL_FreeArray>;

/* n ints, not cleared. */
IntArray int_array(long long n)
{
    return IntArray(static_cast<int *>(kgl_malloc(n, sizeof(int))));
}

/* n long longs, all 0. */
LongArray long_zeros(long long n)
{
    return LongArray(static_cast<long long *>(kgl_calloc(n, sizeof(long long))));
}

/* The couplings between equations in compressed rows: the neighbours of equation r
 * are adjacent[start[r] .. start[r+1]-1], ascending, without r itself. */
struct EquationGraph {
    int equations = 0;
    LongArray start; /* equations + 1 offsets */
    IntArray adjacent;
};

/* The element tables the graph is built from; element e of table t has the combined id
 * first[t] + e. */
struct ElementTables {
    const KGL_IntegerMatrix *table[3];
    long long first[4];
};

/* The nodes of the element with combined id id. */
inline const int *element_nodes(const ElementTables &t, int id, int &count)
{
    int k = 0;
    while (id >= t.first[k + 1])
        k++;
    const KGL_IntegerMatrix &m = *t.table[k];
    count = m.cols;
    return m.values.elements + (size_t)(id - t.first[k]) * (size_t)m.cols;
}

/* For each equation the elements that hold its node (repeats kept), in compressed rows:
 * the elements of equation r are at members[first[r] .. first[r+1]-1]. */
void equation_elements(const ElementTables &t, const int *equation, int equations,
                       LongArray &first_out, IntArray &members)
{
    LongArray first_array = long_zeros((long long)equations + 1);
    long long *first = first_array.get();
    for (int k = 0; k < 3; k++) {
        const KGL_IntegerMatrix &m = *t.table[k];
        const size_t cells = (size_t)m.rows * (size_t)m.cols;
        for (size_t c = 0; c < cells; c++) {
            const int eq = equation[m.values.elements[c]];
            if (eq >= 0)
                first[eq + 1]++;
        }
    }
    for (int r = 0; r < equations; r++)
        first[r + 1] += first[r];
    members = int_array(first[equations]);
    /* first[r] serves as row r's write position, which ends at the start of row r + 1;
     * the starts are then moved back one row. */
    for (int k = 0; k < 3; k++) {
        const KGL_IntegerMatrix &m = *t.table[k];
        for (int e = 0; e < m.rows; e++) {
            const int *nodes = m.values.elements + (size_t)e * (size_t)m.cols;
            for (int c = 0; c < m.cols; c++) {
                const int eq = equation[nodes[c]];
                if (eq >= 0)
                    members[first[eq]++] = (int)(t.first[k] + e);
            }
        }
    }
    for (int r = equations; r > 0; r--)
        first[r] = first[r - 1];
    first[0] = 0;
    first_out = std::move(first_array);
}

/* Visits the distinct other equations of the elements of equation r; seen[] holds r
 * for every equation already visited in this row (and for r itself). */
template <typename Visit>
void visit_neighbours(const ElementTables &t, const int *equation, const long long *first,
                      const int *members, int r, int *seen, Visit visit)
{
    seen[r] = r;
    for (long long m = first[r]; m < first[r + 1]; m++) {
        int count = 0;
        const int *nodes = element_nodes(t, members[m], count);
        for (int c = 0; c < count; c++) {
            const int q = equation[nodes[c]];
            if (q >= 0 && seen[q] != r) {
                seen[q] = r;
                visit(q);
            }
        }
    }
}

/* The couplings between equations: for each free node, the distinct other free nodes
 * of its lines, triangles and tetrahedra, as equation numbers in compressed rows.  The
 * elements of each equation are listed first; one pass over them counts each row's
 * distinct neighbours, so the rows are allocated once at their final size, and a second
 * pass writes and sorts them.  False when the element ids or the couplings exceed the
 * int range (a mesh whose system the size check refuses anyway). */
bool equation_graph(const KFL_Solver &solver, EquationGraph &graph)
{
    const int equations = solver.node_count - solver.fixed_node_count;
    graph.equations = equations > 0 ? equations : 0;
    graph.start = long_zeros((long long)graph.equations + 1);
    graph.adjacent.reset();
    if (solver.node_count <= 0 || equations <= 0)
        return true;
    ElementTables t = {{&solver.mesh.lines_all, &solver.mesh.faces_all, &solver.mesh.bodies_all},
                       {0, 0, 0, 0}};
    for (int k = 0; k < 3; k++)
        t.first[k + 1] = t.first[k] + t.table[k]->rows;
    if (!kgl_memory_indexable(t.first[3]))
        return false;
    const int *equation = solver.node_equation.elements;
    LongArray first;
    IntArray members;
    equation_elements(t, equation, equations, first, members);

    IntArray seen = int_array(equations);
    std::fill(seen.get(), seen.get() + equations, -1);
    long long *start = graph.start.get();
    for (int r = 0; r < equations; r++) {
        long long count = 0;
        visit_neighbours(t, equation, first.get(), members.get(), r, seen.get(),
                         [&count](int) { count++; });
        start[r + 1] = start[r] + count;
    }
    if (!kgl_memory_indexable(start[equations]))
        return false;
    graph.adjacent = int_array(start[equations]);
    std::fill(seen.get(), seen.get() + equations, -1);
    int *adjacent = graph.adjacent.get();
    for (int r = 0; r < equations; r++) {
        long long at = start[r];
        visit_neighbours(t, equation, first.get(), members.get(), r, seen.get(),
                         [adjacent, &at](int q) { adjacent[at++] = q; });
        std::sort(adjacent + start[r], adjacent + start[r + 1]);
    }
    return true;
}

/* The largest number of distinct columns in a row of the graph: its neighbours and its
 * diagonal. */
int graph_width(const EquationGraph &graph)
{
    long long widest = graph.equations > 0 ? 1 : 0;
    for (int r = 0; r < graph.equations; r++)
        widest = std::max(widest, graph.start[r + 1] - graph.start[r] + 1);
    return static_cast<int>(widest);
}

/* The widths of both matrices given the adjacency width of the conduction rows. */
void set_widths(KFL_Solver &solver, int adjacency)
{
    /* The element-count rule keeps its slot layout wherever it gives enough slots; the
     * adjacency raises it where a row would overflow.  Every row holds its diagonal. */
    const int width = std::max(element_count_width(solver), adjacency);
    solver.conduction_width = std::max(width, 1);
    /* The matrix itself gets the slots its widest row fills: a slot beyond them would
     * stay free, yet be allocated, cleared and walked. */
    solver.conduction_slots = std::max(std::min(adjacency, solver.conduction_width), 1);
    solver.radiation_width = 0;
    if (solver.radiation && solver.patch_count > 0)
        solver.radiation_width = calmor_radiation_width(solver);
}

} // namespace

void calmor_mark_temperature_nodes(const KFL_Solver &solver, KGL_IntegerVector &map)
{
    const KFL_Mesh &mesh = solver.mesh;
    mark_fixed(mesh.point_groups, mesh.points_all, bc_types(solver, POINT_GROUP, mesh.point_groups.rows), map);
    mark_fixed(mesh.line_groups, mesh.lines_all, bc_types(solver, LINE_GROUP, mesh.line_groups.rows), map);
    mark_fixed(mesh.face_groups, mesh.faces_all, bc_types(solver, FACE_GROUP, mesh.face_groups.rows), map);
    mark_fixed(mesh.body_groups, mesh.bodies_all, bc_types(solver, BODY_GROUP, mesh.body_groups.rows), map);
}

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
    KGL_IntegerVector held(solver.node_count); /* zeros */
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
    calmor_mark_temperature_nodes(solver, map);
    solver.fixed_node_count = number_free(map);
    solver.node_equation = std::move(map);
    solver.node_in_element = std::move(held);
}

/* kfl_solver_compute_bc_patches lives with the radiation set-up. */

void kfl_solver_compute_matrix_width(KFL_Solver &solver)
{
    EquationGraph graph;
    const bool built = equation_graph(solver, graph);
    set_widths(solver, built ? graph_width(graph) : solver.node_count);
}

void calmor_compute_matrix_width_and_order(KFL_Solver &solver)
{
    EquationGraph graph;
    if (!equation_graph(solver, graph)) {
        set_widths(solver, solver.node_count);
        return;
    }
    set_widths(solver, graph_width(graph));
    const int equations = solver.node_count - solver.fixed_node_count;
    if (equations <= 1)
        return;
    IntArray order = int_array(equations);
    kgl_order_reverse_cuthill_mckee(equations, graph.start.get(), graph.adjacent.get(),
                                    order.get());
    /* The graph is done with; its memory serves the inverse of the order. */
    graph.adjacent.reset();
    IntArray position = int_array(equations);
    for (int k = 0; k < equations; k++)
        position[order[k]] = k;
    for (int i = 0; i < solver.node_equation.count; i++) {
        const int eq = solver.node_equation[i];
        if (eq >= 0)
            solver.node_equation[i] = position[eq];
    }
}
