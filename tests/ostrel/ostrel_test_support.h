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

#include "capture.h"
#include "kfl_mesh_builders.h"
#include "kvfm_bytes.h"
#include "program_run.h"

/* What a child process printed and how it ended. */
struct ChildRun {
    std::string out;
    std::string err;
    int status; /* exit code, or -1 when it did not exit normally */
};

/* Runs program with args (argv[0] is program) in dir with HOME=home and the rest of
 * this process's environment, HOMEDRIVE, HOMEPATH, ORVIX_DIR and DISPLAY removed (no
 * display), plus the extra "NAME=value" entries (program_run.h). */
inline ChildRun run_child(const std::string &program, const std::vector<std::string> &args,
                          const std::string &dir, const std::string &home,
                          const std::vector<std::string> &extra = {})
{
    ProgramCall call;
    call.program = program;
    call.args = args;
    call.dir = dir;
    call.env = {"HOMEDRIVE", "HOMEPATH", "ORVIX_DIR", "DISPLAY", "HOME=" + home};
    call.env.insert(call.env.end(), extra.begin(), extra.end());
    const ProgramResult result = program_run(call);
    return ChildRun{result.out, result.err, result.status};
}

#endif
