/*
 * kfl_viewfactor_builders.h -- meshes for the view-factor tests and benchmark: flat
 * rectangular plates, each a grid of cells split into two triangles and each its own
 * face group, with normals along u x v.  Header-only; the mesh is the caller's.
 * Plates share no nodes, so neighbours never cross from one plate to another.
 */
#ifndef KLS_TEST_KFL_VIEWFACTOR_BUILDERS_H
#define KLS_TEST_KFL_VIEWFACTOR_BUILDERS_H

#include <vector>

#include "kfl_mesh.h"

/* A rectangle origin + s u + t v, 0 <= s, t <= 1, in nu x nv cells of two triangles. */
struct Plate {
    double origin[3];
    double u[3];
    double v[3];
    int nu, nv;
};

/* The mesh of the plates: plate g is face group row g with id g + 1, its faces in cell
 * order (cell (i, j) with i along u outer), two triangles per cell, both along u x v. */
inline KFL_Mesh plates_mesh(const std::vector<Plate> &plates)
{
    int nodes = 0, faces = 0, widest = 0;
    for (const Plate &p : plates) {
        nodes += (p.nu + 1) * (p.nv + 1);
        faces += 2 * p.nu * p.nv;
        widest = 2 * p.nu * p.nv > widest ? 2 * p.nu * p.nv : widest;
    }
    KFL_Mesh m;
    kgl_matrix_resize(m.nodes, nodes, 3);
    kgl_integer_matrix_resize(m.faces_all, faces, 3);
    kgl_integer_matrix_resize(m.face_groups, (int)plates.size(), widest + 2);
    kgl_vector_resize(m.faces_thickness, (int)plates.size());
    kgl_stringvector_resize(m.faces_names, (int)plates.size());
    int node = 0, face = 0;
    for (size_t g = 0; g < plates.size(); g++) {
        const Plate &p = plates[g];
        const int first = node;
        for (int i = 0; i <= p.nu; i++)
            for (int j = 0; j <= p.nv; j++, node++)
                for (int c = 0; c < 3; c++)
                    m.nodes(node, c) = p.origin[c] + p.u[c] * i / p.nu + p.v[c] * j / p.nv;
        for (int k = 0; k < widest + 2; k++)
            m.face_groups((int)g, k) = -1;
        m.face_groups((int)g, 0) = (int)g + 1;
        m.face_groups((int)g, 1) = 2 * p.nu * p.nv;
        int member = 0;
        for (int i = 0; i < p.nu; i++)
            for (int j = 0; j < p.nv; j++) {
                const int n00 = first + i * (p.nv + 1) + j, n10 = n00 + p.nv + 1;
                const int tri[2][3] = {{n00, n10, n10 + 1}, {n00, n10 + 1, n00 + 1}};
                for (int t = 0; t < 2; t++, face++) {
                    for (int c = 0; c < 3; c++)
                        m.faces_all(face, c) = tri[t][c];
                    m.face_groups((int)g, 2 + member++) = face;
                }
            }
        m.faces_names[(int)g] = "plate" + std::to_string(g);
    }
    return m;
}

/* A vector of n copies of value. */
template <typename T>
inline KGL_NumericVector<T> same(int n, T value)
{
    KGL_NumericVector<T> v(n);
    for (int k = 0; k < n; k++)
        v[k] = value;
    return v;
}

#endif
