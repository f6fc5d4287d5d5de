/*
 * kfl_mesh_builders.h -- small builders shared by the mesh tests: a mesh from coordinate
 * and face lists, deterministic pseudo-random numbers for generated meshes, and the
 * console text of a shoe-box build without progress lines.  Header-only; every builder
 * returns a value the caller owns.  Only for tests: checks that belong to one module stay
 * in that module's test.
 */
#ifndef KLS_TEST_KFL_MESH_BUILDERS_H
#define KLS_TEST_KFL_MESH_BUILDERS_H

#include <string>
#include <vector>

#include "kfl_mesh.h"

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

#endif
