/*
 * bench_keyword_read.cpp -- speed of the keyword readers on large tables as the writers
 * write them: an int table of 4 columns and a double table of 3 columns (the shapes of
 * a mesh's element and node tables) of 10^5 and 10^6 rows, read by the taken reader and
 * by the strict reader, and the keyword positions scan over the same files.  The
 * "per_value" counter is the time per table value (per word for the scan).  The files
 * are written once into a temporary directory that is removed at the end.  Run by hand.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <unistd.h>

#include "kfl_keyword_read.h"
#include "kfl_keyword_write.h"

namespace {

/* The temporary directory of the table files, removed with its files at exit. */
struct BenchFiles {
    std::string dir;
    std::map<std::string, bool> written;
    ~BenchFiles()
    {
        for (const auto &f : written)
            std::remove(f.first.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }
};

/* The table of rows rows under keyword "table:", behind a keyword "head:" and followed
 * by a keyword "tail:", written once per shape and size. */
std::string cached_table(int rows, bool ints)
{
    static BenchFiles files;
    if (files.dir.empty()) {
        char pattern[] = "/tmp/bench_keyword_read_XXXXXX";
        if (mkdtemp(pattern))
            files.dir = pattern;
    }
    const std::string path =
        files.dir + (ints ? "/ints_" : "/doubles_") + std::to_string(rows) + ".kwd";
    if (files.written[path])
        return path;
    kfl_kw_write_string(path, 'w', "head:", "table");
    kfl_kw_write_string(path, 'a', "#", "a comment line");
    if (ints) {
        KGL_IntegerMatrix m(rows, 4);
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < 4; j++)
                m(i, j) = (int)(((long long)i * 7919 + j * 104729) % 1000003);
        kfl_kw_write_int_matrix(path, 'a', "table:", m);
    } else {
        KGL_Matrix m(rows, 3);
        for (int i = 0; i < rows; i++)
            for (int j = 0; j < 3; j++)
                m(i, j) = (i % 1000 - 500) * 0.001234567 + j * 1e-3;
        kfl_kw_write_double_matrix(path, 'a', "table:", m);
    }
    kfl_kw_write_int(path, 'a', "tail:", 1);
    files.written[path] = true;
    return path;
}

void per_value(benchmark::State &state, long long values)
{
    state.counters["values"] = (double)values;
    state.counters["per_value"] =
        benchmark::Counter((double)values, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

/* range(0): rows; range(1): 1 for the int table, 0 for the double one. */
void BM_TableTaken(benchmark::State &state)
{
    const int rows = (int)state.range(0);
    const bool ints = state.range(1) == 1;
    const std::string path = cached_table(rows, ints);
    const int columns = ints ? 4 : 3;
    long long taken = 0;
    for (auto _ : state) {
        if (ints) {
            KGL_IntegerMatrix m;
            kfl_kw_read_int_matrix_taken_at(0, path, "table:", rows, columns, m, taken);
        } else {
            KGL_Matrix m;
            kfl_kw_read_double_matrix_taken_at(0, path, "table:", rows, columns, m, taken);
        }
        benchmark::DoNotOptimize(taken);
    }
    if (taken != (long long)rows * columns)
        state.SkipWithError("the taken reader did not take every value");
    per_value(state, (long long)rows * columns);
}

void BM_TableStrict(benchmark::State &state)
{
    const int rows = (int)state.range(0);
    const bool ints = state.range(1) == 1;
    const std::string path = cached_table(rows, ints);
    const int columns = ints ? 4 : 3;
    long long taken = 0;
    KFL_KwBadWord bad;
    for (auto _ : state) {
        if (ints) {
            KGL_IntegerMatrix m;
            kfl_kw_read_int_matrix_strict_at(0, path, "table:", rows, columns, m, taken, bad);
        } else {
            KGL_Matrix m;
            kfl_kw_read_double_matrix_strict_at(0, path, "table:", rows, columns, m, taken, bad);
        }
        benchmark::DoNotOptimize(taken);
    }
    if (taken != (long long)rows * columns || bad.stop != KFL_KW_STOP_NONE)
        state.SkipWithError("the strict reader did not take every value");
    per_value(state, (long long)rows * columns);
}

/* The positions scan of three keywords over the whole file. */
void BM_FindPositions(benchmark::State &state)
{
    const int rows = (int)state.range(0);
    const bool ints = state.range(1) == 1;
    const std::string path = cached_table(rows, ints);
    KGL_StringVector keywords(3);
    keywords[0] = "head:";
    keywords[1] = "table:";
    keywords[2] = "tail:";
    KGL_IntegerVector positions, counts;
    for (auto _ : state) {
        kfl_kw_find_positions_counted(path, keywords, positions, counts);
        benchmark::DoNotOptimize(positions.count);
    }
    per_value(state, (long long)rows * (ints ? 4 : 3));
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"rows", "ints"});
    for (int ints : {1, 0})
        for (int rows : {100000, 1000000})
            b->Args({rows, ints});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TableTaken)->Apply(sizes);
BENCHMARK(BM_TableStrict)->Apply(sizes);
BENCHMARK(BM_FindPositions)->Apply(sizes);

} // namespace
