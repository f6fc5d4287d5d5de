/*
 * calmor_ordering_signal_run.cpp -- test helper program: runs calmor in a process of its
 * own and sends the process a signal while the ordering library of the sparse Cholesky
 * (METIS, reached through CHOLMOD's analysis) has its own handler for SIGTERM in place,
 * as a user's kill or the terminal's interrupt would at that moment.
 *
 *   calmor_ordering_signal_run SIGNAL WORKERS CALMOR-ARGUMENTS...
 *
 * SIGNAL is a signal number.  WORKERS, when above 1, has the worker pool start that many
 * workers before the run, as an earlier computation on the pool would: they live beside
 * the solve.  A watcher thread, started with SIGINT and SIGTERM blocked so that it never
 * takes the signal itself, waits for the library's handler and then sends SIGNAL to the
 * process (kill, so any thread that does not block it may take it), after the line
 * "signal sent with <n> threads" on standard error.  Exits with calmor's code after the
 * line "signal sent: <0 or 1>" on standard error when the run outlives it; 2 on bad
 * arguments or when the library's handler cannot be found.
 */
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include "calmor_entry.h"
#include "kgl_thread_pool.h"

namespace {

std::atomic<bool> g_stop(false), g_sent(false);

/* The threads of this process. */
int thread_count()
{
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    int count = 0;
    while (const struct dirent *entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

/* Waits until SIGTERM's handler is trap, then sends sig to the process. */
void watch(void *trap, int sig)
{
    while (!g_stop) {
        struct sigaction now;
        if (sigaction(SIGTERM, nullptr, &now) != 0 || (void *)now.sa_handler != trap)
            continue;
        char line[64];
        const int length =
            std::snprintf(line, sizeof line, "signal sent with %d threads\n", thread_count());
        (void)!write(2, line, (size_t)length);
        g_sent = true;
        kill(getpid(), sig);
        return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || std::atoi(argv[1]) <= 0 || std::atoi(argv[2]) < 0) {
        std::fprintf(stderr, "usage: %s SIGNAL WORKERS CALMOR-ARGUMENTS...\n", argv[0]);
        return 2;
    }
    const int sig = std::atoi(argv[1]), workers = std::atoi(argv[2]);
    /* The ordering library's handler: it throws back into the library's entry. */
    void *trap = dlsym(RTLD_DEFAULT, "gk_sigthrow");
    if (!trap) {
        std::fprintf(stderr, "the ordering library's signal handler is not loaded\n");
        return 2;
    }
    std::signal(SIGXFSZ, SIG_IGN); /* as calmor's own main */
    if (workers > 1) {
        kgl_thread_pool_set_threads(workers);
        kgl_thread_pool_run(workers, [](int, int) {});
    }
    sigset_t held, before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    std::thread watcher(watch, trap, sig);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::vector<const char *> args{"calmor"};
    for (int k = 3; k < argc; k++)
        args.push_back(argv[k]);
    const int code = calmor_main((int)args.size(), args.data());
    g_stop = true;
    watcher.join();
    std::fprintf(stderr, "signal sent: %d\n", g_sent ? 1 : 0);
    return code;
}
