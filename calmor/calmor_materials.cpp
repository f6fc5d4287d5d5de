/*
 * calmor_materials.cpp -- per-group material property look-ups: the value of the last
 * property whose name equals the wanted one exactly, 0 when there is none.  Callers
 * call them once per group.  And the heat-storage check of a transient run and the
 * warning for property names no look-up reads.
 */
#include <cmath>
#include <string>
#include <vector>

#include "calmor_group_kind.h"
#include "calmor_materials.h"
#include "calmor_messages.h"
#include "kfl_material.h"
#include "kfl_problem.h"
#include "kfl_solver.h"
#include "kfl_string.h"

namespace {

// Opens the group's material, scans every property and keeps the value of the last one whose name
// matches, so a file listing Density 7800 and then Density 7850 reads 7850; a material without the
// property reads 0.
double property(const KFL_Solver &solver, GroupKind kind, int group, const char *name)
{
    KFL_Material material = calmor_group_material(solver.problem, kind, group);
    double result = 0.0;
    const int count = kfl_material_get_count(material);
    for (int i = 0; i < count; i++) {
        /* No early exit: the last property of that name decides. */
        if (kfl_material_get_property_name(material, i) == name)
            result = kfl_material_get_value(material, i);
    }
    // Each look-up destroys the material it opened, so a call per group leaves no material open.
    kfl_material_destroy(material);
    return result;
}

// The names as the look-ups compare them, with blanks; the unread-property warning writes them
// with "_" instead.
const char HEAT_CAPACITY[] = "Heat Capacity";
const char DENSITY[] = "Density";
const char CONDUCTIVITY[] = "Thermal Conductivity";
const char EMISSIVITY[] = "Emissivity";

/* True when group g of the kind has members and, but for a body group, a section above
 * 0: a shell, bar or lump that holds heat, not a surface, edge or point that only
 * carries conditions. */
bool stores_heat(const CalmorGroupTables &kind, int g)
{
    // Column 1 of a group row is its member count, so an empty group stores no heat whatever its
    // section.
    if ((*kind.groups)(g, 1) <= 0)
        return false;
    // Only a kind without a sections vector takes this path, and then a group with members always
    // counts as storing heat.
    if (kind.sections == nullptr)
        return true;
    // A group beyond the end of the sections vector reads as section 0: with 3 sections, group 4
    // stores no heat.
    return g < kind.sections->count && (*kind.sections)[g] > 0.0;
}

} // namespace

KFL_Material calmor_group_material(const KFL_Problem &problem, GroupKind kind, int g)
{
    // A body group, and any value outside the enum, leaves the switch and takes the body material.
    switch (kind) {
    case POINT_GROUP: return kfl_problem_get_point_material(problem, g);
    case LINE_GROUP: return kfl_problem_get_line_material(problem, g);
    case FACE_GROUP: return kfl_problem_get_face_material(problem, g);
    case BODY_GROUP: break;
    }
    return kfl_problem_get_body_material(problem, g);
}

// Each exported look-up is a one-line call to property with its kind and name fixed, so all of
// them share the last-match and 0-when-absent rules.
#define CALMOR_MATERIAL_LOOKUP(function, kind, name)                                        \
    double function(const KFL_Solver &solver, int group)                                    \
    {                                                                                       \
        return property(solver, kind, group, name);                                         \
    }

CALMOR_MATERIAL_LOOKUP(kfl_solver_body_heat_capacity, BODY_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_heat_capacity, FACE_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_line_heat_capacity, LINE_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_point_heat_capacity, POINT_GROUP, HEAT_CAPACITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_emissivity, FACE_GROUP, EMISSIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_body_density, BODY_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_density, FACE_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_line_density, LINE_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_point_density, POINT_GROUP, DENSITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_body_conductivity, BODY_GROUP, CONDUCTIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_face_conductivity, FACE_GROUP, CONDUCTIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_line_conductivity, LINE_GROUP, CONDUCTIVITY)
CALMOR_MATERIAL_LOOKUP(kfl_solver_point_conductivity, POINT_GROUP, CONDUCTIVITY)

bool calmor_check_heat_storage(const KFL_Solver &solver)
{
    // A steady run stores no heat, so it passes without any material being opened.
    if (!kfl_solver_is_transient(solver))
        return true;
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(solver.mesh, kinds);
    // Kinds run in enum order from points to bodies and groups by row, so the error names the
    // first failing group in that order.
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        for (int g = 0; g < kinds[k].groups->rows; g++) {
            if (!stores_heat(kinds[k], g))
                continue;
            const double rho = property(solver, GroupKind(k), g, DENSITY);
            const double c = property(solver, GroupKind(k), g, HEAT_CAPACITY);
            // One product catches a missing factor and an overflow alike: 7800 x 0 gives 0, 1e200
            // x 1e200 gives infinity, and a NaN fails the > 0 test.
            const double capacity = rho * c;
            if (capacity > 0.0 && std::isfinite(capacity))
                continue;
            const std::string material =
                kfl_material_get_name(calmor_group_material(solver.problem, GroupKind(k), g));
            calmor_error("the problem file \"%s\" is not valid: the material \"%s\" of %s group "
                         "\"%s\" has the Density x Heat Capacity %g x %g = %g; allowed in a "
                         "transient run: above 0 and finite\n",
                         kfl_problem_get_file_name(solver.problem).c_str(), material.c_str(),
                         CALMOR_GROUP_KIND_NAMES[k], calmor_group_name(*kinds[k].names, g).c_str(),
                         rho, c, capacity);
            // Stops at the first failing group, so the run logs one error line.
            return false;
        }
    }
    return true;
}

// Scans every group, empty or not, since a misspelt name is worth a warning wherever it appears.
void calmor_warn_unread_properties(const KFL_Solver &solver)
{
    // The four names that property is ever called with; any other name is never read by a look-up.
    static const char *const kRead[] = {CONDUCTIVITY, DENSITY, HEAT_CAPACITY, EMISSIVITY};
    CalmorGroupTables kinds[CALMOR_GROUP_KINDS];
    calmor_group_tables(solver.mesh, kinds);
    for (int k = POINT_GROUP; k <= BODY_GROUP; k++) {
        for (int g = 0; g < kinds[k].groups->rows; g++) {
            KFL_Material material = calmor_group_material(solver.problem, GroupKind(k), g);
            std::vector<std::string> unread;
            const int count = kfl_material_get_count(material);
            for (int i = 0; i < count; i++) {
                const std::string name = kfl_material_get_property_name(material, i);
                bool read = false;
                for (const char *known : kRead)
                    read = read || name == known;
                /* As the file writes it: blanks as "_". */
                if (!read)
                    unread.push_back("\"" + kfl_string_replace_char(' ', '_', name) + "\"");
            }
            // The name is taken before destroying the material, which the warning below no longer
            // has.
            const std::string material_name = kfl_material_get_name(material);
            kfl_material_destroy(material);
            if (unread.empty())
                continue;
            // Joins with ", " and puts " and " before the last, so three names give "a", "b" and
            // "c", and one name stands alone.
            std::string words = unread[0];
            for (size_t i = 1; i < unread.size(); i++)
                words += (i + 1 < unread.size() ? ", " : " and ") + unread[i];
            calmor_warning("the material \"" + material_name + "\" of " +
                           CALMOR_GROUP_KIND_NAMES[k] + " group \"" +
                           calmor_group_name(*kinds[k].names, g) + "\" lists " + words +
                           ", which calmor does not read; it reads Thermal_Conductivity, "
                           "Density, Heat_Capacity and Emissivity\n");
        }
    }
}
