/*
 * calmor_refused_thread_test.cpp -- a run in which the system refuses a thread goes on
 * with that place's fallback (docs/threads.md) and leaves the same files and text as a
 * run without the refusal, for every place that starts a thread; a thread that runs out
 * of memory at its entry, or an array the library is refused on a thread beside others,
 * ends the run cleanly or lets it go on.  The runs go through helper programs
 * (calmor_refused_thread_run, calmor_thread_alloc_run) that set the hooks in a process
 * of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calmor_case_builders.h"
#include "calmor_radiation_builders.h"
#include "capture.h"
#include "kfl_test_files.h"
#include "kgl_thread_start.h"

namespace {

/* Appends the mesh add to c, its nodes moved by dx along x, its groups after c's. */
void append_mesh(CaseMesh &c, const CaseMesh &add, double dx)
{
    const int nodes = (int)c.xyz.size() / 3;
    const int faces = (int)c.faces.size() / 3, bodies = (int)c.bodies.size() / 4;
    for (size_t k = 0; k < add.xyz.size(); k++)
        c.xyz.push_back(add.xyz[k] + (k % 3 == 0 ? dx : 0.0));
    for (int id : add.faces)
        c.faces.push_back(id + nodes);
    for (int id : add.bodies)
        c.bodies.push_back(id + nodes);
    for (CaseGroup g : add.face_groups) {
        for (int &m : g.members)
            m += faces;
        c.face_groups.push_back(g);
    }
    for (CaseGroup g : add.body_groups) {
        for (int &m : g.members)
            m += bodies;
        c.body_groups.push_back(g);
    }
}

/* A case that starts a thread at every site at 4 threads: an open box of shells
 * exchanging radiation (the neighbour search, the view factors on four workers with the
 * .kvfm written beside them, the pool counting the patch system's rows), and beside it a
 * solid block held at 300 and 400 K whose conduction system the sparse Cholesky
 * factorises with page requests (MATRIX_SOLVER 2, factors past 1 MiB).  Writes c.kmsh,
 * c.kprb and c.kres into dir. */
bool write_case(const std::string &dir)
{
    CaseMesh shape = radiation_open_box(4);
    const int box_groups = (int)shape.face_groups.size();
    append_mesh(shape, case_slab(13, 13, 13, 1.0, 1.0, 1.0), 2.0);
    KFL_Mesh mesh = case_build_mesh(shape);
    KFL_Problem p = radiation_open_box_problem(mesh, 0.02, 40);
    kfl_problem_set_matrix_solver(p, 2);
    /* The block's sides take no part in the exchange, each one patch. */
    KGL_IntegerVector emitters = p.emitters, receivers = p.receivers;
    KGL_Vector sizes = p.patch_size;
    for (int g = box_groups; g < mesh.face_groups.rows; g++) {
        emitters[g] = receivers[g] = 0;
        sizes[g] = 1.0;
    }
    kfl_problem_set_emitters(p, emitters);
    kfl_problem_set_receivers(p, receivers);
    kfl_problem_set_patch_sizes(p, sizes);
    case_set_temperature(p, 'f', box_groups, 300.0);
    case_set_temperature(p, 'f', box_groups + 1, 400.0);
    case_set_solid(p, 'b', 0, 20.0);
    return case_write(dir, "c", mesh, p);
}

/* text with the figures of its lines in seconds masked: a phase may take a second more
 * in one run than in another. */
std::string mask_times(const std::string &text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        if (line.find(" seconds") != std::string::npos)
            for (char &ch : line)
                if (ch >= '0' && ch <= '9')
                    ch = '#';
        out += line;
        start = end;
    }
    return out;
}

/* Where b first differs from a, for a failure message. */
std::string first_difference(const std::string &a, const std::string &b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        at++;
    return "differs from byte " + std::to_string(at) + " (sizes " + std::to_string(a.size()) +
           " and " + std::to_string(b.size()) + ")";
}

struct Outcome {
    ProgramResult run;
    std::map<std::string, std::string> files; /* the directory after the run */
};

Outcome run_in_fresh_copy(const std::string &program, const std::vector<std::string> &before,
                          const char *threads = "4")
{
    Outcome o;
    const std::string dir = make_temp_dir();
    EXPECT_TRUE(write_case(dir));
    ProgramCall call;
    call.program = program;
    call.args = before;
    call.args.insert(call.args.end(), {"--kprj", "c"});
    call.dir = dir;
    call.env = {std::string("CALMOR_THREADS=") + threads};
    o.run = program_run(call);
    o.files = directory_files(dir);
    return o;
}

} // namespace

TEST(CalmorRefusedThread, EverySiteFallsBackToTheSameRun)
{
    struct Case {
        const char *name;
        KGL_ThreadSite site;
        int starts; /* starts there that go on before the refusals */
    };
    static const Case kCases[] = {
        /* the run takes the workers that did start, down to the calling thread alone */
        {"pool: its second thread refused", KGL_THREAD_POOL_WORKER, 1},
        {"pool: every thread refused", KGL_THREAD_POOL_WORKER, 0},
        /* the pages fault in at the factorisation's first writes, as without a request */
        {"page requests refused", KGL_THREAD_PAGE_REQUESTS, 0},
        /* the calling thread takes every eye and makes the places */
        {"view factors: the second worker refused", KGL_THREAD_VIEW_FACTOR_SECOND, 0},
        /* the workers that did start share the eyes */
        {"view factors: the fourth worker refused", KGL_THREAD_VIEW_FACTOR_FURTHER, 1},
        {"view factors: the third worker refused", KGL_THREAD_VIEW_FACTOR_FURTHER, 0},
        /* the .kvfm is written whole on the calling thread once the rows are computed */
        {".kvfm writer refused", KGL_THREAD_KVFM_WRITER, 0},
        /* the calling thread searches after the facets, its text in the same place */
        {"neighbour search refused", KGL_THREAD_NEIGHBOR_SEARCH, 0},
    };
    const Outcome plain = run_in_fresh_copy(CALMOR_PROGRAM, {});
    ASSERT_EQ(plain.run.status, 0) << plain.run.out << plain.run.err;
    ASSERT_EQ(plain.files.count("c.kvfm"), 1u);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome refused =
            run_in_fresh_copy(CALMOR_REFUSED_THREAD_PROGRAM,
                              {std::to_string((int)c.site), std::to_string(c.starts)});
        const std::string tail = "refused starts: ";
        const size_t at = refused.run.err.rfind(tail);
        ASSERT_NE(at, std::string::npos) << refused.run.err;
        EXPECT_GT(std::stoi(refused.run.err.substr(at + tail.size())), 0)
            << "the run never started a thread there";
        EXPECT_EQ(refused.run.status, 0);
        const std::string err = refused.run.err.substr(0, at);
        EXPECT_TRUE(err == plain.run.err)
            << "standard error " << first_difference(plain.run.err, err);
        const std::string out = mask_times(refused.run.out), plain_out = mask_times(plain.run.out);
        EXPECT_TRUE(out == plain_out) << "standard output " << first_difference(plain_out, out);
        EXPECT_EQ(refused.files.size(), plain.files.size());
        for (const auto &file : plain.files) {
            const auto other = refused.files.find(file.first);
            ASSERT_NE(other, refused.files.end()) << file.first;
            EXPECT_TRUE(other->second == file.second)
                << file.first << " " << first_difference(file.second, other->second);
        }
    }
}

namespace {

/* True when err's last line is the out-of-memory line. */
bool ends_with_out_of_memory(const std::string &err)
{
    const std::string line = "ERROR: out of memory: cannot allocate ";
    const size_t at = err.rfind(line);
    return at != std::string::npos && (at == 0 || err[at - 1] == '\n') &&
           err.find('\n', at) == err.size() - 1;
}

/* What is wrong with the files of a run that ended with the out-of-memory line, by the
 * failure rule: no results file and no temporary file; the view factors, when stored,
 * as the plain run stored them and with them the problem file's VISIBILITY 0 rewrite;
 * every other file as the case was written.  Empty when nothing is. */
std::string failure_files_fault(const std::map<std::string, std::string> &before,
                                const std::map<std::string, std::string> &plain,
                                const std::map<std::string, std::string> &files)
{
    const bool stored = files.count("c.kvfm") > 0;
    for (const auto &f : files) {
        const bool from_plain = f.first == "c.kvfm" || (stored && f.first == "c.kprb");
        const std::map<std::string, std::string> &want = from_plain ? plain : before;
        const auto w = want.find(f.first);
        if (w == want.end())
            return f.first + " was left";
        if (w->second != f.second)
            return f.first + " " + first_difference(w->second, f.second);
    }
    for (const auto &f : before)
        if (files.count(f.first) == 0)
            return f.first + " is gone";
    return "";
}

/* Judges a run of the helper program that failed a thread or refused an array against
 * the plain run: it ended by exit, its standard output ends with "<tail><count>" (the
 * count is returned, -1 after a failure), and it either went on as the plain run (the
 * same text and files) or ended with exit code 1, the out-of-memory line last and its
 * files as the failure rule says (before: the case as written). */
long long judge_failed_run(const Outcome &failed, const Outcome &plain,
                           const std::map<std::string, std::string> &before,
                           const std::string &tail, bool goes_on)
{
    if (failed.run.signal != 0 || failed.run.timed_out) {
        ADD_FAILURE() << "ended by signal " << failed.run.signal
                      << (failed.run.timed_out ? ", timed out" : "") << ": "
                      << failed.run.err.substr(
                             failed.run.err.size() - std::min<size_t>(failed.run.err.size(), 300));
        return -1;
    }
    const size_t at = failed.run.out.rfind(tail);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << tail << "\" in: " << failed.run.out;
        return -1;
    }
    const std::string out = mask_times(failed.run.out.substr(0, at));
    if (goes_on) {
        EXPECT_EQ(failed.run.status, 0) << failed.run.err;
        EXPECT_TRUE(failed.run.err == plain.run.err)
            << "standard error " << first_difference(plain.run.err, failed.run.err);
        const std::string plain_out = mask_times(plain.run.out);
        EXPECT_TRUE(out == plain_out) << "standard output " << first_difference(plain_out, out);
        EXPECT_TRUE(failed.files == plain.files);
    } else {
        EXPECT_EQ(failed.run.status, 1);
        EXPECT_TRUE(ends_with_out_of_memory(failed.run.err)) << failed.run.err;
        const std::string fault = failure_files_fault(before, plain.files, failed.files);
        EXPECT_TRUE(fault.empty()) << fault;
    }
    return std::atoll(failed.run.out.c_str() + at + tail.size());
}

} // namespace

/* A std::bad_alloc at the entry of a thread of each site (as when an allocation there is
 * refused) is caught on that thread and made known to the thread that joins it: the run
 * either goes on without that thread's work, with the files and text of a plain run, or
 * ends, once every thread it started is joined, with exit code 1, the out-of-memory line
 * last and its files as the failure rule says.  Without the catches the failure reached
 * std::terminate (SIGABRT), and one on the calling thread unwound while the workers still
 * used what it freed. */
TEST(CalmorRefusedThread, AnAllocationFailureAtEverySiteEndsTheRunCleanly)
{
    struct Case {
        const char *name;
        KGL_ThreadSite site;
        int entries;     /* threads there that go on before the failures */
        bool goes_on;    /* the run goes on as a plain run; else it ends out of memory */
    };
    static const Case kCases[] = {
        /* the share of the failed worker is lost: the run ends */
        {"pool: its first thread fails", KGL_THREAD_POOL_WORKER, 0, false},
        {"pool: its second thread fails", KGL_THREAD_POOL_WORKER, 1, false},
        /* only advice: the pages fault in at the factorisation's first writes */
        {"page requests fail", KGL_THREAD_PAGE_REQUESTS, 0, true},
        /* a view-factor worker that fails as it starts does not start: the workers that
         * did take its eyes (the second one's failure leaves them all to the calling
         * thread) */
        {"view factors: the second worker fails", KGL_THREAD_VIEW_FACTOR_SECOND, 0, true},
        {"view factors: the third worker fails", KGL_THREAD_VIEW_FACTOR_FURTHER, 0, true},
        {"view factors: the fourth worker fails", KGL_THREAD_VIEW_FACTOR_FURTHER, 1, true},
        /* the .kvfm is not written: the run ends, its temporary file removed */
        {".kvfm writer fails", KGL_THREAD_KVFM_WRITER, 0, false},
        /* the calling thread searches anew, its text in the same place */
        {"neighbour search fails", KGL_THREAD_NEIGHBOR_SEARCH, 0, true},
    };
    const std::string written = make_temp_dir();
    ASSERT_TRUE(write_case(written));
    const std::map<std::string, std::string> before = directory_files(written);
    const Outcome plain = run_in_fresh_copy(CALMOR_PROGRAM, {});
    ASSERT_EQ(plain.run.status, 0) << plain.run.out << plain.run.err;
    ASSERT_EQ(plain.files.count("c.kvfm"), 1u);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome failed =
            run_in_fresh_copy(CALMOR_THREAD_ALLOC_PROGRAM,
                              {std::to_string((int)c.site), std::to_string(c.entries)});
        const long long failures =
            judge_failed_run(failed, plain, before, "failed threads: ", c.goes_on);
        if (failures >= 0) {
            EXPECT_GT(failures, 0) << "the run never started a thread there";
        }
    }
}

namespace {

/* The number after the last "label" in text, or -1. */
long long number_after(const std::string &text, const std::string &label)
{
    const size_t at = text.rfind(label);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + label.size());
}

/* The patch count and the entries of every row of .kvfm bytes (its layout:
 * kfl_kvfm.h); false when they do not hold that many rows. */
bool kvfm_entries(const std::string &bytes, long long &patches, long long &entries)
{
    int value = 0;
    size_t at = 0;
    const auto next = [&]() {
        if (at + 4 > bytes.size())
            return false;
        std::memcpy(&value, bytes.data() + at, 4);
        at += 4;
        return true;
    };
    if (!next())
        return false;
    patches = value;
    entries = 0;
    for (long long r = 0; r < patches; r++) {
        if (!next() || value < 0)
            return false;
        entries += value;
        at += 12 * (size_t)value;
    }
    return at <= bytes.size();
}

} // namespace

/* An array the library is refused (its allocation hook, the path a refusal by the
 * system takes) on the calling thread while threads it started run, or on such a
 * thread, at CALMOR_THREADS 8: the view factors on several workers with the .kvfm
 * written beside them, the neighbour search beside the facets.  The run either goes on
 * as a plain run (the search's thread: the calling thread searches anew) or ends, every
 * thread joined, with exit code 1, the out-of-memory line with the array's size last and
 * its files as the failure rule says, the writer's temporary file removed.  Without
 * that, the refusal ended the process where it happened, under the running threads:
 * the rows' block refused beside the writer left its temporary file in the case. */
TEST(CalmorRefusedThread, AnArrayRefusedBesideRunningThreadsEndsTheRunCleanly)
{
    enum Count { ANY, ROWS_RESERVED /* eyes x patches */, ROWS_STORED /* entries */ };
    struct Case {
        const char *name;
        const char *thread; /* "calling" (while its threads run) or "started" */
        Count count;
        int size;           /* bytes of an element, 0 for any */
        int skip;           /* such arrays granted before the one refused */
        bool goes_on;       /* the run goes on as a plain run; else it ends out of memory */
    };
    static const Case kCases[] = {
        {"calling thread: its first array beside a thread of its own (the search)",
         "calling", ANY, 0, 0, false},
        {"calling thread: the rows' columns reserved beside the view-factor workers",
         "calling", ROWS_RESERVED, 4, 0, false},
        {"calling thread: the rows' factors reserved beside the view-factor workers",
         "calling", ROWS_RESERVED, 8, 0, false},
        {"calling thread: the rows' columns shrunk beside the .kvfm writer", "calling",
         ROWS_STORED, 4, 0, false},
        {"calling thread: the rows' factors shrunk beside the .kvfm writer", "calling",
         ROWS_STORED, 8, 0, false},
        /* the calling thread searches anew, its text in the same place */
        {"a started thread: the neighbour search's table", "started", ANY, 0, 0, true},
        {"a started thread: a later array of the neighbour search", "started", ANY, 0, 3,
         true},
    };
    const std::string written = make_temp_dir();
    ASSERT_TRUE(write_case(written));
    const std::map<std::string, std::string> before = directory_files(written);
    const Outcome plain = run_in_fresh_copy(CALMOR_PROGRAM, {}, "8");
    ASSERT_EQ(plain.run.status, 0) << plain.run.out << plain.run.err;
    ASSERT_EQ(plain.files.count("c.kvfm"), 1u);
    long long patches = 0, entries = 0;
    ASSERT_TRUE(kvfm_entries(plain.files.at("c.kvfm"), patches, entries));
    const long long eyes = number_after(plain.run.out, "Number of eyes:");
    ASSERT_GT(eyes, 0) << plain.run.out;
    ASSERT_LT(entries, eyes * patches) << "the rows are not shrunk";
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const long long n = c.count == ROWS_RESERVED ? eyes * patches
                            : c.count == ROWS_STORED ? entries
                                                     : 0;
        const Outcome failed = run_in_fresh_copy(
            CALMOR_THREAD_ALLOC_PROGRAM,
            {"array", c.thread, std::to_string(n), std::to_string(c.size),
             std::to_string(c.skip)},
            "8");
        const long long refusals =
            judge_failed_run(failed, plain, before, "refused arrays: ", c.goes_on);
        if (refusals >= 0) {
            EXPECT_EQ(refusals, 1) << "the run never allocated such an array there";
        }
        if (!c.goes_on && n > 0) {
            /* The line names the refused array's size. */
            const std::string line = "ERROR: out of memory: cannot allocate " +
                                     std::to_string(n) + " elements of " +
                                     std::to_string(c.size) + " bytes\n";
            EXPECT_EQ(failed.run.err.rfind(line), failed.run.err.size() - line.size())
                << failed.run.err;
        }
    }
}
