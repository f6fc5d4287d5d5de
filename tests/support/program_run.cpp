/*
 * program_run.cpp -- the one fork-and-exec of the tests.  Everything the child needs
 * (argument and environment vectors, file names) is built before the fork, so the child
 * calls only async-signal-safe functions before exec.
 */
#include "program_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "capture.h"

// Read before the fork, so the child gets a ready environment vector and never touches this one.
extern char **environ;

/* This process's environment with the call's changes applied. */
static std::vector<std::string> child_environment(const std::vector<std::string> &changes)
{
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; e++)
        env.push_back(*e);
    // For each change, the text up to and including '=' is the match key: both "PATH=/bin" and
    // "PATH" give "PATH=". Every entry with that key is dropped, and the change is appended only
    // when it holds '='. So "NAME=value" replaces NAME, and a bare "NAME" removes it.
    for (const std::string &change : changes) {
        const size_t eq = change.find('=');
        const std::string name = change.substr(0, eq) + "=";
        // The index advances only when nothing is erased, so adjacent duplicates are all removed.
        for (size_t i = 0; i < env.size();)
            if (env[i].compare(0, name.size(), name) == 0)
                env.erase(env.begin() + (long)i);
            else
                i++;
        if (eq != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// Returns a null-terminated array pointing into the buffers of texts. texts must stay alive and
// unchanged while the array is used.
static std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> p;
    for (std::string &t : texts)
        p.push_back(&t[0]);
    p.push_back(nullptr);
    return p;
}

bool program_start(const ProgramCall &call, ProgramChild &child)
{
    const std::string files = make_temp_dir();
    child.out_path = files + "/out";
    child.err_path = files + "/err";
    child.timeout_seconds = call.timeout_seconds;
    // argv[0] is argv0 whenever named_as is set, even when argv0 is empty.
    std::vector<std::string> args{call.named_as ? call.argv0 : call.program};
    args.insert(args.end(), call.args.begin(), call.args.end());
    std::vector<std::string> env = child_environment(call.env);
    std::vector<char *> argv = pointers(args), envp = pointers(env);
    const char *out_path = child.out_path.c_str(), *err_path = child.err_path.c_str();
    const char *program = call.program.c_str();
    const char *dir = call.dir.empty() ? nullptr : call.dir.c_str();
    const bool one_output = call.one_output;
    // A negative byte count means no limit. The rlimit values built from it are then never
    // applied.
    const bool limit_as = call.address_space_bytes >= 0, limit_data = call.data_bytes >= 0;
    const rlim_t as_bytes = (rlim_t)call.address_space_bytes;
    const struct rlimit as = {as_bytes, as_bytes};
    const struct rlimit data = {(rlim_t)call.data_bytes, (rlim_t)call.data_bytes};
    /* Unflushed output would be written twice, once by each process. */
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    child.pid = fork();
    if (child.pid == 0) {
        // Making the child lead its own process group lets program_wait kill everything it started
        // with a single negative pid.
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // With one_output both streams share one descriptor, so they interleave in the out file.
        const int err = one_output ? out : open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Any setup failure exits with 127, the same code a failed exec gives.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || (dir != nullptr && chdir(dir) != 0) ||
            (limit_as && setrlimit(RLIMIT_AS, &as) != 0) ||
            (limit_data && setrlimit(RLIMIT_DATA, &data) != 0))
            _exit(127);
        execve(program, argv.data(), envp.data());
        _exit(127);
    }
    // False only when fork failed (pid -1).
    return child.pid > 0;
}

bool program_running(const ProgramChild &child)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // WNOWAIT leaves the child unreaped for program_finish. With WNOHANG and no ended child,
    // si_pid stays at the zero from memset. A wait error, such as for a child already reaped,
    // reads as not running.
    if (child.pid <= 0 || waitid(P_PID, (id_t)child.pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

/* waitpid without hanging: the child's status once it ended, else 0 after the limit. */
static pid_t wait_limited(pid_t pid, int seconds, int &status)
{
    const timespec step = {0, 10 * 1000 * 1000};
    // The loop polls every 10 ms, seconds * 100 + 1 times. A limit of 0 s still polls once.
    for (long waited = 0; waited <= (long)seconds * 100; waited++) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // EINTR is retried. Another error, such as ECHILD, is returned as -1.
        if (done != 0 && !(done < 0 && errno == EINTR))
            return done;
        nanosleep(&step, nullptr);
    }
    return 0;
}

int program_wait(pid_t pid, int seconds, int &status)
{
    status = 0;
    const pid_t done = wait_limited(pid, seconds, status);
    if (done != 0)
        return done == pid ? 1 : -1;
    // A plain fork shares the test's process group, so only its pid is killed. Signalling the
    // group would kill the test itself.
    kill(getpgid(pid) == pid ? -pid : pid, SIGKILL);
    int killed = 0;
    while (waitpid(pid, &killed, 0) < 0 && errno == EINTR) {
    }
    status = killed;
    return 0;
}

ProgramResult program_finish(ProgramChild &child)
{
    ProgramResult result;
    if (child.pid <= 0)
        return result;
    int status = 0;
    const int waited = program_wait(child.pid, child.timeout_seconds, status);
    // status stays -1 after a timeout and after an end that is neither an exit nor a signal.
    result.timed_out = waited == 0;
    if (waited == 1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    if (waited == 1 && WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // Later calls then return an empty result without waiting again.
    child.pid = -1;
    // The output files are read only after the child is reaped, so they hold everything it wrote.
    result.out = read_file_bytes(child.out_path);
    result.err = read_file_bytes(child.err_path);
    return result;
}

ProgramResult program_run(const ProgramCall &call)
{
    ProgramChild child;
    if (!program_start(call, child))
        return ProgramResult();
    return program_finish(child);
}
