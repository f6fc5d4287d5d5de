/*
 * ostrel_child_run.h -- a child process of another program with its output captured,
 * for the GUI tests.  Header-only.
 */
#ifndef KLS_TEST_OSTREL_CHILD_RUN_H
#define KLS_TEST_OSTREL_CHILD_RUN_H

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capture.h"

struct ChildRunResult {
    int status; /* exit code, or -1 when the program did not exit normally */
    std::string out;
    std::string err;
};

/* Runs program with args and HOME=home; standard output and error captured. */
inline ChildRunResult run_program(const std::string &program, const std::vector<std::string> &args,
                                  const std::string &home)
{
    const std::string dir = make_temp_dir();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        setenv("HOME", home.c_str(), 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    ChildRunResult result = {-1, "", ""};
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    result.out = read_file_bytes(dir + "/out");
    result.err = read_file_bytes(dir + "/err");
    return result;
}

#endif
