/*
 * kfl_surface_shapes.h -- closed triangulated test shapes (cylinder, sphere, torus), each
 * with every face turned outward, and the measures the surface tests compare: enclosed
 * volume and whether every edge joins exactly two faces that run it in opposite
 * directions.  Header-only; meshes hold nodes and faces only (no groups).  Only for
 * tests.
 */
#ifndef KLS_TEST_KFL_SURFACE_SHAPES_H
#define KLS_TEST_KFL_SURFACE_SHAPES_H

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "kfl_mesh.h"
#include "kfl_mesh_builders.h"

static const double kShapePi = 3.14159265358979323846;

/* Appends the two triangles of the quad p, q, t, s (counter-clockwise seen from outside). */
inline void shape_quad(std::vector<int> &faces, int p, int q, int t, int s)
{
    faces.insert(faces.end(), {p, q, t, p, t, s});
}

/* A cylinder of radius r and height h about the z axis, n nodes around, m bands along
 * the axis, each cap a fan around its centre node. */
inline KFL_Mesh shape_cylinder(double r, double h, int n, int m)
{
    std::vector<double> xyz;
    for (int j = 0; j <= m; j++)
        for (int i = 0; i < n; i++) {
            const double a = 2.0 * kShapePi * i / n;
            xyz.insert(xyz.end(), {r * std::cos(a), r * std::sin(a), h * j / m});
        }
    const int bottom = (m + 1) * n, top = bottom + 1;
    xyz.insert(xyz.end(), {0.0, 0.0, 0.0, 0.0, 0.0, h});
    std::vector<int> faces;
    for (int j = 0; j < m; j++)
        for (int i = 0; i < n; i++) {
            const int p = j * n + i, q = j * n + (i + 1) % n;
            shape_quad(faces, p, q, q + n, p + n);
        }
    for (int i = 0; i < n; i++) {
        faces.insert(faces.end(), {bottom, (i + 1) % n, i});
        faces.insert(faces.end(), {top, m * n + i, m * n + (i + 1) % n});
    }
    return mesh_of(xyz, faces);
}

/* A sphere of radius r about the origin: n nodes around each of m - 1 rings of latitude
 * and a node at each pole.  jitter moves every node radially by up to that fraction of
 * r (MeshRandom with seed), which leaves no two edges of equal length. */
inline KFL_Mesh shape_sphere(double r, int n, int m, double jitter = 0.0,
                             unsigned long long seed = 1)
{
    MeshRandom random{seed};
    std::vector<double> xyz;
    auto node = [&](double x, double y, double z) {
        const double s = 1.0 + jitter * (2.0 * random.next() - 1.0);
        xyz.insert(xyz.end(), {r * s * x, r * s * y, r * s * z});
    };
    for (int j = 1; j < m; j++)
        for (int i = 0; i < n; i++) {
            const double t = kShapePi * j / m, a = 2.0 * kShapePi * i / n;
            node(std::sin(t) * std::cos(a), std::sin(t) * std::sin(a), std::cos(t));
        }
    const int north = (m - 1) * n, south = north + 1;
    node(0.0, 0.0, 1.0);
    node(0.0, 0.0, -1.0);
    std::vector<int> faces;
    for (int j = 0; j + 1 < m - 1; j++)
        for (int i = 0; i < n; i++) {
            const int p = j * n + i, q = j * n + (i + 1) % n;
            shape_quad(faces, p, p + n, q + n, q);
        }
    for (int i = 0; i < n; i++) {
        faces.insert(faces.end(), {north, i, (i + 1) % n});
        const int last = (m - 2) * n;
        faces.insert(faces.end(), {south, last + (i + 1) % n, last + i});
    }
    return mesh_of(xyz, faces);
}

/* A torus about the z axis: tube radius b around a circle of radius a, n nodes around
 * the axis, m around the tube. */
inline KFL_Mesh shape_torus(double a, double b, int n, int m)
{
    std::vector<double> xyz;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
            const double u = 2.0 * kShapePi * i / n, v = 2.0 * kShapePi * j / m;
            const double w = a + b * std::cos(v);
            xyz.insert(xyz.end(), {w * std::cos(u), w * std::sin(u), b * std::sin(v)});
        }
    std::vector<int> faces;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
            const int p = i * m + j, q = ((i + 1) % n) * m + j;
            const int s = i * m + (j + 1) % m, t = ((i + 1) % n) * m + (j + 1) % m;
            shape_quad(faces, p, q, t, s);
        }
    return mesh_of(xyz, faces);
}

/* The volume the faces enclose, positive when they face outward. */
inline double shape_volume(const KFL_Mesh &mesh)
{
    double v = 0.0;
    for (int f = 0; f < mesh.faces_all.rows; f++) {
        double p[3][3];
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 3; k++)
                p[c][k] = mesh.nodes(mesh.faces_all(f, c), k);
        v += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
             p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
             p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
    return v / 6.0;
}

/* True when the faces form closed, consistently oriented surfaces: every directed edge
 * occurs once and its reverse once, and no face repeats a node. */
inline bool shape_closed_oriented(const KFL_Mesh &mesh)
{
    std::map<std::pair<int, int>, int> directed;
    for (int f = 0; f < mesh.faces_all.rows; f++)
        for (int c = 0; c < 3; c++) {
            const int p = mesh.faces_all(f, c), q = mesh.faces_all(f, (c + 1) % 3);
            if (p == q)
                return false;
            directed[std::make_pair(p, q)]++;
        }
    for (const auto &e : directed)
        if (e.second != 1 || directed.count(std::make_pair(e.first.second, e.first.first)) == 0)
            return false;
    return !directed.empty();
}

#endif
