/*
 * bench_mesh.cpp -- speed of the mesh file reader, the face-neighbour search and the
 * node merge on closed surface meshes of about 10^4, 10^5 and 10^6 faces: the surface
 * of a cube in n x n cells per side, either projected onto a sphere (every coordinate
 * distinct, many shoe-boxes) or left flat-sided (few distinct values, one huge box).
 * The "per_face" counter is the time per face; near-linear work keeps it flat across
 * the sizes.  The neighbour search also runs on a disc of 4,000 to 64,000 triangles in
 * one fan around its center node.  The console output of the operations is sent to /dev/null while they run.
 * Run by hand.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_mesh_merge.h"
#include "kfl_mesh_neighbors.h"

namespace {

/* The cube surface of side cells per edge, 12 side^2 triangles sharing their nodes;
 * sphere moves every node onto the unit sphere around the cube's center. */
KFL_Mesh cube_surface(int side, bool sphere)
{
    const int n = side + 1;
    std::vector<int> id((size_t)n * n * n, -1);
    std::vector<double> xyz;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            for (int k = 0; k < n; k++) {
                if (i != 0 && i != side && j != 0 && j != side && k != 0 && k != side)
                    continue;
                id[((size_t)i * n + j) * n + k] = (int)(xyz.size() / 3);
                double p[3] = {i - 0.5 * side, j - 0.5 * side, k - 0.5 * side};
                const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                for (int a = 0; a < 3; a++)
                    xyz.push_back(sphere ? p[a] / r : p[a] / side);
            }
    KFL_Mesh m;
    kgl_matrix_resize(m.nodes, (int)(xyz.size() / 3), 3);
    for (size_t k = 0; k < xyz.size(); k++)
        m.nodes((int)(k / 3), (int)(k % 3)) = xyz[k];
    kgl_integer_matrix_resize(m.faces_all, 12 * side * side, 3);
    int f = 0;
    for (int axis = 0; axis < 3; axis++)
        for (int plane = 0; plane <= side; plane += side)
            for (int u = 0; u < side; u++)
                for (int v = 0; v < side; v++) {
                    int p[4];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int c = 0; c < 4; c++) {
                        int ijk[3];
                        ijk[axis] = plane;
                        ijk[(axis + 1) % 3] = u + du[c];
                        ijk[(axis + 2) % 3] = v + dv[c];
                        p[c] = id[((size_t)ijk[0] * n + ijk[1]) * n + ijk[2]];
                    }
                    const int tri[6] = {p[0], p[1], p[2], p[0], p[2], p[3]};
                    for (int t = 0; t < 2; t++, f++)
                        for (int c = 0; c < 3; c++)
                            m.faces_all(f, c) = tri[3 * t + c];
                }
    return m;
}

/* The same faces, each with three nodes of its own: the node merge rebuilds the shared
 * nodes from this facet soup. */
KFL_Mesh facet_soup(const KFL_Mesh &mesh)
{
    KFL_Mesh soup;
    const int nf = mesh.faces_all.rows;
    kgl_matrix_resize(soup.nodes, 3 * nf, 3);
    kgl_integer_matrix_resize(soup.faces_all, nf, 3);
    for (int f = 0; f < nf; f++)
        for (int c = 0; c < 3; c++) {
            soup.faces_all(f, c) = 3 * f + c;
            for (int a = 0; a < 3; a++)
                soup.nodes(3 * f + c, a) = mesh.nodes(mesh.faces_all(f, c), a);
        }
    return soup;
}

/* Meshes built once per size and shape, kept for the whole run. */
const KFL_Mesh &cached_mesh(int side, bool sphere)
{
    static std::map<std::pair<int, bool>, KFL_Mesh> meshes;
    auto it = meshes.find({side, sphere});
    if (it == meshes.end())
        it = meshes.emplace(std::make_pair(side, sphere), cube_surface(side, sphere)).first;
    return it->second;
}

/* The files written for the reader, in a private directory removed at exit. */
struct BenchFiles {
    std::string dir;
    std::map<std::string, bool> written;
    ~BenchFiles()
    {
        for (const auto &file : written)
            std::remove(file.first.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
};

/* A mesh file with computed neighbours, written once per size and shape. */
std::string cached_file(int side, bool sphere)
{
    static BenchFiles files;
    if (files.dir.empty()) {
        char pattern[] = "/tmp/bench_mesh_XXXXXX";
        if (mkdtemp(pattern))
            files.dir = pattern;
    }
    const std::string path = files.dir + "/mesh_" + std::to_string(side) +
                             (sphere ? "_sphere" : "_flat") + ".kmsh";
    if (!files.written[path]) {
        KFL_Mesh m = cached_mesh(side, sphere);
        QuietOutput quiet;
        kfl_mesh_find_neighbors(m);
        kfl_mesh_write(m, path);
        files.written[path] = true;
    }
    return path;
}

void per_face(benchmark::State &state, int faces)
{
    state.counters["faces"] = faces;
    state.counters["per_face"] = benchmark::Counter(
        faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MeshRead(benchmark::State &state)
{
    const int side = (int)state.range(0);
    const bool sphere = state.range(1) == 0;
    const std::string path = cached_file(side, sphere);
    KFL_Mesh m;
    for (auto _ : state)
        benchmark::DoNotOptimize(kfl_mesh_read(m, path));
    per_face(state, m.faces_all.rows);
}

void BM_MeshFindNeighbors(benchmark::State &state)
{
    KFL_Mesh m = cached_mesh((int)state.range(0), state.range(1) == 0);
    {
        QuietOutput quiet;
        for (auto _ : state)
            kfl_mesh_find_neighbors(m);
    }
    per_face(state, m.faces_all.rows);
}

void BM_MeshMergeNodes(benchmark::State &state)
{
    const KFL_Mesh soup = facet_soup(cached_mesh((int)state.range(0), state.range(1) == 0));
    {
        QuietOutput quiet;
        for (auto _ : state) {
            state.PauseTiming();
            KFL_Mesh m = soup;
            state.ResumeTiming();
            kfl_mesh_merge_nodes(m, 1e-10);
        }
    }
    per_face(state, soup.faces_all.rows);
}

/* A disc of sectors triangles around one center node. */
KFL_Mesh fan_disc(int sectors)
{
    KFL_Mesh m;
    kgl_matrix_resize(m.nodes, sectors + 1, 3);
    for (int i = 0; i < sectors; i++) {
        const double t = 6.283185307179586 * i / sectors;
        m.nodes(i + 1, 0) = std::cos(t);
        m.nodes(i + 1, 1) = std::sin(t);
    }
    kgl_integer_matrix_resize(m.faces_all, sectors, 3);
    for (int i = 0; i < sectors; i++) {
        m.faces_all(i, 0) = 0;
        m.faces_all(i, 1) = 1 + i;
        m.faces_all(i, 2) = 1 + (i + 1) % sectors;
    }
    return m;
}

void BM_MeshFindNeighborsFan(benchmark::State &state)
{
    KFL_Mesh m = fan_disc((int)state.range(0));
    {
        QuietOutput quiet;
        for (auto _ : state)
            kfl_mesh_find_neighbors(m);
    }
    per_face(state, m.faces_all.rows);
}

/* Cells per cube edge: 12 side^2 faces, about 10^4, 10^5 and 10^6. */
void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"side", "flat"});
    for (int flat : {0, 1})
        for (int side : {29, 91, 289})
            b->Args({side, flat});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MeshRead)->Apply(sizes);
BENCHMARK(BM_MeshFindNeighbors)->Apply(sizes);
BENCHMARK(BM_MeshMergeNodes)->Apply(sizes);
BENCHMARK(BM_MeshFindNeighborsFan)
    ->ArgName("sectors")
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond);

} // namespace
