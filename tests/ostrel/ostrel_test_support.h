/*
 * ostrel_test_support.h -- helpers shared by the viewer-core tests: a little-endian byte
 * builder for .kvfm contents, a child process of the built viewer with captured output,
 * and mesh files written from short coordinate lists.  Header-only.  Every test process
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
#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"

/* Little-endian byte builder of .kvfm contents. */
struct KvfmBytes {
    std::string data;
    KvfmBytes &i32(int32_t v)
    {
        for (int k = 0; k < 4; k++)
            data += (char)(((uint32_t)v >> (8 * k)) & 0xff);
        return *this;
    }
    KvfmBytes &f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; k++)
            data += (char)((bits >> (8 * k)) & 0xff);
        return *this;
    }
};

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

/* A mesh of the nodes x, y, z, ... and the triangles of faces (three node ids each), with
 * one face group per entry of groups (its member faces), written to path.  True when the
 * file was written. */
inline bool write_mesh_file(const std::string &path, const std::vector<double> &xyz,
                            const std::vector<int> &faces,
                            const std::vector<std::vector<int>> &groups = {})
{
    KFL_Mesh m;
    kgl_matrix_resize(m.nodes, (int)xyz.size() / 3, 3);
    for (size_t k = 0; k < xyz.size(); k++)
        m.nodes((int)k / 3, (int)k % 3) = xyz[k];
    kgl_integer_matrix_resize(m.faces_all, (int)faces.size() / 3, 3);
    for (size_t k = 0; k < faces.size(); k++)
        m.faces_all((int)k / 3, (int)k % 3) = faces[k];
    int width = 2;
    for (const std::vector<int> &g : groups)
        width = std::max(width, (int)g.size() + 2);
    kgl_integer_matrix_resize(m.face_groups, (int)groups.size(), width);
    kgl_stringvector_resize(m.faces_names, (int)groups.size());
    kgl_vector_resize(m.faces_thickness, (int)groups.size());
    for (size_t g = 0; g < groups.size(); g++) {
        m.face_groups((int)g, 0) = (int)g + 1;
        m.face_groups((int)g, 1) = (int)groups[g].size();
        for (int c = 2; c < width; c++)
            m.face_groups((int)g, c) = c - 2 < (int)groups[g].size() ? groups[g][c - 2] : -1;
        m.faces_names[(int)g] = "group" + std::to_string(g + 1);
    }
    return kfl_mesh_write(m, path) == 0;
}

#endif
