/*
 * calmor_results.cpp -- the results files of a solve: the whole .kres file for step 0,
 * the per-step file of a step in the write list otherwise.  Neither operation changes
 * the results record; what the writers print is theirs.
 */
#include "calmor_results.h"
#include "kfl_results.h"
#include "kfl_solver.h"

static bool in_write_list(const KFL_Results &results, int step)
{
    const KGL_IntegerVector list = kfl_results_get_timesteps(results);
    for (int i = 0; i < list.count; i++)
        if (list[i] == step)
            return true;
    return false;
}

bool kfl_solver_write_results(KFL_Solver &solver, int step)
{
    if (step == 0)
        return kfl_results_write(solver.results, solver.results_file) == 1;
    if (!in_write_list(solver.results, step))
        return true;
    return kfl_results_write_step(solver.results, step, solver.results_file) == 1;
}

bool kfl_solver_write_step_results(KFL_Solver &solver, int step)
{
    if (step == 0) {
        (void)kfl_results_write(solver.results, solver.results_file);
        return true;
    }
    if (!in_write_list(solver.results, step))
        return true;
    /* The step's existing file gets the current write list; an unreadable file leaves
     * the record's defaults, which are written as they are. */
    KFL_Results record;
    (void)kfl_results_read_step(record, step, solver.results_file);
    const KGL_IntegerVector list = kfl_results_get_timesteps(solver.results);
    kfl_results_set_ntimesteps(record, list.count);
    kfl_results_set_timesteps(record, list);
    (void)kfl_results_write_step(record, step, solver.results_file);
    return true;
}
