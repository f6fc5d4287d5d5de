/*
 * ostrel_test_support.h -- helpers shared by the viewer-core tests: a child process of
 * the built viewer with captured output, with the .kvfm byte builder and the mesh file
 * writer of the shared test builders.  Header-only.  Every test process
 * runs with HOME set to a temporary directory (ostrel_home_test.cpp), so nothing a test
 * does reaches the real home.
 */
#ifndef KLS_TEST_OSTREL_TEST_SUPPORT_H
#define KLS_TEST_OSTREL_TEST_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_mesh_builders.h"
#include "kvfm_bytes.h"

/* What a child process printed and how it ended. */
struct ChildRun {
    std::string out;
    std::string err;
    int status; /* exit code, or -1 when it did not exit normally */
};

/* Runs program with args (argv[0] is program) in dir with HOME=home and the rest of
 * this process's environment, HOMEDRIVE, HOMEPATH, ORVIX_DIR and DISPLAY removed (no
 * display), plus the extra "NAME=value" entries. */
inline ChildRun run_child(const std::string &program, const std::vector<std::string> &args,
                          const std::string &dir, const std::string &home,
                          const std::vector<std::string> &extra = {})
{
    const std::string out_path = make_temp_dir() + "/out";
    const std::string err_path = out_path.substr(0, out_path.size() - 3) + "err";
    ChildRun run = {"", "", -1};
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        unsetenv("HOMEDRIVE");
        unsetenv("HOMEPATH");
        unsetenv("ORVIX_DIR");
        unsetenv("DISPLAY");
        setenv("HOME", home.c_str(), 1);
        for (const std::string &entry : extra) {
            const size_t eq = entry.find('=');
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.out = read_file_bytes(out_path);
    run.err = read_file_bytes(err_path);
    return run;
}

#endif
