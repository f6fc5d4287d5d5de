/*
 * calmor_thread_alloc_run.cpp -- test helper program: runs calmor in a process of its
 * own with the threads of one site failed at their entry by the allocation hook
 * (kgl_thread_start.h: they throw std::bad_alloc there), so that a test checks how the
 * run ends.  The run goes through calmor's own process entry, so a std::bad_alloc that
 * reaches it ends the process with the out-of-memory line.
 *
 *   calmor_thread_alloc_run SITE ENTRIES CALMOR-ARGUMENTS...
 *
 * SITE is a KGL_ThreadSite number, ENTRIES the threads there that go on before the hook
 * fails them.  Exits with calmor's code; as the process ends, the line "failed threads:
 * <n>" goes to standard output (standard error ends as calmor's does).  2 on bad
 * arguments.
 */
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "calmor_entry.h"
#include "kgl_thread_start.h"

namespace {

void print_failures()
{
    std::printf("failed threads: %d\n", kgl_thread_alloc_refusals());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SITE ENTRIES CALMOR-ARGUMENTS...\n", argv[0]);
        return 2;
    }
    const int site = std::atoi(argv[1]), entries = std::atoi(argv[2]);
    if (site < KGL_THREAD_POOL_WORKER || site > KGL_THREAD_NEIGHBOR_SEARCH || entries < 0) {
        std::fprintf(stderr, "SITE must be a KGL_ThreadSite, ENTRIES 0 or more\n");
        return 2;
    }
    kgl_thread_alloc_refuse((KGL_ThreadSite)site, entries);
    std::atexit(print_failures); /* also when the out-of-memory line ends the process */
    std::vector<const char *> args{"calmor"};
    for (int k = 3; k < argc; k++)
        args.push_back(argv[k]);
    return calmor_process_main((int)args.size(), args.data());
}
