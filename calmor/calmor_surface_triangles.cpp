/*
 * calmor_surface_triangles.cpp -- the solver's surface triangle list: the mesh's face
 * elements as value-type facets of their node coordinates, one per face in face order,
 * without normals.
 */
#include <algorithm>

#include "calmor_surface_triangles.h"
#include "kfl_log.h"
#include "kfl_progress.h"
#include "kfl_solver.h"
#include "kgl_facet.h"
#include "kgl_list.h"

void kfl_solver_surface_triangles(const KFL_Solver &solver, KGL_List &list)
{
    kfl_log_message(kfl_log_global(), 3, "Converting the surface mesh\n");
    const KGL_IntegerMatrix &faces = solver.mesh.faces_all;
    const KGL_Matrix &nodes = solver.mesh.nodes;
    const int n = faces.rows;
    kgl_list_init_size(list, KGL_TYPE_FACET, n);
    KGL_Facet facet;
    for (int r = 0; r < 3; r++)
        kgl_facet_append_point(facet, KGL_Point());
    KFL_Progress progress;
    kfl_progress_start(progress, n, 10, false, '#');
    const int corners = std::min(faces.cols, 3);
    for (int i = 0; i < n; i++) {
        kfl_progress_update(progress, i);
        for (int r = 0; r < corners; r++) {
            const int node = faces(i, r);
            facet.points[r].x = nodes(node, 0);
            facet.points[r].y = nodes(node, 1);
            facet.points[r].z = nodes(node, 2);
        }
        kgl_list_set_facet(list, i, facet);
    }
    kfl_progress_finish(progress);
    kgl_facet_destroy(facet);
}
