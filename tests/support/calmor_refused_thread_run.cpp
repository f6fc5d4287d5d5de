/*
 * calmor_refused_thread_run.cpp -- test helper program: runs calmor in a process of its
 * own with one thread site's starts refused by the refused-thread hook (kgl_thread_start.h),
 * so that a test compares its files and text with a plain calmor run.  A process of its
 * own starts with no thread yet, so a site whose threads live on (the worker pool) meets
 * its first start in the run.
 *
 *   calmor_refused_thread_run SITE STARTS CALMOR-ARGUMENTS...
 *
 * SITE is a KGL_ThreadSite number, STARTS the starts there that go on before the hook
 * refuses.  Exits with calmor's code after the line "refused starts: <n>" on standard
 * error; 2 on bad arguments.
 */
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "calmor_entry.h"
#include "kgl_thread_start.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SITE STARTS CALMOR-ARGUMENTS...\n", argv[0]);
        return 2;
    }
    const int site = std::atoi(argv[1]), starts = std::atoi(argv[2]);
    if (site < KGL_THREAD_POOL_WORKER || site > KGL_THREAD_NEIGHBOR_SEARCH || starts < 0) {
        std::fprintf(stderr, "SITE must be a KGL_ThreadSite, STARTS 0 or more\n");
        return 2;
    }
    std::signal(SIGXFSZ, SIG_IGN); /* as calmor's own main */
    kgl_thread_start_refuse((KGL_ThreadSite)site, starts);
    std::vector<const char *> args{"calmor"};
    for (int k = 3; k < argc; k++)
        args.push_back(argv[k]);
    const int code = calmor_main((int)args.size(), args.data());
    std::fprintf(stderr, "refused starts: %d\n", kgl_thread_start_refusals());
    return code;
}
