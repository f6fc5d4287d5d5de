/*
 * kfl_file_replace_test.cpp -- the safe overwrite: temporary file beside the target, rename
 * on success only, for the helper and for every data-file writer: a write cut short by a
 * file-size limit (as by a full disk) to a new path and over an old file, a write
 * through a symbolic link, a writer that throws, signals during a write, and names as
 * long as the file system takes.  The writes that end a process run in a forked child,
 * waited for with a time limit (program_wait).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include "capture.h"
#include "kfl_error.h"
#include "kfl_file_replace.h"
#include "kfl_keyword_write.h"
#include "kfl_kvfm.h"
#include "kfl_link.h"
#include "kfl_material.h"
#include "kfl_mesh.h"
#include "kfl_mesh_kmsh.h"
#include "kfl_problem.h"
#include "kfl_problem_kprb.h"
#include "kfl_results.h"
#include "kfl_path.h"
#include "kfl_test_files.h"
#include "program_run.h"

TEST(KflFileReplace, SafeOverwriteReplacesOnlyOnSuccess)
{
    const std::string dir = make_temp_dir();
    const std::string target = dir + "/data.txt";
    ASSERT_TRUE(write_file_bytes(target, "old\n"));
    chmod(target.c_str(), 0640);

    /* The writer gets a new, empty file beside the target (".data.txt.<host>.<pid>.tmp"
     * in the same directory) with the target's permissions. */
    std::string temp;
    const auto write_half = [&](const std::string &file) {
        temp = file;
        EXPECT_EQ(kfl_path_directory(file), dir);
        const std::string name = file.substr(dir.size() + 1);
        EXPECT_EQ(name.rfind(".data.txt.", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
        struct stat st;
        EXPECT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_TRUE(write_file_bytes(file, "half"));
        return 3;
    };

    /* A failed write keeps the old file and leaves no temporary behind. */
    EXPECT_EQ(kfl_file_write_safely(target, write_half), 3);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(read_file_bytes(target), "old\n");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);

    /* A successful one renames the new content over the target. */
    temp.clear();
    EXPECT_EQ(kfl_file_write_safely(target,
                                    [&](const std::string &file) {
                                        temp = file;
                                        return write_file_bytes(file, "new\n") ? 0 : 3;
                                    }),
              0);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(read_file_bytes(target), "new\n");
    EXPECT_NE(access(temp.c_str(), F_OK), 0);

    /* No temporary can be made in a directory that does not exist: the writer is not
     * called. */
    bool called = false;
    EXPECT_EQ(kfl_file_write_safely(dir + "/missing/data.txt",
                                    [&](const std::string &) {
                                        called = true;
                                        return 0;
                                    }),
              3);
    EXPECT_FALSE(called);
}

/* Types and helpers of this file stay local to it. */
namespace {

/* ---- the safe-write helper ---------------------------------------------------------------- */

/* How a case prepares the directory before writing "new\n" to "target". */
enum Setup {
    NOTHING,           /* target absent */
    OLD_FILE,          /* target holds "old\n" */
    TARGET_DIRECTORY,  /* target is a directory */
    TARGET_FIFO,       /* target is a FIFO */
    MISSING_DIRECTORY, /* target lies in a directory that does not exist */
    LINK_CHAIN,        /* target -> sub/middle -> ../real (both relative), real holds "old\n" */
    ABSOLUTE_LINK,     /* target -> <dir>/real, real holds "old\n" */
    DANGLING_LINK,     /* target -> real, real absent */
    LINK_LOOP,         /* target -> loop -> target */
    READ_ONLY_FILE     /* target holds "old\n" and has mode 0444 */
};

struct SafeWriteCase {
    const char *name;
    Setup setup;
    int write_code;          /* what the write callback returns */
    int expect_code;
    bool expect_called;      /* the callback was run */
    const char *expect_real; /* content of "real" after ("" = absent), or null to skip */
    const char *expect_target; /* content read through "target", or null to skip */
};

static const SafeWriteCase kSafeWriteCases[] = {
    {"new file", NOTHING, 0, 0, true, nullptr, "new\n"},
    {"new file, write fails", NOTHING, 3, 3, true, nullptr, ""},
    {"old file replaced", OLD_FILE, 0, 0, true, nullptr, "new\n"},
    {"old file kept on failure", OLD_FILE, 6, 6, true, nullptr, "old\n"},
    {"directory", TARGET_DIRECTORY, 0, 3, false, nullptr, nullptr},
    {"fifo", TARGET_FIFO, 0, 3, false, nullptr, nullptr},
    {"missing directory", MISSING_DIRECTORY, 0, 3, false, nullptr, nullptr},
    {"chain of relative links", LINK_CHAIN, 0, 0, true, "new\n", "new\n"},
    {"chain of links, write fails", LINK_CHAIN, 3, 3, true, "old\n", "old\n"},
    {"absolute link", ABSOLUTE_LINK, 0, 0, true, "new\n", "new\n"},
    {"dangling link", DANGLING_LINK, 0, 0, true, "new\n", "new\n"},
    {"dangling link, write fails", DANGLING_LINK, 3, 3, true, "", ""},
    {"loop of links", LINK_LOOP, 0, 3, false, nullptr, nullptr},
    {"read-only file", READ_ONLY_FILE, 0, 3, false, nullptr, "old\n"},
};

/* Prepares dir for the case; the path to write is returned. */
static std::string prepare(const std::string &dir, Setup setup)
{
    const std::string target = dir + "/target";
    switch (setup) {
    case NOTHING: break;
    case OLD_FILE: EXPECT_TRUE(write_file_bytes(target, "old\n")); break;
    case TARGET_DIRECTORY: EXPECT_EQ(0, mkdir(target.c_str(), 0700)); break;
    case TARGET_FIFO: EXPECT_EQ(0, mkfifo(target.c_str(), 0600)); break;
    case MISSING_DIRECTORY: return dir + "/missing/target";
    case LINK_CHAIN:
        EXPECT_EQ(0, mkdir((dir + "/sub").c_str(), 0700));
        EXPECT_TRUE(write_file_bytes(dir + "/real", "old\n"));
        EXPECT_EQ(0, symlink("../real", (dir + "/sub/middle").c_str()));
        EXPECT_EQ(0, symlink("sub/middle", target.c_str()));
        break;
    case ABSOLUTE_LINK:
        EXPECT_TRUE(write_file_bytes(dir + "/real", "old\n"));
        EXPECT_EQ(0, symlink((dir + "/real").c_str(), target.c_str()));
        break;
    case DANGLING_LINK: EXPECT_EQ(0, symlink("real", target.c_str())); break;
    case LINK_LOOP:
        EXPECT_EQ(0, symlink("loop", target.c_str()));
        EXPECT_EQ(0, symlink("target", (dir + "/loop").c_str()));
        break;
    case READ_ONLY_FILE:
        EXPECT_TRUE(write_file_bytes(target, "old\n"));
        EXPECT_EQ(0, chmod(target.c_str(), 0444));
        break;
    }
    return target;
}

static bool is_link(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

/* True when both paths lie in the same directory, however it is spelled. */
static bool same_directory(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(kfl_path_directory(a).c_str(), &sa) == 0 &&
           stat(kfl_path_directory(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

TEST(KflFileReplace, WriteSafelyCases)
{
    for (const SafeWriteCase &c : kSafeWriteCases) {
        SCOPED_TRACE(c.name);
        /* Permission bits do not stop the superuser. */
        if (c.setup == READ_ONLY_FILE && geteuid() == 0)
            continue;
        const std::string dir = make_temp_dir();
        const std::string target = prepare(dir, c.setup);
        std::vector<std::string> before = sorted_entries(dir);
        const bool was_link = is_link(target);
        bool called = false;
        const int code = kfl_file_write_safely(target, [&](const std::string &file) {
            called = true;
            EXPECT_TRUE(same_directory(file, c.expect_real ? dir + "/real" : target));
            EXPECT_TRUE(write_file_bytes(file, "new\n"));
            return c.write_code;
        });
        EXPECT_EQ(c.expect_code, code);
        EXPECT_EQ(c.expect_called, called);
        if (c.expect_real) {
            EXPECT_EQ(c.expect_real, read_file_bytes(dir + "/real"));
        }
        if (c.expect_target) {
            EXPECT_EQ(c.expect_target, read_file_bytes(target));
        }
        /* Links stay links; a success adds at most the file a dangling link named and a
         * failure adds nothing, no temporary file above all. */
        EXPECT_EQ(was_link, is_link(target));
        std::vector<std::string> after = sorted_entries(dir);
        if (code == 0 && c.setup == NOTHING)
            before.push_back("target");
        if (code == 0 && c.setup == DANGLING_LINK)
            before.push_back("real");
        std::sort(before.begin(), before.end());
        EXPECT_EQ(before, after);
        if (c.setup == LINK_CHAIN) {
            EXPECT_EQ(1u, sorted_entries(dir + "/sub").size());
        }
    }
}

/* ---- every data-file writer ---------------------------------------------------------- */

static std::string fixture(const char *module, const char *name)
{
    return std::string(KLS_TEST_DATA_DIR) + "/" + module + "/" + name;
}

/* Each writer reads its fixture into a fresh record and writes it to path; true when the
 * writer reported success. */
static bool write_mesh(const std::string &path)
{
    KFL_Mesh m = kfl_mesh_init();
    EXPECT_EQ(KFL_ERROR_NONE, kfl_mesh_read(m, fixture("kfl_mesh", "written.kmsh")));
    return kfl_mesh_write(m, path) == KFL_ERROR_NONE;
}

static bool write_material(const std::string &path)
{
    KFL_Material m = kfl_material_init();
    EXPECT_EQ(KFL_ERROR_NONE,
              kfl_material_read_file(m, fixture("kfl_material", "heat_transfer.kmat")));
    return kfl_material_write_file(m, path) == KFL_ERROR_NONE;
}

static bool write_problem(const std::string &path)
{
    KFL_Problem p = kfl_problem_init();
    kfl_problem_set_file_name(p, fixture("kfl_problem_kprb", "heat.kprb"));
    EXPECT_EQ(KFL_ERROR_NONE, kfl_problem_read(p));
    kfl_problem_set_file_name(p, path);
    return kfl_problem_write(p) == KFL_ERROR_NONE;
}

static bool write_results(const std::string &path)
{
    KFL_Results r = kfl_results_init();
    EXPECT_EQ(1, kfl_results_read(r, fixture("kfl_results", "two_rows.kres")));
    return kfl_results_write(r, path) == 1;
}

static bool write_link(const std::string &path)
{
    KFL_Link link = kfl_link_init();
    EXPECT_TRUE(kfl_link_read(link, fixture("kfl_link", "with_temperature.lnk")));
    OutputCapture capture; /* a failure prints its one line */
    return kfl_link_write(link, path);
}

static bool write_view_factors(const std::string &path)
{
    KFL_KvfmRows rows;
    kfl_kvfm_rows_reset(rows, 2);
    int columns[8];
    double values[8];
    for (int i = 0; i < 8; i++) {
        columns[i] = i % 2;
        values[i] = 0.125 * i;
    }
    kfl_kvfm_rows_append(rows, 0, 8, columns, values);
    KGL_IntegerVector facet_patch(16);
    return kfl_kvfm_write(path, 2, rows, 16, facet_patch) == KFL_ERROR_NONE;
}

struct WriterCase {
    const char *name;
    const char *extension;
    bool (*write)(const std::string &path);
};

static const WriterCase kWriterCases[] = {
    {"mesh", ".kmsh", write_mesh},
    {"material", ".kmat", write_material},
    {"problem", ".kprb", write_problem},
    {"results", ".kres", write_results},
    {"link", ".lnk", write_link},
    {"view factors", ".kvfm", write_view_factors},
};

/* A write that fails half way leaves no new file and the old file's bytes, and nothing
 * else in the directory. */
/* The writer's own opening of the temporary file: the content lands from its start and
 * replaces the target (an earlier target longer than the content leaves no tail); a path
 * that is not there opens nothing. */
TEST(KflFileReplace, FreshTemporaryOpensForWritingFromItsStart)
{
    const std::string dir = make_temp_dir();
    const std::string target = dir + "/target";
    ASSERT_TRUE(write_file_bytes(target, "an older and much longer content\n"));
    const int code = kfl_file_write_safely(target, [](const std::string &file) {
        FILE *out = kfl_file_open_fresh(file);
        if (!out)
            return 3;
        const bool wrote = fwrite("new\n", 1, 4, out) == 4;
        return fclose(out) == 0 && wrote ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file_bytes(target), "new\n");
    EXPECT_EQ(kfl_file_open_fresh(dir + "/missing"), nullptr);
}

TEST(KflFileReplace, EveryWriterFailsWithoutLosingOrFakingAFile)
{
    for (const WriterCase &c : kWriterCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        const std::string reference = dir + "/reference" + c.extension;
        ASSERT_TRUE(c.write(reference));
        const std::string text = read_file_bytes(reference);
        ASSERT_GT(text.size(), 64u);
        const std::string fresh = dir + "/fresh" + c.extension;
        const std::string old = dir + "/old" + c.extension;
        ASSERT_TRUE(write_file_bytes(old, "old bytes\n"));
        bool fresh_written, old_written;
        {
            FileSizeLimit limit(text.size() / 2);
            fresh_written = c.write(fresh);
            old_written = c.write(old);
        }
        EXPECT_FALSE(fresh_written);
        EXPECT_FALSE(old_written);
        EXPECT_EQ("old bytes\n", read_file_bytes(old));
        const std::vector<std::string> expect = {std::string("old") + c.extension,
                                                 std::string("reference") + c.extension};
        EXPECT_EQ(expect, sorted_entries(dir));
    }
}

/* A write through a symbolic link replaces the file it points to and keeps the link. */
TEST(KflFileReplace, EveryWriterWritesThroughASymbolicLink)
{
    for (const WriterCase &c : kWriterCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        const std::string reference = dir + "/reference" + c.extension;
        ASSERT_TRUE(c.write(reference));
        ASSERT_EQ(0, mkdir((dir + "/shared").c_str(), 0700));
        const std::string real = dir + "/shared/real" + c.extension;
        const std::string link = dir + "/link" + c.extension;
        ASSERT_TRUE(write_file_bytes(real, "old bytes\n"));
        ASSERT_EQ(0, chmod(real.c_str(), 0640));
        ASSERT_EQ(0, symlink((std::string("shared/real") + c.extension).c_str(), link.c_str()));
        ASSERT_TRUE(c.write(link));
        EXPECT_TRUE(is_link(link));
        EXPECT_EQ(read_file_bytes(reference), read_file_bytes(real));
        struct stat st;
        ASSERT_EQ(0, stat(real.c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 0777);
        EXPECT_EQ(1u, sorted_entries(dir + "/shared").size());
    }
}

} // namespace

/* ---- temporary files left by killed writers ------------------------------------------ */

namespace {

std::string this_host()
{
    char name[256] = {0};
    gethostname(name, sizeof name - 1);
    return name;
}

/* Seconds a child of these tests may run before it is killed and its test fails. */
const int kChildSeconds = 60;

/* The pid of a process that has ended and been reaped. */
pid_t dead_pid()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    EXPECT_EQ(1, program_wait(pid, kChildSeconds, status)) << "the child did not end";
    return pid;
}

/* Runs body in a child process with default signal dispositions and returns its wait
 * status; a child that runs past its time limit is killed and fails the test. */
int in_child(const std::function<int()> &body)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        _exit(body());
    }
    int status = 0;
    EXPECT_EQ(1, program_wait(pid, kChildSeconds, status))
        << "the child ran past " << kChildSeconds << " s and was killed";
    return status;
}

} // namespace

namespace {

/* What a leftover entry is. */
enum LeftoverKind {
    LEFT_FILE,    /* a regular file of its own */
    LEFT_LINK,    /* a symbolic link to a user's file */
    LEFT_FIFO,    /* a FIFO */
    LEFT_HARDLINK, /* a second name of a user's file */
    LEFT_FOREIGN  /* a regular file of another user */
};

struct Leftover {
    std::string name;
    LeftoverKind kind;
    bool removed;
};

} // namespace

/* The temporary file is ".<name>.<host>.<pid>.tmp" beside the target; a write removes
 * the leftover of a dead writer of the same target on this host and keeps everything
 * else: a live writer (pid 1 answers EPERM or is alive), another host's writer (a shared
 * directory), other targets and other names, a pid spelled otherwise than the writer
 * spells it or beyond any pid, and whatever is not a regular file of the running user
 * with one name (a link, a FIFO, a user's file under a second name). */
TEST(KflFileReplace, LeftoverTemporaryOfADeadWriterIsRemoved)
{
    const std::string dir = make_temp_dir();
    const std::string host = this_host();
    const std::string dead = std::to_string((long)dead_pid());
    const std::string prefix = ".c.kvfm." + host + ".";
    const Leftover leftovers[] = {
        {prefix + dead + ".tmp", LEFT_FILE, true},
        {prefix + "1.tmp", LEFT_FILE, false},
        {prefix + std::to_string((long)getpid()) + "x.tmp", LEFT_FILE, false},
        {".c.kvfm.other-host." + dead + ".tmp", LEFT_FILE, false},
        {".d.kvfm." + host + "." + dead + ".tmp", LEFT_FILE, false},
        {"c.kvfm.tmp" + dead + "_0", LEFT_FILE, false},
        {prefix + dead + ".tmp.keep", LEFT_FILE, false},
        {prefix + "0" + dead + ".tmp", LEFT_FILE, false},
        {prefix + "0.tmp", LEFT_FILE, false},
        {prefix + "4194305.tmp", LEFT_FILE, false},
        {prefix + "99999999.tmp", LEFT_FILE, false},
        {prefix + "+" + dead + ".tmp", LEFT_FILE, false},
        {".d.kres." + host + "." + dead + ".tmp", LEFT_LINK, false},
        {".e.kres." + host + "." + dead + ".tmp", LEFT_FIFO, false},
        {".f.kres." + host + "." + dead + ".tmp", LEFT_HARDLINK, false},
        {".g.kres." + host + "." + dead + ".tmp", LEFT_FOREIGN, false},
    };
    const std::string user_file = dir + "/user.txt";
    ASSERT_TRUE(write_file_bytes(user_file, "user\n"));
    for (const Leftover &l : leftovers) {
        const std::string path = dir + "/" + l.name;
        switch (l.kind) {
        case LEFT_FILE: ASSERT_TRUE(write_file_bytes(path, "half")); break;
        case LEFT_LINK: ASSERT_EQ(0, symlink(user_file.c_str(), path.c_str())); break;
        case LEFT_FIFO: ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); break;
        case LEFT_HARDLINK: ASSERT_EQ(0, link(user_file.c_str(), path.c_str())); break;
        case LEFT_FOREIGN:
            ASSERT_TRUE(write_file_bytes(path, "half"));
            /* Only the superuser can give a file away; others skip the row's check. */
            if (geteuid() == 0) {
                ASSERT_EQ(0, chown(path.c_str(), geteuid() + 1, getegid()));
            }
            break;
        }
    }
    /* The dead writers of d, e, f and g's targets as well. */
    const char *targets[] = {"c.kvfm", "d.kres", "e.kres", "f.kres", "g.kres"};
    for (const char *target : targets) {
        std::string temp_seen;
        ASSERT_EQ(0, kfl_file_write_safely(dir + "/" + target, [&](const std::string &temp) {
            temp_seen = temp;
            return write_file_bytes(temp, "new\n") ? 0 : 3;
        }));
        EXPECT_EQ(dir + "/." + target + "." + host + "." + std::to_string((long)getpid()) +
                      ".tmp",
                  temp_seen);
        EXPECT_EQ("new\n", read_file_bytes(dir + "/" + target));
    }
    for (const Leftover &l : leftovers) {
        SCOPED_TRACE(l.name);
        if (l.kind == LEFT_FOREIGN && geteuid() != 0)
            continue;
        struct stat st;
        EXPECT_EQ(!l.removed, lstat((dir + "/" + l.name).c_str(), &st) == 0);
    }
    EXPECT_EQ("user\n", read_file_bytes(user_file));
}

/* A write ended by SIGTERM, SIGINT or SIGHUP (a closed terminal) removes its temporary
 * file, the target keeps its old content and the signal still ends the process; a
 * file-size limit fails the write (code 3) instead of killing the process, with no
 * temporary left. */
TEST(KflFileReplace, SignalsDuringAWriteLeaveNoTemporary)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file_bytes(dir + "/c.kres", "old\n"));
        const int status = in_child([&]() {
            return kfl_file_write_safely(dir + "/c.kres", [&](const std::string &temp) {
                write_file_bytes(temp, "half");
                raise(sig);
                return 0;
            });
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(std::vector<std::string>{"c.kres"}, sorted_entries(dir));
        EXPECT_EQ("old\n", read_file_bytes(dir + "/c.kres"));
    }
    const std::string dir = make_temp_dir();
    ASSERT_TRUE(write_file_bytes(dir + "/c.kvfm", "old\n"));
    const int status = in_child([&]() {
        struct rlimit lim;
        getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &lim);
        return kfl_file_write_safely(dir + "/c.kvfm", [&](const std::string &temp) {
            FILE *out = std::fopen(temp.c_str(), "wb");
            if (out == nullptr)
                return 3;
            const std::string block(4096, 'x');
            const bool written = std::fwrite(block.data(), 1, block.size(), out) == block.size();
            const bool closed = std::fclose(out) == 0;
            return written && closed ? 0 : 3;
        });
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(3, WEXITSTATUS(status));
    EXPECT_EQ(std::vector<std::string>{"c.kvfm"}, sorted_entries(dir));
    EXPECT_EQ("old\n", read_file_bytes(dir + "/c.kvfm"));
}

/* A signal the process ignores when a write starts (a background job's SIGINT, nohup's
 * SIGHUP) stays ignored through it: the write goes on in its one temporary file, which
 * replaces the target whole, and the signal is still ignored afterwards. */
TEST(KflFileReplace, IgnoredSignalStaysIgnoredDuringAWrite)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file_bytes(dir + "/c.kres", "old\n"));
        const int status = in_child([&]() {
            std::signal(sig, SIG_IGN);
            const int code = kfl_file_write_safely(dir + "/c.kres", [&](const std::string &temp) {
                const int first = kfl_kw_write_string(temp, 'w', "FIRST", "1");
                raise(sig);
                const int second = kfl_kw_write_string(temp, 'a', "SECOND", "2");
                return first != 0 ? first : second;
            });
            struct sigaction now;
            sigaction(sig, nullptr, &now);
            return now.sa_handler == SIG_IGN ? code : 100;
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(0, WEXITSTATUS(status));
        EXPECT_EQ("FIRST 1\nSECOND 2\n", read_file_bytes(dir + "/c.kres"));
        EXPECT_EQ(std::vector<std::string>{"c.kres"}, sorted_entries(dir));
    }
}

namespace {

/* A program's own SIGINT handler that lets the run go on. */
void go_on(int) {}

/* What happens to the temporary file's name in the middle of a write. */
struct SwapCase {
    const char *name;
    void (*swap)(const std::string &temp);
};

const SwapCase kSwapCases[] = {
    {"name removed", [](const std::string &temp) { EXPECT_EQ(0, unlink(temp.c_str())); }},
    {"name made again by an appending writer",
     [](const std::string &temp) {
         EXPECT_EQ(0, unlink(temp.c_str()));
         EXPECT_EQ(0, kfl_kw_write_string(temp, 'a', "SECOND", "2"));
     }},
    {"name turned into a symbolic link",
     [](const std::string &temp) {
         EXPECT_EQ(0, unlink(temp.c_str()));
         EXPECT_EQ(0, symlink("other", temp.c_str()));
     }},
    {"SIGINT handled by the program, the writer appends on",
     [](const std::string &temp) {
         raise(SIGINT);
         EXPECT_EQ(0, kfl_kw_write_string(temp, 'a', "SECOND", "2"));
     }},
};

} // namespace

/* A write whose temporary file is no longer the file it created, by the time it would be
 * renamed, fails: the target keeps its old content and the stray file at the temporary
 * name goes; what a link there named stays. */
TEST(KflFileReplace, TemporarySwappedDuringAWriteFailsIt)
{
    for (const SwapCase &c : kSwapCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file_bytes(dir + "/c.kres", "old\n"));
        ASSERT_TRUE(write_file_bytes(dir + "/other", "other\n"));
        const int status = in_child([&]() {
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            sigemptyset(&action.sa_mask);
            action.sa_handler = go_on;
            sigaction(SIGINT, &action, nullptr);
            return kfl_file_write_safely(dir + "/c.kres", [&](const std::string &temp) {
                const int code = kfl_kw_write_string(temp, 'w', "FIRST", "1");
                c.swap(temp);
                return code;
            });
        });
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(3, WEXITSTATUS(status));
        EXPECT_EQ("old\n", read_file_bytes(dir + "/c.kres"));
        EXPECT_EQ("other\n", read_file_bytes(dir + "/other"));
        const std::vector<std::string> expect = {"c.kres", "other"};
        EXPECT_EQ(expect, sorted_entries(dir));
    }
}

/* A signal that comes the moment the temporary file exists, before anything else is done
 * with it, removes it too and still ends the process. */
TEST(KflFileReplace, SignalRightAfterTheCreateLeavesNoTemporary)
{
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file_bytes(dir + "/c.kres", "old\n"));
        const int status = in_child([&]() {
            static int s_sig;
            s_sig = sig;
            kfl_file_replace_set_create_hook([](const std::string &) { raise(s_sig); });
            return kfl_file_write_safely(dir + "/c.kres", [&](const std::string &temp) {
                return write_file_bytes(temp, "new\n") ? 0 : 3;
            });
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(std::vector<std::string>{"c.kres"}, sorted_entries(dir));
        EXPECT_EQ("old\n", read_file_bytes(dir + "/c.kres"));
    }
}

/* ---- a writer that throws ------------------------------------------------------------ */

namespace {

/* The open descriptors of the process. */
int open_descriptors()
{
    int count = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    while (const struct dirent *entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

/* The handler of sig now. */
void (*disposition(int sig))(int)
{
    struct sigaction now;
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

/* Where the exception comes from. */
struct ThrowCase {
    const char *name;
    bool from_hook; /* the create hook throws, else the writer after its first bytes */
};

const ThrowCase kThrowCases[] = {
    {"the writer, half way", false},
    {"the moment the temporary exists", true},
};

} // namespace

/* A std::bad_alloc (a refused allocation) while the content is written leaves the write
 * through its exception, and the write still lets go of all it held: no temporary file
 * is left, the target keeps its old content, the temporary file is closed, the signal
 * dispositions are those from before, and the next write is guarded again. */
TEST(KflFileReplace, WriterThatThrowsLeavesNothingBehind)
{
    for (const ThrowCase &c : kThrowCases) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        ASSERT_TRUE(write_file_bytes(dir + "/c.kres", "old\n"));
        const int descriptors = open_descriptors();
        const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
        void (*before[4])(int);
        for (int k = 0; k < 4; k++)
            before[k] = disposition(sigs[k]);
        if (c.from_hook)
            kfl_file_replace_set_create_hook([](const std::string &) { throw std::bad_alloc(); });
        bool thrown = false;
        try {
            kfl_file_write_safely(dir + "/c.kres", [](const std::string &temp) -> int {
                write_file_bytes(temp, "half");
                throw std::bad_alloc();
            });
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        kfl_file_replace_set_create_hook(nullptr);
        EXPECT_TRUE(thrown);
        EXPECT_EQ(std::vector<std::string>{"c.kres"}, sorted_entries(dir));
        EXPECT_EQ("old\n", read_file_bytes(dir + "/c.kres"));
        EXPECT_EQ(descriptors, open_descriptors());
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(before[k], disposition(sigs[k])) << "signal " << sigs[k];
        /* The guard is free again: the next write holds the signals itself. */
        void (*during)(int) = before[1];
        EXPECT_EQ(0, kfl_file_write_safely(dir + "/c.kres", [&](const std::string &temp) {
                      during = disposition(SIGTERM);
                      return write_file_bytes(temp, "new\n") ? 0 : 3;
                  }));
        EXPECT_NE(before[1], during);
        EXPECT_EQ("new\n", read_file_bytes(dir + "/c.kres"));
    }
}

/* ---- names as long as the file system takes ----------------------------------------- */

namespace {

/* A name of bytes bytes: "n" and digits, ending in ".kres", or made of the two-byte
 * character "é" (with a last "x" where bytes is odd). */
std::string long_name(size_t bytes, bool two_byte = false)
{
    std::string name;
    if (two_byte) {
        while (name.size() + 2 <= bytes)
            name += "\xc3\xa9";
        if (name.size() < bytes)
            name += "x";
        return name;
    }
    while (name.size() + 5 < bytes)
        name += (char)('0' + name.size() % 10);
    return name + ".kres";
}

/* The file name of path. */
std::string base_name(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

/* True when text is whole UTF-8 characters: no cut one at its end. */
bool whole_characters(const std::string &text)
{
    size_t k = 0;
    while (k < text.size()) {
        const unsigned char c = (unsigned char)text[k];
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (k + length > text.size())
            return false;
        k += length;
    }
    return true;
}

} // namespace

/* A file whose name fits the file system is written, however little room its name
 * leaves: the temporary file's name fits too.  Up to the name that leaves room for the
 * host and the longest pid the temporary name spells the name whole; beyond, the name
 * is cut (on a character's boundary) and its hash follows. */
TEST(KflFileReplace, NameAsLongAsTheFileSystemTakesIsWritten)
{
    const std::string dir = make_temp_dir();
    const size_t limit = (size_t)pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 100u);
    /* ".", name, ".", host, ".", 7 digits, ".tmp" */
    const size_t whole = limit - this_host().size() - 14;
    struct Case { const char *name; size_t bytes; bool two_byte; bool spelled_whole; };
    const Case kCases[] = {
        {"the longest spelled whole", whole, false, true},
        {"one byte more", whole + 1, false, false},
        {"the longest name", limit, false, false},
        {"the longest but one", limit - 1, false, false},
        {"two-byte characters", limit - 1, true, false},
        {"two-byte characters, one byte over an even count", limit, true, false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string name = long_name(c.bytes, c.two_byte);
        ASSERT_EQ(c.bytes, name.size());
        std::string temp;
        EXPECT_EQ(0, kfl_file_write_safely(dir + "/" + name, [&](const std::string &file) {
                      temp = base_name(file);
                      return write_file_bytes(file, "new\n") ? 0 : 3;
                  }));
        EXPECT_EQ("new\n", read_file_bytes(dir + "/" + name));
        EXPECT_LE(temp.size(), limit);
        const std::string tail = "." + this_host() + "." + std::to_string((long)getpid()) + ".tmp";
        ASSERT_GT(temp.size(), tail.size());
        EXPECT_EQ(tail, temp.substr(temp.size() - tail.size())) << temp;
        const std::string part = temp.substr(1, temp.size() - tail.size() - 1);
        if (c.spelled_whole) {
            EXPECT_EQ(name, part);
        } else {
            ASSERT_EQ(17u + part.find('~'), part.size()) << part;
            EXPECT_EQ(0u, name.compare(0, part.size() - 17, part, 0, part.size() - 17));
            EXPECT_TRUE(whole_characters(part.substr(0, part.size() - 17))) << part;
        }
        EXPECT_EQ(0, unlink((dir + "/" + name).c_str()));
        EXPECT_TRUE(sorted_entries(dir).empty());
    }
}

/* The temporary file of a dead writer of a long name is found by its cut name and hash:
 * it goes, and that of another long name cut to the same bytes stays. */
TEST(KflFileReplace, LeftoverOfALongNameIsRemoved)
{
    const std::string dir = make_temp_dir();
    const size_t limit = (size_t)pathconf(dir.c_str(), _PC_NAME_MAX);
    const std::string name = long_name(limit);
    std::string other = name;
    other[limit - 6] = 'x'; /* the same up to its last bytes */
    std::map<std::string, std::string> leftover;
    const std::string dead = std::to_string((long)dead_pid());
    const std::string own = std::to_string((long)getpid());
    for (const std::string &n : {name, other}) {
        std::string temp;
        ASSERT_EQ(0, kfl_file_write_safely(dir + "/" + n, [&](const std::string &file) {
                      temp = base_name(file);
                      return write_file_bytes(file, "new\n") ? 0 : 3;
                  }));
        const size_t at = temp.rfind("." + own + ".tmp");
        ASSERT_NE(std::string::npos, at);
        leftover[n] = temp.substr(0, at + 1) + dead + ".tmp";
        ASSERT_TRUE(write_file_bytes(dir + "/" + leftover[n], "half"));
    }
    ASSERT_NE(leftover[name], leftover[other]);
    ASSERT_EQ(0, kfl_file_write_safely(dir + "/" + name, [](const std::string &file) {
                  return write_file_bytes(file, "again\n") ? 0 : 3;
              }));
    const std::vector<std::string> entries = sorted_entries(dir);
    EXPECT_EQ(entries.end(), std::find(entries.begin(), entries.end(), leftover[name]));
    EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(), leftover[other]));
    EXPECT_EQ(3u, entries.size());
}

/* A write that fails keeps the system's reason for the caller's line; a success or a
 * failure of the writer's own clears it. */
TEST(KflFileReplace, FailedWriteKeepsTheSystemsReason)
{
    const std::string dir = make_temp_dir();
    const size_t limit = (size_t)pathconf(dir.c_str(), _PC_NAME_MAX);
    ASSERT_EQ(0, mkdir((dir + "/folder").c_str(), 0700));
    struct Case { const char *name; std::string target; int write_code; int reason; };
    const Case kCases[] = {
        {"a name longer than the file system takes", dir + "/" + long_name(limit + 1), 0,
         ENAMETOOLONG},
        {"a directory in the target's place", dir + "/folder", 0, EISDIR},
        {"a folder that is not there", dir + "/missing/c.kres", 0, ENOENT},
        {"a success", dir + "/c.kres", 0, 0},
        {"the writer's own failure", dir + "/c.kres", 6, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const int code = kfl_file_write_safely(c.target, [&](const std::string &file) {
            write_file_bytes(file, "new\n");
            return c.write_code;
        });
        EXPECT_EQ(c.reason == 0 ? c.write_code : 3, code);
        EXPECT_EQ(c.reason, kfl_file_write_errno()) << std::strerror(kfl_file_write_errno());
    }
    const std::vector<std::string> expect = {"c.kres", "folder"};
    EXPECT_EQ(expect, sorted_entries(dir));
}
