/*
 * kfl_mesh_builders.h -- small builders shared by the mesh tests: a mesh from coordinate
 * and face lists (also written to a mesh file with face groups), deterministic pseudo-random numbers for generated meshes, and the
 * console text of a shoe-box build without progress lines.  Header-only; every builder
 * returns a value the caller owns.  Only for tests: checks that belong to one module stay
 * in that module's test.
 */
#ifndef KLS_TEST_KFL_MESH_BUILDERS_H
#define KLS_TEST_KFL_MESH_BUILDERS_H

#include <algorithm>
#include <string>
#include <vector>

#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"

/* Deterministic pseudo-random numbers (a 64-bit linear congruential sequence), the same
 * on every platform. */
struct MeshRandom {
    unsigned long long state;
    /* A number in [0, 1). */
    double next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double)(state >> 11) / 9007199254740992.0;
    }
    /* An integer from 0 to n - 1. */
    int below(int n) { return (int)(next() * n); }
};

/* A mesh of the nodes x, y, z, ... and the triangles of faces (three node ids each, none
 * when left out); everything else as constructed. */
inline KFL_Mesh mesh_of(const std::vector<double> &xyz, const std::vector<int> &faces = {})
{
    KFL_Mesh m;
    kgl_matrix_resize(m.nodes, (int)xyz.size() / 3, 3);
    for (size_t k = 0; k < xyz.size(); k++)
        m.nodes((int)k / 3, (int)k % 3) = xyz[k];
    kgl_integer_matrix_resize(m.faces_all, (int)faces.size() / 3, 3);
    for (size_t k = 0; k < faces.size(); k++)
        m.faces_all((int)k / 3, (int)k % 3) = faces[k];
    return m;
}

/* The mesh of mesh_of(xyz, faces) with one face group per entry of groups (its member
 * faces, named "group1", "group2", ...), written to path.  True when the file was
 * written. */
inline bool write_mesh_file(const std::string &path, const std::vector<double> &xyz,
                            const std::vector<int> &faces,
                            const std::vector<std::vector<int>> &groups = {})
{
    KFL_Mesh m = mesh_of(xyz, faces);
    int width = 2;
    for (const std::vector<int> &g : groups)
        width = std::max(width, (int)g.size() + 2);
    kgl_integer_matrix_resize(m.face_groups, (int)groups.size(), width);
    kgl_stringvector_resize(m.faces_names, (int)groups.size());
    kgl_vector_resize(m.faces_thickness, (int)groups.size());
    for (size_t g = 0; g < groups.size(); g++) {
        m.face_groups((int)g, 0) = (int)g + 1;
        m.face_groups((int)g, 1) = (int)groups[g].size();
        for (int c = 2; c < width; c++)
            m.face_groups((int)g, c) = c - 2 < (int)groups[g].size() ? groups[g][c - 2] : -1;
        m.faces_names[(int)g] = "group" + std::to_string(g + 1);
    }
    return kfl_mesh_write(m, path) == 0;
}

/* Appends to faces the 12 n^2 triangles of the surface of a cube of n x n x n cells, two
 * per cell square, (p0, p1, p2) and (p0, p2, p3) around it; at(i, j, k) gives the node id
 * of lattice point (i, j, k), 0 <= i, j, k <= n, and is asked only for surface points. */
template <class NodeAt>
void append_cube_surface_faces(int n, NodeAt &&at, std::vector<int> &faces)
{
    for (int axis = 0; axis < 3; axis++)
        for (int side = 0; side <= n; side += n)
            for (int u = 0; u < n; u++)
                for (int v = 0; v < n; v++) {
                    int p[4];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int c = 0; c < 4; c++) {
                        int ijk[3];
                        ijk[axis] = side;
                        ijk[(axis + 1) % 3] = u + du[c];
                        ijk[(axis + 2) % 3] = v + dv[c];
                        p[c] = at(ijk[0], ijk[1], ijk[2]);
                    }
                    faces.insert(faces.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
                }
}

/* An nx x ny grid of unit cells in the plane z = 0, two triangles per cell, (p, q, t) and
 * (p, t, s) for the cell's corners p (lower left), q (lower right), s (upper left) and t,
 * all counter-clockwise seen from +z.  noise moves every coordinate by up to that much;
 * fold moves x, y and z of the inner nodes by up to that much (folding cells over each
 * other).  Neighbours are not computed. */
inline KFL_Mesh grid_mesh(int nx, int ny, double noise = 0.0, double fold = 0.0,
                          unsigned long long seed = 1)
{
    MeshRandom r{seed};
    std::vector<double> xyz;
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++) {
            const bool inner = i > 0 && i < nx && j > 0 && j < ny;
            const double f = inner ? fold : 0.0;
            xyz.push_back(i + noise * (2 * r.next() - 1) + f * (2 * r.next() - 1));
            xyz.push_back(j + noise * (2 * r.next() - 1) + f * (2 * r.next() - 1));
            xyz.push_back(noise * (2 * r.next() - 1) + f * (2 * r.next() - 1));
        }
    std::vector<int> faces;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            const int p = j * (nx + 1) + i, q = p + 1, s = p + nx + 1, t = s + 1;
            faces.insert(faces.end(), {p, q, t, p, t, s});
        }
    return mesh_of(xyz, faces);
}

/* What a shoe-box build of node boxes (faces false) or face boxes prints up to the
 * filling step, inclusive. */
inline std::string shoebox_transcript_head(bool faces)
{
    return std::string("\nSHOE-BOX GENERATION\n") +
           (faces ? " 1. Finding centers of triangles\n"
                    " 2. Sorting centers of triangles\n"
                  : " 1. Creating temporary arrays\n"
                    " 2. Sorting temporary arrays\n") +
           " 3. Generating temporary shoe-box boundaries\n"
           "  - Deleting unwanted boundaries\n"
           " 5. Generating final shoe-box boundaries\n"
           " 6. Finding empty shoe-boxes\n"
           " 7. Deleting empty shoe-boxes\n"
           " 8. Filling shoe-boxes\n";
}

/* The last line of a shoe-box build. */
static const char kShoeBoxDone[] = "SHOE-BOX GENERATION IS DONE\n";

/* What a shoe-box build of fewer than ten boxes prints. */
inline std::string shoebox_transcript(bool faces)
{
    return shoebox_transcript_head(faces) + kShoeBoxDone;
}

/* A group matrix of the given width: each row lists the group id, then its members; the
 * count is filled in and every further cell holds filler. */
inline KGL_IntegerMatrix group_matrix(int width, const std::vector<std::vector<int>> &rows,
                                      int filler = -1)
{
    KGL_IntegerMatrix g;
    kgl_integer_matrix_resize(g, (int)rows.size(), width);
    for (int r = 0; r < g.rows; r++) {
        for (int c = 0; c < width; c++)
            g(r, c) = filler;
        g(r, 0) = rows[(size_t)r][0];
        g(r, 1) = (int)rows[(size_t)r].size() - 1;
        for (size_t i = 1; i < rows[(size_t)r].size(); i++)
            g(r, (int)i + 1) = rows[(size_t)r][i];
    }
    return g;
}

/* The rows of an integer matrix, for comparisons that print well. */
inline std::vector<std::vector<int>> rows_of(const KGL_IntegerMatrix &m)
{
    std::vector<std::vector<int>> rows((size_t)m.rows);
    for (int r = 0; r < m.rows; r++)
        for (int c = 0; c < m.cols; c++)
            rows[(size_t)r].push_back(m(r, c));
    return rows;
}

/* The strings of a string vector. */
inline std::vector<std::string> strings_of(const KGL_StringVector &v)
{
    return std::vector<std::string>(v.elements, v.elements + v.count);
}

/* A string vector of the given strings. */
inline KGL_StringVector string_vector(const std::vector<std::string> &s)
{
    KGL_StringVector v;
    kgl_stringvector_resize(v, (int)s.size());
    for (size_t i = 0; i < s.size(); i++)
        v[(int)i] = s[i];
    return v;
}

/* The numbers of a vector of doubles or integers. */
template <typename T>
inline std::vector<T> values_of(const KGL_NumericVector<T> &v)
{
    return std::vector<T>(v.elements, v.elements + v.count);
}

/* A vector of the given numbers. */
template <typename T>
inline KGL_NumericVector<T> numeric_vector(const std::vector<T> &x)
{
    KGL_NumericVector<T> v((int)x.size());
    for (size_t i = 0; i < x.size(); i++)
        v[(int)i] = x[i];
    return v;
}

#endif
