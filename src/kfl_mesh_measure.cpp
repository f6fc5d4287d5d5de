/*
 * kfl_mesh_measure.cpp -- the element measures.  Every table is read by value, so an
 * empty table reads 0.  The group sums read the member count afresh on every pass of
 * the walk.  Result vectors are made by kgl_translation_vector, the library's (x, y, z).
 */
#include "kfl_mesh_measure.h"

#include <cmath>

#include "kfl_mesh.h"
#include "kgl_facet.h"
#include "kgl_inverse.h"
#include "kgl_matrix.h"
#include "kgl_transform.h"

/* Coordinate a of vertex k of the element in row e of the element matrix. */
static double vertex(const KFL_Mesh &mesh, const KGL_IntegerMatrix &elements, int e, int k, int a)
{
    return mesh.nodes(elements(e, k), a);
}

/* Distance of vertices k and l of element e. */
static double edge_length(const KFL_Mesh &mesh, const KGL_IntegerMatrix &elements, int e, int k,
                          int l)
{
    const double dx = vertex(mesh, elements, e, k, 0) - vertex(mesh, elements, e, l, 0);
    const double dy = vertex(mesh, elements, e, k, 1) - vertex(mesh, elements, e, l, 1);
    const double dz = vertex(mesh, elements, e, k, 2) - vertex(mesh, elements, e, l, 2);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

KGL_Vector kfl_mesh_line_center(const KFL_Mesh &mesh, int e)
{
    const KGL_IntegerMatrix &lines = mesh.lines_all;
    double c[3];
    for (int a = 0; a < 3; a++)
        c[a] = (vertex(mesh, lines, e, 0, a) + vertex(mesh, lines, e, 1, a)) * 0.5;
    return kgl_translation_vector(c[0], c[1], c[2]);
}

double kfl_mesh_line_length(const KFL_Mesh &mesh, int e)
{
    return edge_length(mesh, mesh.lines_all, e, 0, 1);
}

/* Sum of measure(member) over the members of row g of the group matrix. */
static double group_sum(const KFL_Mesh &mesh, const KGL_IntegerMatrix &groups, int g,
                        double (*measure)(const KFL_Mesh &, int))
{
    double sum = 0.0;
    for (int k = 0; k < groups(g, 1); k++)
        sum = measure(mesh, groups(g, k + 2)) + sum;
    return sum;
}

/* Sum of measure(id) over every row of the element matrix. */
static double kind_sum(const KFL_Mesh &mesh, const KGL_IntegerMatrix &elements,
                       double (*measure)(const KFL_Mesh &, int))
{
    double sum = 0.0;
    for (int id = 0; id < elements.rows; id++)
        sum = measure(mesh, id) + sum;
    return sum;
}

double kfl_mesh_line_group_length(const KFL_Mesh &mesh, int g)
{
    return group_sum(mesh, mesh.line_groups, g, kfl_mesh_line_length);
}

double kfl_mesh_lines_length(const KFL_Mesh &mesh)
{
    return kind_sum(mesh, mesh.lines_all, kfl_mesh_line_length);
}

KGL_Vector kfl_mesh_face_center(const KFL_Mesh &mesh, int f)
{
    const KGL_IntegerMatrix &faces = mesh.faces_all;
    double c[3];
    for (int a = 0; a < 3; a++)
        c[a] = (vertex(mesh, faces, f, 0, a) + vertex(mesh, faces, f, 1, a) +
                vertex(mesh, faces, f, 2, a)) / 3.0;
    return kgl_translation_vector(c[0], c[1], c[2]);
}

double kfl_mesh_face_area(const KFL_Mesh &mesh, int f)
{
    const double a = edge_length(mesh, mesh.faces_all, f, 0, 2);
    const double b = edge_length(mesh, mesh.faces_all, f, 0, 1);
    const double c = edge_length(mesh, mesh.faces_all, f, 1, 2);
    const double s = (a + (b + c)) * 0.5;
    double radicand = (s - a) * ((s - c) * (s * (s - b)));
    /* Collinear vertices give 0 or, by rounding, slightly less. */
    if (radicand < 0.0)
        radicand = 0.0;
    return std::sqrt(radicand);
}

double kfl_mesh_face_group_area(const KFL_Mesh &mesh, int g)
{
    return group_sum(mesh, mesh.face_groups, g, kfl_mesh_face_area);
}

double kfl_mesh_faces_area(const KFL_Mesh &mesh)
{
    return kind_sum(mesh, mesh.faces_all, kfl_mesh_face_area);
}

KGL_Vector kfl_mesh_face_normal(const KFL_Mesh &mesh, int f)
{
    KGL_Facet facet;
    for (int k = 0; k < 3; k++) {
        KGL_Point p;
        p.x = vertex(mesh, mesh.faces_all, f, k, 0);
        p.y = vertex(mesh, mesh.faces_all, f, k, 1);
        p.z = vertex(mesh, mesh.faces_all, f, k, 2);
        kgl_facet_append_point(facet, p);
    }
    const KGL_Point n = kgl_facet_compute_normal(facet);
    return kgl_translation_vector(n.x, n.y, n.z);
}

KGL_Vector kfl_mesh_get_face_normal(const KFL_Mesh &mesh, int f)
{
    return kfl_mesh_face_normal(mesh, f);
}

KGL_Vector kfl_mesh_face_group_normal(const KFL_Mesh &mesh, int g)
{
    const KGL_IntegerMatrix &groups = mesh.face_groups;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < groups(g, 1); k++) {
        const KGL_Vector n = kfl_mesh_face_normal(mesh, groups(g, k + 2));
        for (int a = 0; a < 3; a++)
            sum[a] = sum[a] + n[a];
    }
    const double c = groups(g, 1);
    return kgl_translation_vector(sum[0] / c, sum[1] / c, sum[2] / c);
}

KGL_Vector kfl_mesh_body_center(const KFL_Mesh &mesh, int b)
{
    const KGL_IntegerMatrix &bodies = mesh.bodies_all;
    double c[3];
    for (int a = 0; a < 3; a++)
        c[a] = (vertex(mesh, bodies, b, 0, a) + vertex(mesh, bodies, b, 1, a) +
                vertex(mesh, bodies, b, 2, a) + vertex(mesh, bodies, b, 3, a)) * 0.25;
    return kgl_translation_vector(c[0], c[1], c[2]);
}

double kfl_mesh_body_volume(const KFL_Mesh &mesh, int b)
{
    KGL_Matrix m(4, 4);
    for (int k = 0; k < 4; k++) {
        m(k, 0) = 1.0;
        for (int a = 0; a < 3; a++)
            m(k, a + 1) = vertex(mesh, mesh.bodies_all, b, k, a);
    }
    return kgl_matrix_determinant(m) / 6.0;
}

/* A generated mesh does not promise one orientation of its tetrahedra, so sums over
 * bodies add sizes, not signed volumes. */
static double body_size(const KFL_Mesh &mesh, int b)
{
    return std::fabs(kfl_mesh_body_volume(mesh, b));
}

double kfl_mesh_body_group_volume(const KFL_Mesh &mesh, int g)
{
    return group_sum(mesh, mesh.body_groups, g, body_size);
}

double kfl_mesh_bodies_volume(const KFL_Mesh &mesh)
{
    return kind_sum(mesh, mesh.bodies_all, body_size);
}
