/*
 * bench_elements.cpp -- speed of the element assembly and flux recovery of calmor on
 * structured unit boxes of n x n x n cells of six tetrahedra (about 10^4, 10^5 and
 * 4.6 x 10^5 nodes; the largest is the 2.6 million tetrahedra of the speed target), with
 * conductivity 1 and fixed temperatures on two opposite sides.  "per_element" is the
 * time per tetrahedron.  The progress output is sent to /dev/null while the operations
 * run.  Run by hand: build with -DKLS_BENCH=ON in Release.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "calmor_numbering.h"
#include "calmor_tetrahedron_elements.h"
#include "kfl_solver.h"

namespace {

/* A solver holding the box of n cells per side, numbered and allocated as the
 * initialisation leaves it, with the exact linear temperature in place. */
std::unique_ptr<KFL_Solver> box_solver(int n)
{
    std::unique_ptr<KFL_Solver> solver(new KFL_Solver);
    bench_unit_cube_case(n, solver->mesh, solver->problem);
    kfl_solver_compute_problem_size(*solver);
    kfl_solver_compute_bc_nodes(*solver);
    kfl_solver_compute_matrix_width(*solver);
    const int free_nodes = solver->node_count - solver->fixed_node_count;
    solver->matrix.set_sparse(solver->conduction_width);
    solver->matrix.resize(free_nodes, free_nodes);
    solver->rhs.resize(free_nodes);
    KGL_Vector *nodal[5] = {&solver->temperature, &solver->flux_x, &solver->flux_y,
                            &solver->flux_z, &solver->convective_flux};
    for (KGL_Vector *v : nodal) {
        v->resize(solver->node_count);
        v->zero();
    }
    for (int i = 0; i < solver->node_count; i++)
        solver->temperature[i] = solver->mesh.nodes(i, 0);
    return solver;
}

void BM_TetrahedraAssemble(benchmark::State &state)
{
    std::unique_ptr<KFL_Solver> solver = box_solver((int)state.range(0));
    for (auto _ : state) {
        solver->matrix.zero();
        solver->rhs.zero();
        QuietOutput quiet;
        kfl_tetrahedra_assemble(*solver);
    }
    state.counters["per_element"] = benchmark::Counter(
        (double)solver->body_count, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
    state.counters["nodes"] = solver->node_count;
}

void BM_TetrahedraRecoverFlux(benchmark::State &state)
{
    std::unique_ptr<KFL_Solver> solver = box_solver((int)state.range(0));
    KGL_IntegerVector counter(solver->node_count);
    for (auto _ : state) {
        counter.zero();
        QuietOutput quiet;
        kfl_tetrahedra_recover_flux(*solver, counter);
    }
    state.counters["per_element"] = benchmark::Counter(
        (double)solver->body_count, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_TetrahedraAssemble)->Arg(20)->Arg(46)->Arg(76)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TetrahedraRecoverFlux)->Arg(20)->Arg(46)->Arg(76)->Unit(benchmark::kMillisecond);
