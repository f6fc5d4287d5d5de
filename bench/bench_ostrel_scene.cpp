/*
 * bench_ostrel_scene.cpp -- the viewer's face colours at a display-list rebuild in the
 * view-factor mode: the picked patch's row expanded once into a per-patch table against
 * one matrix look-up per face.  Model: F faces, one patch per 10 faces, the picked
 * patch seeing every patch.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"
#include "ostrel_model.h"
#include "ostrel_process.h"
#include "ostrel_scene.h"

namespace {

/* Writes and loads a strip of faces faces (10 per patch); patch 0 sees every patch. */
void load_model(int faces)
{
    // Remembers the face count last loaded (-1 means none yet), so calls with the same count skip
    // writing and reloading the files.
    static int loaded = -1;
    if (loaded == faces)
        return;
    // Set before the files are written, so a failed load is not tried again for the same count.
    loaded = faces;
    const std::string dir = make_temp_dir();
    KFL_Mesh m;
    // Two rows of nodes, node n at (n/2, n%2, 0); face f takes nodes f, f+1 and f+2, so face 0 is
    // (0,0,0), (0,1,0), (1,0,0) and neighbouring triangles share an edge.
    kgl_matrix_resize(m.nodes, faces + 2, 3);
    for (int n = 0; n < faces + 2; n++) {
        m.nodes(n, 0) = n / 2;
        m.nodes(n, 1) = n % 2;
        m.nodes(n, 2) = 0;
    }
    kgl_integer_matrix_resize(m.faces_all, faces, 3);
    for (int f = 0; f < faces; f++)
        for (int k = 0; k < 3; k++)
            m.faces_all(f, k) = f + k;
    kgl_integer_matrix_resize(m.face_groups, 1, faces + 2);
    m.face_groups(0, 0) = 1;
    m.face_groups(0, 1) = faces;
    for (int f = 0; f < faces; f++)
        m.face_groups(0, f + 2) = f;
    kgl_stringvector_resize(m.faces_names, 1);
    m.faces_names[0] = "strip";
    kgl_vector_resize(m.faces_thickness, 1);
    kfl_mesh_write(m, dir + "/strip.kmsh");

    // 10,000 faces give 1,000 patches.
    const int patches = faces / 10;
    std::string bytes;
    // The values go in as their raw native bytes: 4 for an int, 8 for a double.
    auto i32 = [&bytes](int v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
    auto f64 = [&bytes](double v) { bytes.append(reinterpret_cast<const char *>(&v), 8); };
    // Layout: the patch count; then for each patch its entry count, that many column indices and
    // that many factors; then the face count and each face's patch.
    i32(patches);
    for (int p = 0; p < patches; p++) {
        // Patch 0 lists every patch at 1/patches each (0.001 at 1,000 patches); each other patch
        // lists only patch 0, at 0.5.
        const int count = p == 0 ? patches : 1;
        i32(count);
        for (int c = 0; c < count; c++)
            i32(p == 0 ? c : 0);
        for (int c = 0; c < count; c++)
            f64(p == 0 ? 1.0 / patches : 0.5);
    }
    i32(faces);
    // Faces 0 to 9 go to patch 0, faces 10 to 19 to patch 1, and so on.
    for (int f = 0; f < faces; f++)
        i32(f / 10);
    write_file_bytes(dir + "/strip.kvfm", bytes);
    std::string fault;
    // The mesh is loaded only if the view factors loaded; a failure is printed and the benchmark
    // still runs.
    if (!ostrel_load_view_factors(dir + "/strip.kvfm", fault) ||
        !ostrel_load_mesh(dir + "/strip.kmsh", fault))
        std::fprintf(stderr, "bench_ostrel_scene: %s\n", fault.c_str());
}

void BM_ColoursExpandedRow(benchmark::State &state)
{
    const int faces = (int)state.range(0);
    load_model(faces);
    OSTREL_DisplayState display;
    display.display_mode = OSTREL_DISPLAY_VIEW_FACTORS;
    // Face 0 lies in patch 0, whose row covers every patch.
    display.picked_face = 0;
    double sum = 0.0;
    for (auto _ : state) {
        OSTREL_FaceColouring colouring;
        // Prepared inside the loop, so each iteration times the row expansion as well as the
        // per-face colour reads.
        ostrel_prepare_face_colouring(display, colouring);
        for (int f = 0; f < faces; f++) {
            double rgb[3];
            ostrel_face_colour(colouring, f, rgb);
            sum += rgb[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * faces);
}

void BM_ColoursPerFaceLookUp(benchmark::State &state)
{
    const int faces = (int)state.range(0);
    load_model(faces);
    const ostrel::KFL_ViewFactorMatrix &m = ostrel_view_factors();
    const KGL_IntegerVector &face_patch = ostrel_face_patch();
    double sum = 0.0;
    for (auto _ : state) {
        // The row and its maximum are looked up once per iteration, then each face's factor is
        // divided by that maximum.
        const int row = face_patch[0];
        const double rmax = ostrel::kfl_view_factor_matrix_row_max(m, row);
        for (int f = 0; f < faces; f++)
            sum += ostrel::kfl_view_factor_matrix_get(m, row, face_patch[f]) / rmax;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * faces);
}

} /* namespace */

// Each benchmark runs at 10,000 and 100,000 faces; each change of face count rewrites and reloads
// the model through load_model.
BENCHMARK(BM_ColoursExpandedRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColoursPerFaceLookUp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
