/*
 * calmor_report.cpp -- the boxed "Problem information" report logged after a
 * successful initialisation: files, modes, sizes, and per group its boundary
 * condition, initial condition and material, then the result variables computed.
 * It only reads the solver object.
 */
#include <cstdio>
#include <string>

#include "calmor_entry.h"
#include "calmor_group_kind.h"
#include "calmor_report.h"
#include "kfl_boundary_condition.h"
#include "kfl_initial_condition.h"
#include "kfl_material.h"
#include "kfl_problem.h"
#include "kfl_problem_type.h"
#include "kfl_solver.h"
#include "kfl_variable_type.h"

namespace {

// The box width shared by every row and rule of the report, so all lines of the box line up.
const int W = CALMOR_BOX_WIDTH;

// Formats one integer through a 128-byte buffer; snprintf cuts any longer text rather than
// overrunning it, e.g. "Number of nodes:          %d" with 1234 gives that label followed by 1234.
std::string format_int(const char *format, int value)
{
    char text[128];
    snprintf(text, sizeof text, format, value);
    return text;
}

// column is the indent inside the box: 2 for headings and report lines, 4 for kinds and result
// names, 6 for group rows.
void row(int column, const std::string &text)
{
    calmor_box_row(W, column, text);
}

// A group index past the end of the names gives an empty name, so such a group still gets its row,
// shown as " - " followed by its text.
std::string name_at(const KGL_StringVector &names, int g)
{
    return g < names.count ? names[g] : std::string();
}

/* What one group row shows: its boundary condition, initial condition or material. */
enum Column { BOUNDARY, INITIAL, MATERIAL };

// Picks the getter by column, then by group kind; BODY_GROUP breaks out of each switch to the body
// getter after it, which also takes any kind the cases do not name.
std::string group_text(const KFL_Solver &solver, GroupKind kind, int g, Column column)
{
    // The getters are called with a non-const problem, so the const is cast away; nothing here
    // writes to it.
    KFL_Problem &problem = const_cast<KFL_Problem &>(solver.problem);
    if (column == BOUNDARY) {
        switch (kind) {
        case POINT_GROUP: return kfl_bc_get_name(kfl_problem_point_bc(problem, g));
        case LINE_GROUP: return kfl_bc_get_name(kfl_problem_get_line_bc(problem, g));
        case FACE_GROUP: return kfl_bc_get_name(kfl_problem_get_face_bc(problem, g));
        case BODY_GROUP: break;
        }
        return kfl_bc_get_name(kfl_problem_get_body_bc(problem, g));
    }
    if (column == INITIAL) {
        switch (kind) {
        case POINT_GROUP: return kfl_ic_get_name(kfl_problem_get_point_ic(problem, g));
        case LINE_GROUP: return kfl_ic_get_name(kfl_problem_get_line_ic(problem, g));
        case FACE_GROUP: return kfl_ic_get_name(kfl_problem_get_face_ic(problem, g));
        case BODY_GROUP: break;
        }
        return kfl_ic_get_name(kfl_problem_get_body_ic(problem, g));
    }
    // Only MATERIAL reaches this point, since the two other columns have returned.
    switch (kind) {
    case POINT_GROUP: return kfl_material_get_name(kfl_problem_get_point_material(problem, g));
    case LINE_GROUP: return kfl_material_get_name(kfl_problem_get_line_material(problem, g));
    case FACE_GROUP: return kfl_material_get_name(kfl_problem_get_face_material(problem, g));
    case BODY_GROUP: break;
    }
    return kfl_material_get_name(kfl_problem_get_body_material(problem, g));
}

// One block of the report: for each of the four kinds, its heading and then one row per group,
// "name - text", with text taken from the given column.
void group_block(const KFL_Solver &solver, const char *heading, Column column)
{
    // The three arrays are indexed by k from POINT_GROUP to BODY_GROUP, so their entries must stay
    // in the GroupKind order.
    static const char *const kHeadings[CALMOR_GROUP_KINDS] = {"Points", "Lines", "Faces",
                                                              "Bodies"};
    const KGL_StringVector *names[CALMOR_GROUP_KINDS] = {
        &solver.mesh.points_names, &solver.mesh.lines_names, &solver.mesh.faces_names,
        &solver.mesh.bodies_names};
    const int counts[CALMOR_GROUP_KINDS] = {solver.point_group_count, solver.line_group_count,
                                            solver.face_group_count, solver.body_group_count};
    row(2, heading);
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        row(4, kHeadings[k]);
        for (int g = 0; g < counts[k]; g++)
            row(6, name_at(*names[k], g) + " - " + group_text(solver, GroupKind(k), g, column));
    }
    calmor_box_rule(W);
}

} // namespace

// The sections come in a fixed order: files and modes, counts, the three group blocks (each closed
// by its own rule), then the computed results.
void kfl_solver_print_problem_info(const KFL_Solver &solver)
{
    const KFL_Problem &problem = solver.problem;
    calmor_box_rule(W);
    calmor_box_centered_row(W, "Problem information");
    calmor_box_rule(W);
    row(2, "Mesh file:        " + solver.mesh.file_name);
    row(2, "Problem file:     " + kfl_problem_get_file_name(problem));
    row(2, "Results file:     " + solver.results_file);
    row(2, std::string("Radiation:        ") + (solver.radiation ? "yes" : "no"));
    // The view-factor file and whether the view factors were calculated or loaded appear only for
    // a radiation run.
    if (solver.radiation) {
        row(2, "View-factor file: " + kfl_problem_get_vf_file(problem));
        row(2, std::string("                  ") +
                   (solver.view_factors_calculated ? "calculated" : "loaded"));
    }
    // A transient problem shows "no" here, any other shows "yes".
    row(2, std::string("Steady state:     ") + (kfl_problem_is_transient(problem) ? "no" : "yes"));
    row(2, "Matrix solver:    " + kfl_matrix_solver_name(kfl_problem_get_matrix_solver(problem)));
    calmor_box_rule(W);
    row(2, format_int("Number of nodes:          %d", solver.node_count));
    row(2, "");
    row(2, format_int("Number of point elements: %d", solver.point_count));
    row(2, format_int("Number of line elements:  %d", solver.line_count));
    row(2, format_int("Number of face elements:  %d", solver.face_count));
    row(2, format_int("Number of body elements:  %d", solver.body_count));
    row(2, "");
    row(2, format_int("Number of point groups:   %d", solver.point_group_count));
    row(2, format_int("Number of line groups:    %d", solver.line_group_count));
    row(2, format_int("Number of face groups:    %d", solver.face_group_count));
    row(2, format_int("Number of body groups:    %d", solver.body_group_count));
    row(2, "");
    if (solver.radiation) {
        // Patches are counted only when radiation is on.
        row(2, format_int("Number of patches:        %d", solver.patch_count));
        row(2, "");
    }
    // Unknowns are the nodes that are not fixed, e.g. 1000 nodes with 120 fixed shows 880.
    row(2, format_int("Number of unknowns:       %d", solver.node_count - solver.fixed_node_count));
    calmor_box_rule(W);
    group_block(solver, "Boundary conditions", BOUNDARY);
    group_block(solver, "Initial conditions", INITIAL);
    group_block(solver, "Materials", MATERIAL);
    row(2, "Results");
    // kCodes and kNames are parallel: the i-th name is shown when the i-th code is computed, so a
    // new variable needs an entry in both arrays and a matching loop bound.
    static const int kCodes[6] = {KFL_VARIABLE_TEMPERATURE, KFL_VARIABLE_HEAT_FLUX_X,
                                  KFL_VARIABLE_HEAT_FLUX_Y, KFL_VARIABLE_HEAT_FLUX_Z,
                                  KFL_VARIABLE_CONVECTIVE_HEAT_FLUX,
                                  KFL_VARIABLE_RADIATIVE_HEAT_FLUX};
    static const char *const kNames[6] = {"Temperature", "Heat flux in X direction",
                                          "Heat flux in Y direction", "Heat flux in Z direction",
                                          "Convective Heat flux", "Radiative Heat flux"};
    // Results not computed are left out, in the fixed order of the arrays.
    for (int i = 0; i < 6; i++)
        if (kfl_results_is_computed(solver.results, kCodes[i]))
            row(4, kNames[i]);
    calmor_box_rule(W);
}
