/*
 * kfl_mesh_invariants.h -- the record check that the mesh edit tests run after every
 * example: node ids of every element are node rows, group members are element rows,
 * every group row has room for its count, names and values have one entry per group, and
 * while the face neighbours count as computed, faces_neighbors has a row per face with
 * entries in -1 .. nf - 1, listed back by the neighbour unless the caller says that the
 * example leaves links one-sided.  Reports through GoogleTest; header-only.
 */
#ifndef KLS_TEST_KFL_MESH_INVARIANTS_H
#define KLS_TEST_KFL_MESH_INVARIANTS_H

#include <gtest/gtest.h>

#include "kfl_mesh.h"

/* Whether expect_mesh_sound checks that neighbours list each other. */
enum MeshLinks { kLinksReciprocal, kLinksOneSided };

inline void expect_ids_below(const KGL_IntegerMatrix &table, int limit, const char *what)
{
    for (int r = 0; r < table.rows; r++)
        for (int c = 0; c < table.cols; c++)
            if (table(r, c) < 0 || table(r, c) >= limit) {
                ADD_FAILURE() << what << " row " << r << " column " << c << " holds "
                              << table(r, c) << ", not below " << limit;
                return;
            }
}

inline void expect_groups_sound(const KGL_IntegerMatrix &groups, int elements, int names,
                                int values, const char *what)
{
    EXPECT_EQ(names, groups.rows) << what << ": one name per group";
    if (values >= 0) {
        EXPECT_EQ(values, groups.rows) << what << ": one value per group";
    }
    if (groups.rows == 0)
        return;
    ASSERT_GE(groups.cols, 2) << what;
    for (int r = 0; r < groups.rows; r++) {
        const int count = groups(r, 1);
        if (count < 0 || count > groups.cols - 2) {
            ADD_FAILURE() << what << " row " << r << " count " << count << " in width "
                          << groups.cols;
            return;
        }
        for (int i = 0; i < count; i++)
            if (groups(r, i + 2) < 0 || groups(r, i + 2) >= elements) {
                ADD_FAILURE() << what << " row " << r << " member " << groups(r, i + 2)
                              << " of " << elements << " elements";
                return;
            }
    }
}

inline void expect_neighbors_sound(const KFL_Mesh &m, MeshLinks links)
{
    const int nf = m.faces_all.rows;
    ASSERT_EQ(nf, m.faces_neighbors.rows) << "one neighbour row per face";
    if (nf == 0)
        return;
    ASSERT_EQ(3, m.faces_neighbors.cols);
    for (int f = 0; f < nf; f++)
        for (int k = 0; k < 3; k++) {
            const int n = m.faces_neighbors(f, k);
            if (n < -1 || n >= nf) {
                ADD_FAILURE() << "face " << f << " lists neighbour " << n;
                return;
            }
            if (n == -1 || links == kLinksOneSided)
                continue;
            if (m.faces_neighbors(n, 0) != f && m.faces_neighbors(n, 1) != f &&
                m.faces_neighbors(n, 2) != f) {
                ADD_FAILURE() << "face " << f << " lists " << n << ", which does not list it";
                return;
            }
        }
}

/* Checks the record as told in the file comment. */
inline void expect_mesh_sound(const KFL_Mesh &m, MeshLinks links = kLinksReciprocal)
{
    const int n = m.nodes.rows;
    if (n > 0) {
        EXPECT_EQ(3, m.nodes.cols);
    }
    expect_ids_below(m.bodies_all, n, "bodies_all");
    expect_ids_below(m.faces_all, n, "faces_all");
    expect_ids_below(m.lines_all, n, "lines_all");
    expect_ids_below(m.points_all, n, "points_all");
    expect_groups_sound(m.body_groups, m.bodies_all.rows, m.bodies_names.count, -1,
                        "body_groups");
    expect_groups_sound(m.face_groups, m.faces_all.rows, m.faces_names.count,
                        m.faces_thickness.count, "face_groups");
    expect_groups_sound(m.line_groups, m.lines_all.rows, m.lines_names.count,
                        m.lines_carea.count, "line_groups");
    expect_groups_sound(m.point_groups, m.points_all.rows, m.points_names.count,
                        m.points_volume.count, "point_groups");
    if (m.faces_neighbors_computed)
        expect_neighbors_sound(m, links);
}

#endif
