/*
 * kfl_viewfactor_workers.h -- what the view-factor computation (kfl_viewfactor.cpp) and
 * the scheduling of its workers (kfl_viewfactor_workers.cpp) share: a worker, an eye's
 * place, the room left for rows, one eye's row and console line, and the pool of
 * further workers.  Not for callers outside the view factors; they use kfl_viewfactor.h.
 * The pool starts threads: see docs/threads.md.
 */
#ifndef KFL_VIEWFACTOR_WORKERS_H
#define KFL_VIEWFACTOR_WORKERS_H

#include <string>
#include <vector>

struct KFL_KvfmStream;
struct KFL_ViewFactorMatrix;
struct KGL_Hemicube;

/* Rows a pool of workers may hold computed but not yet stored, per worker.  Rows are
 * stored in eye order, so one late eye (a worker that waits for the processor or for a
 * fresh page) holds up the others once they have run this far ahead of it. */
const int KFL_VIEW_FACTOR_ROWS_PER_WORKER = 24;

/* Where an eye looks from, found on the calling thread (the surfaces and the frame use
 * the kgl memory manager): seen false when its normals sum to zero. */
struct KFL_EyePlace {
    bool seen;
    double eye[3], direction[3], frame[9];
};

/* One worker: its hemicube (null for a further worker until its thread makes its own)
 * and its dense accumulator, reused from eye to eye; sums is all 0 between eyes. */
struct KFL_ViewFactorWorker {
    KGL_Hemicube *hemicube;
    std::vector<double> sums;
    std::vector<int> touched;
};

/* What storing the rows needs beside the block: the room the rows may take and the
 * entries stored so far. */
struct KFL_RowRoom {
    long long reserved, max_bytes;
    long long entries;
};

/* Every eye's place (places holds one per eye), on the calling thread. */
void kfl_view_factor_place_eyes(const KFL_ViewFactorMatrix &m,
                                std::vector<KFL_EyePlace> &places);

/* One eye's row from a worker: the positive sums in ascending column.  Only the entries
 * the eye touched are read and cleared; a row touching most columns is read densely,
 * which gives the same row. */
void kfl_view_factor_eye_row(KFL_ViewFactorWorker &w, const KFL_EyePlace &place,
                             std::vector<int> &columns, std::vector<double> &values);

/* Prints one eye's console line; false for an eye whose normals sum to zero (after its
 * warning): its row stays empty. */
bool kfl_view_factor_print_eye(const KFL_ViewFactorMatrix &m, int eye,
                               const KFL_EyePlace &place, const std::string &bar);

/* True when an eye's row of n entries may be stored (else the one line that refuses the
 * rows' size on standard error); room then counts it. */
bool kfl_view_factor_row_fits(const KFL_ViewFactorMatrix &m, int eye, int n, KFL_RowRoom &room);

/* The further workers of a computation (workers 1 ..), with the calling thread as
 * worker 0. */
struct KFL_ViewFactorPool;

/* Starts the further workers of workers (each makes its hemicube and accumulator on its
 * own thread, then waits for kfl_view_factor_pool_first_ready); null when no pool could
 * be made (the calling thread then computes every row).  The pool ends with
 * kfl_view_factor_pool_rows or kfl_view_factor_pool_stop. */
KFL_ViewFactorPool *kfl_view_factor_pool_start(KFL_ViewFactorMatrix &m, int resolution,
                                               int buckets,
                                               std::vector<KFL_ViewFactorWorker> &workers);

/* Tells the further workers that m's hemicube holds the emitter surface: they take its
 * facets. */
void kfl_view_factor_pool_first_ready(KFL_ViewFactorPool *pool);

/* Stops the further workers where they are, waits for them and frees the pool. */
void kfl_view_factor_pool_stop(KFL_ViewFactorPool *pool);

/* Every eye's row on the pool, the calling thread worker 0 (its hemicube given the
 * emitter surface), into a block reserved for every row dense, which stays in place:
 * rows stored in eye order after their console lines, each published to a stream (when
 * given, started here). places receives every eye's place.  Waits for the workers and
 * frees the pool.  False when a row did not fit (its line printed).  When a worker or
 * this thread ran out of memory, every worker is stopped and joined and the pool freed,
 * then std::bad_alloc is thrown (a stream started here is left to the caller to end). */
bool kfl_view_factor_pool_rows(KFL_ViewFactorPool *pool, KFL_ViewFactorMatrix &m,
                               std::vector<KFL_ViewFactorWorker> &workers,
                               std::vector<KFL_EyePlace> &places, const std::string &bar,
                               KFL_RowRoom &room, KFL_KvfmStream *stream);

#endif
