/*
 * calmor_thread_alloc_run.cpp -- test helper program: runs calmor in a process of its
 * own with the threads of one site failed at their entry by the allocation hook
 * (kgl_thread_start.h: they throw std::bad_alloc there), or with one of the library's
 * arrays refused on a chosen thread (kgl_alloc_set_refuse_hook: as when the system
 * refuses it), so that a test checks how the run ends.  The run goes through calmor's
 * own process entry, so a std::bad_alloc that reaches it ends the process with the
 * out-of-memory line.
 *
 *   calmor_thread_alloc_run SITE ENTRIES CALMOR-ARGUMENTS...
 *   calmor_thread_alloc_run array THREAD N SIZE SKIP CALMOR-ARGUMENTS...
 *
 * SITE is a KGL_ThreadSite number, ENTRIES the threads there that go on before the hook
 * fails them.  THREAD is "calling" (the thread that runs calmor's entry, only while the
 * library's refusals throw there: its threads run) or "started" (any other thread);
 * N and SIZE the element count and size of the array refused, 0 for any; SKIP the
 * matching arrays that go on before the one refused, after which all go on.  Exits with
 * calmor's code; as the process ends, the line "failed threads: <n>" or "refused
 * arrays: <n>" goes to standard output (standard error ends as calmor's does).  2 on
 * bad arguments.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "calmor_entry.h"
#include "kgl_alloc.h"
#include "kgl_thread_start.h"

namespace {

void print_failures()
{
    std::printf("failed threads: %d\n", kgl_thread_alloc_refusals());
    std::fflush(stdout);
}

/* The array to refuse. */
std::thread::id g_calling;
bool g_on_calling = false;
long long g_n = 0, g_size = 0;
std::atomic<long long> g_skip(0);
std::atomic<int> g_refused(0);

bool refuse_array(long long n, long long size)
{
    const bool calling = std::this_thread::get_id() == g_calling;
    if (calling != g_on_calling || (calling && !kgl_out_of_memory_throws()))
        return false;
    if ((g_n != 0 && n != g_n) || (g_size != 0 && size != g_size))
        return false;
    if (g_skip.fetch_sub(1) != 0)
        return false;
    g_refused++;
    return true;
}

void print_refusals()
{
    std::printf("refused arrays: %d\n", g_refused.load());
    std::fflush(stdout);
}

/* Sets the array hook from THREAD N SIZE SKIP; false on bad arguments. */
bool refuse_arrays(char **argv)
{
    const bool calling = std::strcmp(argv[0], "calling") == 0;
    if (!calling && std::strcmp(argv[0], "started") != 0)
        return false;
    g_calling = std::this_thread::get_id();
    g_on_calling = calling;
    g_n = std::atoll(argv[1]);
    g_size = std::atoll(argv[2]);
    g_skip = std::atoll(argv[3]);
    if (g_n < 0 || g_size < 0 || g_skip < 0)
        return false;
    kgl_alloc_set_refuse_hook(refuse_array);
    std::atexit(print_refusals); /* also when the out-of-memory line ends the process */
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool arrays = argc >= 2 && std::strcmp(argv[1], "array") == 0;
    const int first = arrays ? 6 : 3;
    if (argc < first) {
        std::fprintf(stderr,
                     "usage: %s SITE ENTRIES CALMOR-ARGUMENTS...\n"
                     "       %s array THREAD N SIZE SKIP CALMOR-ARGUMENTS...\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (arrays) {
        if (!refuse_arrays(argv + 2)) {
            std::fprintf(stderr, "THREAD must be calling or started, N, SIZE and SKIP 0 or more\n");
            return 2;
        }
    } else {
        const int site = std::atoi(argv[1]), entries = std::atoi(argv[2]);
        if (site < KGL_THREAD_POOL_WORKER || site > KGL_THREAD_NEIGHBOR_SEARCH || entries < 0) {
            std::fprintf(stderr, "SITE must be a KGL_ThreadSite, ENTRIES 0 or more\n");
            return 2;
        }
        kgl_thread_alloc_refuse((KGL_ThreadSite)site, entries);
        std::atexit(print_failures); /* also when the out-of-memory line ends the process */
    }
    std::vector<const char *> args{"calmor"};
    for (int k = first; k < argc; k++)
        args.push_back(argv[k]);
    return calmor_process_main((int)args.size(), args.data());
}
