/*
 * calmor_mesh_validation.cpp -- the checks of a mesh (and of its groups' emissivity and
 * conductivity) that keep non-finite numbers and singular systems out of the solve.  Each
 * check names the file, the element or group and the value of the first fault it meets.
 * Graph walks are iterative (union-find with path halving).
 */
#include "calmor_mesh_validation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "calmor_conditions.h"
#include "calmor_element_assembly.h"
#include "calmor_element_frame.h"
#include "calmor_group_kind.h"
#include "calmor_line_elements.h"
#include "calmor_materials.h"
#include "calmor_messages.h"
#include "calmor_numbering.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "kfl_material.h"
#include "kfl_problem.h"
#include "kfl_solver.h"
#include "kgl_alloc.h"

namespace {

/* An emissivity of a face group's material outside [0, 1], or not finite, would make
 * a surface emit more than a black body or absorb less than nothing. */
bool check_emissivities(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    for (int g = 0; g < mesh.face_groups.rows; g++) {
        const double e = kfl_solver_face_emissivity(solver, g);
        if (e >= 0.0 && e <= 1.0)
            continue;
        const std::string material =
            kfl_material_get_name(kfl_problem_get_face_material(solver.problem, g));
        calmor_error("the problem file \"%s\" is not valid: the material \"%s\" of face group "
                     "\"%s\" has the Emissivity %g; allowed: 0 to 1\n",
                     kfl_problem_get_file_name(solver.problem).c_str(), material.c_str(),
                     calmor_group_name(mesh.faces_names, g).c_str(), e);
        return false;
    }
    return true;
}

/* True when a Temperature condition holds every node of every member of body group g.
 * held is filled on the first call, when filled is false: -1 at each held node. */
bool body_fully_held(const KFL_Solver &solver, int g, bool &filled, KGL_IntegerVector &held)
{
    const KFL_Mesh &mesh = solver.mesh;
    if (!filled) {
        held = KGL_IntegerVector(mesh.nodes.rows);
        calmor_mark_temperature_nodes(solver, held);
        filled = true;
    }
    for (int m = 0; m < mesh.body_groups(g, 1); m++) {
        const int e = mesh.body_groups(g, m + 2);
        for (int c = 0; c < mesh.bodies_all.cols; c++)
            if (held[mesh.bodies_all(e, c)] != -1)
                return false;
    }
    return true;
}

/* A Thermal Conductivity that is negative or not finite, on a group with elements, makes
 * no physical sense; 0 (also a material without the property) makes a steady system
 * singular on a body group, whose tetrahedra exchange heat by nothing else, unless a
 * Temperature condition holds each of its nodes: then the group takes no part in the
 * system.  A transient run or a shell, line or point group can still be solvable with
 * it. */
bool check_conductivities(const KFL_Solver &solver)
{
    const KFL_Problem &problem = solver.problem;
    const bool steady = !kfl_solver_is_transient(solver);
    bool held_filled = false;
    KGL_IntegerVector held;
    /* The conductivity look-up of each kind, indexed by GroupKind. */
    static double (*const conductivity[CALMOR_GROUP_KINDS])(const KFL_Solver &, int) = {
        kfl_solver_point_conductivity, kfl_solver_line_conductivity,
        kfl_solver_face_conductivity, kfl_solver_body_conductivity};
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(solver.mesh, kinds);
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        for (int g = 0; g < groups.rows; g++) {
            if (groups(g, 1) <= 0)
                continue;
            const double c = conductivity[k](solver, g);
            if (std::isfinite(c) && c > 0.0)
                continue;
            if (c == 0.0 && (!steady || k != BODY_GROUP ||
                             body_fully_held(solver, g, held_filled, held)))
                continue;
            const std::string material =
                kfl_material_get_name(calmor_group_material(problem, GroupKind(k), g));
            calmor_error("the problem file \"%s\" is not valid: the material \"%s\" of %s group "
                         "\"%s\" has the Thermal Conductivity %g; allowed%s\n",
                         kfl_problem_get_file_name(problem).c_str(), material.c_str(),
                         CALMOR_GROUP_KIND_NAMES[k],
                         calmor_group_name(*kinds[k].names, g).c_str(), c,
                         c == 0.0 ? " in a steady run: above 0 and finite"
                                  : ": 0 and above, finite");
            return false;
        }
    }
    return true;
}

/* A section value (point volume, cross-section area, thickness) that is negative or not
 * a number makes the mesh malformed. */
bool check_sections(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(mesh, kinds);
    const char *what[CALMOR_GROUP_KINDS] = {"point volume", "cross-section area", "thickness",
                                            nullptr};
    for (int k = POINT_GROUP; k < BODY_GROUP; k++) {
        const KGL_Vector &values = *kinds[k].sections;
        const int n = std::min(values.count, kinds[k].groups->rows);
        for (int g = 0; g < n; g++) {
            const double v = values[g];
            if (v >= 0.0)
                continue;
            calmor_error("the mesh file \"%s\" is not valid: group \"%s\" has the %s %g\n",
                         mesh.file_name.c_str(), calmor_group_name(*kinds[k].names, g).c_str(),
                         what[k], v);
            return false;
        }
    }
    return true;
}

/* An element that a group lists twice would take the group's condition, material and
 * section twice.  The mesh readers take such a group (a group merge leaves one), so a
 * run refuses it here, naming the group, the element and the two members. */
bool check_members_listed_once(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(mesh, kinds);
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        const int elements = std::max(kinds[k].elements->rows, 0);
        /* seen[e] is the last group that listed element e. */
        std::vector<int> seen(static_cast<size_t>(elements), -1);
        for (int g = 0; g < groups.rows; g++) {
            const int members = std::min(groups(g, 1), groups.cols - 2);
            for (int m = 0; m < members; m++) {
                const int e = groups(g, m + 2);
                if (e < 0 || e >= elements)
                    continue;
                if (seen[static_cast<size_t>(e)] != g) {
                    seen[static_cast<size_t>(e)] = g;
                    continue;
                }
                int first = 0;
                while (groups(g, first + 2) != e)
                    first++;
                calmor_error("the mesh file \"%s\" is not valid: %s group \"%s\" lists %s %d "
                             "twice (members %d and %d); it would take the group's condition "
                             "twice\n",
                             mesh.file_name.c_str(), CALMOR_GROUP_KIND_NAMES[k],
                             calmor_group_name(*kinds[k].names, g).c_str(),
                             CALMOR_GROUP_KIND_NAMES[k], e, first, m);
                return false;
            }
        }
    }
    return true;
}

double distance(const KGL_Matrix &nodes, int a, int b)
{
    const double dx = nodes(b, 0) - nodes(a, 0);
    const double dy = nodes(b, 1) - nodes(a, 1);
    const double dz = nodes(b, 2) - nodes(a, 2);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/* Lines of zero length, triangles of zero area and tetrahedra of zero volume (relative
 * to their edges, so rounding of a flat element counts as zero) make the mesh
 * malformed: their arrays would hold non-finite numbers. */
bool check_measures(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    const KGL_Matrix &x = mesh.nodes;
    const char *file = mesh.file_name.c_str();
    for (int e = 0; e < mesh.lines_all.rows; e++) {
        const int a = mesh.lines_all(e, 0), b = mesh.lines_all(e, 1);
        if (!(distance(x, a, b) > 0.0)) {
            calmor_error("the mesh file \"%s\" is not valid: line element %d (nodes %d %d) has "
                         "zero length\n", file, e, a, b);
            return false;
        }
    }
    const double eps = 1e-12;
    for (int e = 0; e < mesh.faces_all.rows; e++) {
        const int a = mesh.faces_all(e, 0), b = mesh.faces_all(e, 1), c = mesh.faces_all(e, 2);
        const double u[3] = {x(b, 0) - x(a, 0), x(b, 1) - x(a, 1), x(b, 2) - x(a, 2)};
        const double v[3] = {x(c, 0) - x(a, 0), x(c, 1) - x(a, 1), x(c, 2) - x(a, 2)};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                             u[0] * v[1] - u[1] * v[0]};
        const double cross = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double scale = distance(x, a, b) * distance(x, a, c);
        if (!(cross > eps * scale)) {
            calmor_error("the mesh file \"%s\" is not valid: face element %d (nodes %d %d "
                         "%d) has zero area\n", file, e, a, b, c);
            return false;
        }
    }
    for (int e = 0; e < mesh.bodies_all.rows; e++) {
        int p[4];
        for (int k = 0; k < 4; k++)
            p[k] = mesh.bodies_all(e, k);
        double d[3][3];
        for (int k = 0; k < 3; k++)
            for (int c = 0; c < 3; c++)
                d[k][c] = x(p[k + 1], c) - x(p[0], c);
        /* Six times the volume: the triple product of the edges from node 0. */
        const double volume = std::fabs(d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
                                        d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
                                        d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]));
        const double scale = distance(x, p[0], p[1]) * distance(x, p[0], p[2]) *
                             distance(x, p[0], p[3]);
        if (!(volume > eps * scale)) {
            calmor_error("the mesh file \"%s\" is not valid: body element %d (nodes %d %d "
                         "%d %d) has zero volume\n", file, e, p[0], p[1], p[2], p[3]);
            return false;
        }
    }
    return true;
}

/* The measure of element e of a line, face or body group as its assembly computes it. */
double assembly_measure(const KFL_Solver &solver, GroupKind kind, int e,
                        const CalmorElementReference refs[CALMOR_GROUP_KINDS],
                        const CalmorAxisFrames &axes)
{
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(solver.mesh, kinds);
    /* An element of kind k has k + 1 nodes. */
    const int node_count = kind + 1;
    int nodes[4];
    double x[4][3];
    calmor_element_nodes(*kinds[kind].elements, e, node_count, nodes);
    calmor_element_coordinates(solver, node_count, nodes, false, x);
    if (kind == LINE_GROUP) {
        const double xl[2][3] = {{x[0][0], x[0][1], x[0][2]}, {x[1][0], x[1][1], x[1][2]}};
        return calmor_line_length(axes, xl);
    }
    if (kind == FACE_GROUP) {
        const double xl[3][3] = {{x[0][0], x[0][1], x[0][2]}, {x[1][0], x[1][1], x[1][2]},
                                 {x[2][0], x[2][1], x[2][2]}};
        return calmor_triangle_measure(refs[FACE_GROUP], xl);
    }
    return calmor_tetrahedron_volume(refs[BODY_GROUP], x);
}

/* Every line, triangle and tetrahedron of a group has a positive, finite measure as its
 * assembly computes it (the element frame clears coordinates below 1e-10, so a needle
 * that passes the relative check can still have none there): otherwise its arrays hold
 * non-finite numbers. */
bool check_assembly_measures(const KFL_Solver &solver)
{
    const KFL_Mesh &mesh = solver.mesh;
    CalmorElementReference refs[CALMOR_GROUP_KINDS];
    calmor_element_reference("segment", refs[LINE_GROUP]);
    calmor_element_reference("triangle", refs[FACE_GROUP]);
    calmor_element_reference("tetrahedra", refs[BODY_GROUP]);
    CalmorAxisFrames axes;
    calmor_axis_frames(axes);
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(mesh, kinds);
    const char *what[CALMOR_GROUP_KINDS][2] = {{"", ""}, {"line", "length"}, {"face", "area"},
                                               {"body", "volume"}};
    for (int k = LINE_GROUP; k <= BODY_GROUP; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        const KGL_IntegerMatrix &elements = *kinds[k].elements;
        for (int g = 0; g < groups.rows; g++) {
            for (int m = 0; m < groups(g, 1); m++) {
                const int e = groups(g, m + 2);
                const double measure = assembly_measure(solver, GroupKind(k), e, refs, axes);
                if (measure > 0.0 && std::isfinite(measure))
                    continue;
                std::string nodes;
                for (int c = 0; c < elements.cols; c++)
                    nodes += (c ? " " : "") + std::to_string(elements(e, c));
                calmor_error("the mesh file \"%s\" is not valid: %s element %d (nodes %s) of "
                             "group \"%s\" has the %s %g in its element frame (coordinates "
                             "below 1e-10 are cleared); allowed: above 0 and finite\n",
                             mesh.file_name.c_str(), what[k][0], e, nodes.c_str(),
                             calmor_group_name(*kinds[k].names, g).c_str(), what[k][1], measure);
                return false;
            }
        }
    }
    return true;
}

/* Union-find over nodes with path halving (no recursion). */
int find_root(int *parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void join(int *parent, int a, int b)
{
    a = find_root(parent, a);
    b = find_root(parent, b);
    if (a != b)
        parent[std::max(a, b)] = std::min(a, b);
}

/* The anchoring check's per-node state: the union-find parents from the library's
 * allocator (huge pages for a large mesh: far fewer faults on fresh memory than small
 * pages) and one byte of flags, not four. */
enum NodeFlag : unsigned char { USED = 1, ANCHORED = 2, ROOT_ANCHORED = 4, REPORTED = 8 };

/* True when the group's members exchange heat by convection with a non-zero
 * conductance (face, line or point groups). */
bool convects(const KFL_Solver &solver, GroupKind kind, int g)
{
    const KFL_Mesh &mesh = solver.mesh;
    switch (kind) {
    case POINT_GROUP:
        return kfl_solver_point_convection_coefficient(solver, g) != 0.0 &&
               g < mesh.points_volume.count && mesh.points_volume[g] > 0.0;
    case LINE_GROUP:
        return kfl_solver_line_convection_coefficient(solver, g) != 0.0 &&
               g < mesh.lines_carea.count && mesh.lines_carea[g] > 0.0;
    case FACE_GROUP:
        return kfl_solver_face_convection_coefficient(solver, g) != 0.0;
    case BODY_GROUP:
        break;
    }
    return false;
}

/* A patch_size or patch_angle below 0 has no meaning (the division would take the one
 * as a patch smaller than any face); 0 keeps its meaning. */
bool check_patch_values(const KFL_Solver &solver)
{
    const KFL_Problem &problem = solver.problem;
    const KFL_Mesh &mesh = solver.mesh;
    const KGL_Vector *lists[2] = {&problem.patch_size, &problem.patch_angle};
    const char *what[2] = {"patch_size", "patch_angle"};
    for (int g = 0; g < mesh.face_groups.rows; g++)
        for (int l = 0; l < 2; l++) {
            if (g >= lists[l]->count || (*lists[l])[g] >= 0.0)
                continue;
            calmor_error("the problem file \"%s\" is not valid: face group \"%s\" has the %s "
                         "%g; allowed: 0 and above\n",
                         kfl_problem_get_file_name(problem).c_str(),
                         calmor_group_name(mesh.faces_names, g).c_str(), what[l],
                         (*lists[l])[g]);
            return false;
        }
    return true;
}

/* Why group g of a kind leaves its nodes without a conductor: its section is 0, or,
 * with a section, its conductivity (a point group has only its volume). */
const char *tie_cause(const KFL_Solver &solver, GroupKind kind, int g)
{
    const KFL_Mesh &mesh = solver.mesh;
    switch (kind) {
    case POINT_GROUP:
        return "volume 0";
    case LINE_GROUP:
        return g < mesh.lines_carea.count && mesh.lines_carea[g] > 0.0
                   ? "Thermal_Conductivity 0 or not given"
                   : "cross-section 0";
    case FACE_GROUP:
        return g < mesh.faces_thickness.count && mesh.faces_thickness[g] > 0.0
                   ? "Thermal_Conductivity 0 or not given"
                   : "thickness 0";
    case BODY_GROUP:
        break;
    }
    return "";
}

/* True when the elements of group g of a kind reach their nodes with conduction, or, in
 * a transient run, with a heat capacity: tetrahedra always; shells and lines with a
 * section and, in a steady run, a conductivity; points with a volume, as lumped bodies
 * of their own (the anchoring check sees to them). */
bool group_reaches(const KFL_Solver &solver, GroupKind kind, int g, bool transient)
{
    const KFL_Mesh &mesh = solver.mesh;
    switch (kind) {
    case POINT_GROUP:
        return g < mesh.points_volume.count && mesh.points_volume[g] > 0.0;
    case LINE_GROUP:
        return g < mesh.lines_carea.count && mesh.lines_carea[g] > 0.0 &&
               (transient || kfl_solver_line_conductivity(solver, g) > 0.0);
    case FACE_GROUP:
        return g < mesh.faces_thickness.count && mesh.faces_thickness[g] > 0.0 &&
               (transient || kfl_solver_face_conductivity(solver, g) > 0.0);
    case BODY_GROUP:
        return true;
    }
    return false;
}

/* True for a face group whose patches radiate in this run: its nodes take part in the
 * patch balance, and a box of surfaces of thickness 0 is tied by it. */
bool face_group_radiates(const KFL_Solver &solver, int g)
{
    const KFL_Problem &p = solver.problem;
    return solver.radiation && ((g < p.emitters.count && p.emitters[g] == 1) ||
                                (g < p.receivers.count && p.receivers[g] == 1));
}

} // namespace

bool calmor_validate_mesh(const KFL_Solver &solver)
{
    return check_members_listed_once(solver) && check_sections(solver) &&
           check_measures(solver) && check_assembly_measures(solver) &&
           check_emissivities(solver) && check_patch_values(solver) &&
           check_conductivities(solver);
}

bool calmor_check_steady_anchoring(const KFL_Solver &solver)
{
    if (kfl_solver_is_transient(solver) || solver.node_count <= 0)
        return true;
    const KFL_Mesh &mesh = solver.mesh;
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(mesh, kinds);
    const int n = solver.node_count;
    std::unique_ptr<int[], KGL_FreeArray> parent_array(
        static_cast<int *>(kgl_malloc(n, sizeof(int))));
    std::unique_ptr<unsigned char[], KGL_FreeArray> flag_array(
        static_cast<unsigned char *>(kgl_calloc(n, 1)));
    int *parent = parent_array.get();
    unsigned char *flags = flag_array.get();
    for (int i = 0; i < n; i++)
        parent[i] = i;
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        const KGL_IntegerMatrix &elements = *kinds[k].elements;
        for (int g = 0; g < groups.rows; g++) {
            const unsigned char mark =
                convects(solver, GroupKind(k), g) ? USED | ANCHORED : USED;
            for (int m = 0; m < groups(g, 1); m++) {
                const int e = groups(g, m + 2);
                for (int c = 0; c < elements.cols; c++) {
                    const int node = elements(e, c);
                    flags[node] |= mark;
                    if (c > 0)
                        join(parent, elements(e, 0), node);
                }
            }
        }
    }
    for (int i = 0; i < n; i++)
        if ((flags[i] & ANCHORED) || solver.node_equation[i] < 0)
            flags[find_root(parent, i)] |= ROOT_ANCHORED;
    /* Name the groups of each part that lacks an anchor, one line per part. */
    bool ok = true;
    for (int i = 0; i < n; i++) {
        if (!(flags[i] & USED))
            continue;
        const int root = find_root(parent, i);
        if (flags[root] & (ROOT_ANCHORED | REPORTED))
            continue;
        flags[root] |= REPORTED;
        ok = false;
        std::string names;
        for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
            const KGL_IntegerMatrix &groups = *kinds[k].groups;
            const KGL_IntegerMatrix &elements = *kinds[k].elements;
            for (int g = 0; g < groups.rows; g++) {
                bool touches = false;
                for (int m = 0; m < groups(g, 1) && !touches; m++)
                    touches = find_root(parent, elements(groups(g, m + 2), 0)) == root;
                if (touches)
                    names += (names.empty() ? "\"" : ", \"") + calmor_group_name(*kinds[k].names, g) + "\"";
            }
        }
        calmor_error("steady problem without a unique solution: the part of the mesh made of "
                     "the groups %s has no prescribed temperature and no convection (radiation "
                     "adds no stiffness)\n", names.c_str());
    }
    return ok;
}

bool calmor_check_tied_nodes(const KFL_Solver &solver)
{
    if (solver.node_count <= 0)
        return true;
    const bool transient = kfl_solver_is_transient(solver);
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(solver.mesh, kinds);
    /* Per node: REACHED when a conductor (or, in a transient run, a heat store) or a
     * radiating face group holds it, COUNTED while the group being counted has. */
    enum : unsigned char { REACHED = 1, COUNTED = 2 };
    std::unique_ptr<unsigned char[], KGL_FreeArray> flag_array(
        static_cast<unsigned char *>(kgl_calloc(solver.node_count, 1)));
    unsigned char *flags = flag_array.get();
    bool any_loose = false;
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        const KGL_IntegerMatrix &elements = *kinds[k].elements;
        for (int g = 0; g < groups.rows; g++) {
            const bool reaches = group_reaches(solver, GroupKind(k), g, transient) ||
                                 (k == FACE_GROUP && face_group_radiates(solver, g));
            any_loose = any_loose || (!reaches && groups(g, 1) > 0);
            if (!reaches)
                continue;
            for (int m = 0; m < groups(g, 1); m++)
                for (int c = 0; c < elements.cols; c++)
                    flags[elements(groups(g, m + 2), c)] |= REACHED;
        }
    }
    if (!any_loose)
        return true;
    /* One line per group that holds such nodes, counting each of its nodes once. */
    bool ok = true;
    for (int k = POINT_GROUP; k < BODY_GROUP; k++) {
        const KGL_IntegerMatrix &groups = *kinds[k].groups;
        const KGL_IntegerMatrix &elements = *kinds[k].elements;
        for (int g = 0; g < groups.rows; g++) {
            long long loose = 0;
            for (int pass = 0; pass < 2; pass++)
                for (int m = 0; m < groups(g, 1); m++)
                    for (int c = 0; c < elements.cols; c++) {
                        const int node = elements(groups(g, m + 2), c);
                        if (pass == 1) {
                            flags[node] &= (unsigned char)~COUNTED;
                        } else if (!(flags[node] & (REACHED | COUNTED)) &&
                                   solver.node_equation[node] >= 0) {
                            flags[node] |= COUNTED;
                            loose++;
                        }
                    }
            if (loose == 0)
                continue;
            ok = false;
            calmor_error("the problem has no physical solution: %lld node%s of %s group \"%s\" "
                         "%s tied by conditions alone, held by no Temperature and reached by "
                         "no %s (likely cause: %s)\n",
                         loose, loose == 1 ? "" : "s", CALMOR_GROUP_KIND_NAMES[k],
                         calmor_group_name(*kinds[k].names, g).c_str(),
                         loose == 1 ? "is" : "are",
                         transient ? "element that conducts or stores heat"
                                   : "conducting element",
                         tie_cause(solver, GroupKind(k), g));
        }
    }
    return ok;
}
