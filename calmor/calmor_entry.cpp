/*
 * calmor_entry.cpp -- the run sequence of calmor and the printers of its banners,
 * usage, version and boxed rows.  The solver object lives on calmor_main's stack and is
 * destroyed on every way out.
 */
#include "calmor_entry.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "calmor_command_line.h"
#include "calmor_initialize.h"
#include "calmor_messages.h"
#include "calmor_report.h"
#include "calmor_results.h"
#include "calmor_solve.h"
#include "kfl_banner.h"
#include "kfl_file_replace.h"
#include "kfl_log.h"
#include "kfl_solver.h"
#include "kfl_thread_count.h"
#include "kgl_alloc.h"
#include "kgl_thread_pool.h"

const char *const CALMOR_NAME = "Calmor";
const char *const CALMOR_VERSION = "1.1.0";
const char *const CALMOR_DESCRIPTION = "Heat-transfer solver using Finite Element Method";

/* The worker count of the whole run (the solver's passes, the view factors, the patch
 * division, the .kvfm reader), read here once from the environment and handed to the
 * worker pool; false after the one refusal line when the variable holds no count in the
 * allowed range. */
static bool set_thread_count()
{
    std::string fault;
    const int threads = kfl_thread_count(fault);
    if (threads == 0) {
        calmor_error(fault);
        return false;
    }
    kgl_thread_pool_set_threads(threads);
    return true;
}

int calmor_main(int argc, const char *const *argv)
{
    KFL_Solver solver;
    if (!calmor_parse_command_line(solver, argc, argv))
        return solver.stop ? 0 : 1;
    if (!set_thread_count())
        return 1;
    calmor_print_start_banner();
    if (!kfl_solver_initialize(solver))
        return 1;
    kfl_solver_print_problem_info(solver);
    bool link_written = true;
    if (!kfl_solver_solve(solver, 0, link_written))
        return 1;
    /* A failed link write is reported by the solve; the results file is still written
     * before the run ends with its failure code. */
    if (!kfl_solver_write_results(solver, 0)) {
        const int reason = kfl_file_write_errno();
        calmor_error("can not write the results file \"" + solver.results_file + "\"\n");
        if (reason != 0)
            calmor_error("the system's reason: %s\n", std::strerror(reason));
        return 1;
    }
    if (!link_written)
        return 1;
    calmor_print_exit_banner();
    if (solver.wait_on_exit) {
        fputs("Press ENTER key to exit ...", stderr);
        fflush(stderr);
        (void)getchar();
    }
    return 0;
}

int calmor_process_main(int argc, const char *const *argv)
{
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return calmor_main(argc, argv);
    } catch (const std::bad_alloc &failure) {
        kgl_out_of_memory_caught(failure);
    }
}

void calmor_print_usage()
{
    fputs(" USAGE: calmor --kprb [kprb file] --kmsh [kmsh file] --kres [kres file]\n", stdout);
    fflush(stdout);
}

void calmor_print_version()
{
    fprintf(stdout, "%s\n", CALMOR_VERSION);
    fflush(stdout);
}

void calmor_print_start_banner()
{
    kfl_print_start_banner(CALMOR_BANNER_WIDTH, CALMOR_NAME, CALMOR_VERSION,
                           CALMOR_DESCRIPTION);
}

void calmor_print_exit_banner()
{
    kfl_print_normal_exit_banner(CALMOR_BANNER_WIDTH, CALMOR_NAME);
}

void calmor_box_rule(int width)
{
    std::string line(" +");
    if (width > 3)
        line.append(static_cast<size_t>(width - 3), '-');
    line += "+\n";
    kfl_log_message_str(kfl_log_global(), 3, line);
}

void calmor_box_row(int width, int column, const std::string &text)
{
    if (width < 3)
        return;
    if (column < 0)
        column = 0;
    if (column > width - 2)
        column = width - 2;
    std::string line(static_cast<size_t>(width), ' ');
    line[1] = '|';
    int end = column + static_cast<int>(text.size());
    if (end + 2 > width)
        end = width - 2;
    for (int i = column + 1; i <= end; i++)
        line[static_cast<size_t>(i)] = text[static_cast<size_t>(i - column - 1)];
    line[static_cast<size_t>(width - 1)] = '|';
    line += '\n';
    kfl_log_message_str(kfl_log_global(), 3, line);
}

void calmor_box_centered_row(int width, const std::string &text)
{
    int column = (width - static_cast<int>(text.size())) / 2;
    if (column < 0)
        column = 0;
    calmor_box_row(width, column, text);
}
