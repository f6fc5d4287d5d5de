/*
 * kfl_gts_round_trip.cpp -- test helper program: reads a mesh file, sends its faces
 * through a GTS surface and writes the result, so a test can run it in two processes and
 * compare the files byte for byte.  Before the work it keeps a number of small blocks
 * allocated, which moves every later allocation, and with it the order of GTS's
 * pointer-keyed tables, from one run to the next.
 *
 *   kfl_gts_round_trip cleanup|refine|coarsen|coarsen_volume LIMIT IN.kmsh OUT.kmsh BLOCKS
 *
 * Exits 0 when the output was written, 1 on bad arguments or a file that fails.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <glib.h>

#include "kfl_gts_surface.h"
#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s OPERATION LIMIT IN OUT BLOCKS\n", argv[0]);
        return 1;
    }
    const std::string operation = argv[1];
    const double limit = std::strtod(argv[2], nullptr);
    const long blocks = std::strtol(argv[5], nullptr, 10);
    if (blocks < 0 || blocks > 1000000) {
        std::fprintf(stderr, "BLOCKS must lie in 0 .. 1000000\n");
        return 1;
    }
    std::vector<gpointer> spacer;
    for (long b = 0; b < blocks; b++)
        spacer.push_back(g_malloc(16 + 8 * (b % 16)));

    KFL_Mesh mesh;
    if (kfl_mesh_read(mesh, argv[3]) != 0) {
        std::fprintf(stderr, "%s: cannot read the mesh\n", argv[3]);
        return 1;
    }
    if (operation == "cleanup") {
        GtsSurface *surface = NULL;
        kfl_mesh_to_gts_surface(mesh, surface);
        kfl_gts_surface_to_mesh(surface, mesh);
        gts_object_destroy(GTS_OBJECT(surface));
    } else if (operation == "refine") {
        kfl_mesh_faces_refine(mesh, limit);
    } else if (operation == "coarsen") {
        kfl_mesh_faces_coarsen(mesh, limit);
    } else if (operation == "coarsen_volume") {
        kfl_mesh_faces_coarsen_volume(mesh, limit);
    } else {
        std::fprintf(stderr, "unknown operation %s\n", operation.c_str());
        return 1;
    }
    for (gpointer p : spacer)
        g_free(p);
    if (kfl_mesh_write(mesh, argv[4]) != 0) {
        std::fprintf(stderr, "%s: cannot write the mesh\n", argv[4]);
        return 1;
    }
    return 0;
}
