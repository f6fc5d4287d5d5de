/*
 * calmor_check_signal_run.cpp -- test helper program: runs calmor in a process of its own
 * and sends the process a signal from inside the error check of an iterative conduction
 * solve, as a user's kill would at that moment.
 *
 *   calmor_check_signal_run SIGNAL CALMOR-ARGUMENTS...
 *
 * The check factorises its coarse system with the sparse direct library, the only use
 * of that library in a run whose solver is iterative (and without radiation): the
 * library's first allocation writes "signal sent" on standard error and sends SIGNAL
 * to the process (kill, so any thread that does not block it may take it).  Exits with
 * calmor's code after "signal sent: <0 or 1>" when the run outlives it; 2 on bad
 * arguments.
 */
#include <SuiteSparse_config.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "calmor_entry.h"
#include "kgl_sparse_direct_alloc.h"

namespace {

int g_signal = 0;
bool g_sent = false;
void *(*g_malloc)(size_t) = nullptr;

void *signalling_malloc(size_t size)
{
    if (!g_sent) {
        g_sent = true;
        static const char line[] = "signal sent\n";
        (void)!write(2, line, sizeof line - 1);
        kill(getpid(), g_signal);
    }
    return g_malloc(size);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: %s SIGNAL CALMOR-ARGUMENTS...\n", argv[0]);
        return 2;
    }
    g_signal = std::atoi(argv[1]);
    std::signal(SIGXFSZ, SIG_IGN); /* as calmor's own main */
    /* The project's hooks first, so that the later call in the run keeps this one. */
    kgl_sparse_direct_use_library_allocation();
    g_malloc = SuiteSparse_config.malloc_func;
    SuiteSparse_config.malloc_func = signalling_malloc;
    std::vector<const char *> args{"calmor"};
    for (int k = 2; k < argc; k++)
        args.push_back(argv[k]);
    const int code = calmor_main((int)args.size(), args.data());
    std::fprintf(stderr, "signal sent: %d\n", g_sent ? 1 : 0);
    return code;
}
