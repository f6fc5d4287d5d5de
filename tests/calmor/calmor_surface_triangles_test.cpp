/*
 * calmor_surface_triangles_test.cpp -- the solver's surface triangle list: facet i holds
 * the exact coordinates of face element i in node order and no normal, whatever the
 * list held before; the console shows the log line and one tick row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calmor_surface_triangles.h"
#include "capture.h"
#include "kfl_mesh_builders.h"
#include "kfl_solver.h"
#include "kgl_facet.h"
#include "kgl_list.h"

TEST(CalmorSurfaceTriangles, FacetsFollowTheFaceTable)
{
    struct Case {
        const char *name;
        std::vector<double> xyz;
        std::vector<int> faces;
        bool list_held_points; /* the list starts as a point list of two entries */
        const char *ticks;     /* the indicator's row: one tick per 10 % reached */
    };
    const Case cases[] = {
        {"no faces: empty list of facets", {0, 0, 0, 1, 2, 3}, {}, true, ""},
        {"one face, inexact decimals copied exactly",
         {0.1, 0.2, 0.3, 1e-17, -7.25, 1e9, 3.3333333333333335, 0, -0.0}, {2, 0, 1}, false, "#"},
        {"two faces sharing nodes, node order kept",
         {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3}, true, "###"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KFL_Solver solver;
        solver.mesh = mesh_of(c.xyz, c.faces);
        KGL_List list;
        if (c.list_held_points) {
            kgl_list_append_point(list, KGL_Point{1, 2, 3});
            kgl_list_append_point(list, KGL_Point{4, 5, 6});
        }
        OutputCapture cap;
        kfl_solver_surface_triangles(solver, list);
        cap.stop();
        const int n = (int)c.faces.size() / 3;
        EXPECT_EQ(kgl_list_type(list), KGL_TYPE_FACET);
        ASSERT_EQ(kgl_list_count(list), n);
        for (int i = 0; i < n; i++) {
            const KGL_Facet &f = list.facets[i];
            ASSERT_EQ(f.count, 3);
            EXPECT_FALSE(f.has_normal);
            EXPECT_EQ(f.normal.x, 0.0);
            EXPECT_EQ(f.normal.y, 0.0);
            EXPECT_EQ(f.normal.z, 0.0);
            for (int r = 0; r < 3; r++) {
                const int node = c.faces[3 * i + r];
                EXPECT_EQ(f.points[r].x, c.xyz[3 * node]);
                EXPECT_EQ(f.points[r].y, c.xyz[3 * node + 1]);
                EXPECT_EQ(f.points[r].z, c.xyz[3 * node + 2]);
            }
        }
        EXPECT_EQ(cap.out(), std::string("Converting the surface mesh\n") + c.ticks + " [done]\n");
    }
}
