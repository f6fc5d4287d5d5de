/*
 * calmor_group_kind.cpp -- the mesh tables of each kind of group and the names the
 * messages give kinds and groups.
 */
#include "calmor_group_kind.h"

const char *const CALMOR_GROUP_KIND_NAMES[CALMOR_GROUP_KINDS] = {"point", "line", "face",
                                                                 "body"};

void calmor_group_tables(const KFL_Mesh &mesh, CalmorGroupTables kinds[CALMOR_GROUP_KINDS])
{
    // Each kind's entry points into the mesh itself, so the tables stay valid only while the mesh
    // lives. Body groups have no section values.
    kinds[POINT_GROUP] = {&mesh.point_groups, &mesh.points_all, &mesh.points_names,
                          &mesh.points_volume};
    kinds[LINE_GROUP] = {&mesh.line_groups, &mesh.lines_all, &mesh.lines_names,
                         &mesh.lines_carea};
    kinds[FACE_GROUP] = {&mesh.face_groups, &mesh.faces_all, &mesh.faces_names,
                         &mesh.faces_thickness};
    kinds[BODY_GROUP] = {&mesh.body_groups, &mesh.bodies_all, &mesh.bodies_names, nullptr};
}

std::string calmor_group_name(const KGL_StringVector &names, int g)
{
    // Any g outside the names, negative or too large, gets a 1-based number. For example, g = 4
    // with three names gives "#5".
    if (g >= 0 && g < names.count)
        return names[g];
    return "#" + std::to_string(g + 1);
}
