/*
 * kfl_viewfactor.h -- the view-factor computation: patches and eyes from the face groups
 * (kfl_patches.h), a ray-cast hemicube (kgl_hemicube.h) placed at every eye, the
 * emitting faces rendered into it and one sparse row per eye stored in a
 * KFL_ViewFactorMatrix.  The kgl library and memory managers live only inside one
 * computation, which creates and frees all its objects.  A factor comes from one eye
 * per patch (the patch's mean centre and mean normal), so it is exact only for patches
 * small against their distance.  The rows run on a pool of threads (as many as the worker
 * pool's count, kgl_thread_pool_threads), the calling thread one of them; each eye's console line and row are stored by one
 * worker at a time, in eye order.  Everything else, the kgl objects included, stays on
 * the calling thread, apart from a .kvfm written while the rows are stored
 * (KFL_KvfmStream).  Progress goes to standard output, the errors to standard error.
 * The computation starts threads: see docs/threads.md.
 */
#ifndef KFL_VIEWFACTOR_H
#define KFL_VIEWFACTOR_H

#include "kgl_vector.h"

struct KFL_KvfmStream;
struct KFL_Mesh;
struct KFL_ViewFactorMatrix;

/* Buckets per face side b for hemicube resolution r: r / 10 when r is a positive
 * multiple of 20, else r / 8 for a positive multiple of 16, else r / 4 for a positive
 * multiple of 8; 0 for any other r (no hemicube possible). */
int kfl_view_factor_buckets(int resolution);

/* Starts the library manager (its start lines), switches memory tracking off and sets
 * the memory manager's search mode to 1.  The argument is not used. */
void kfl_view_factor_init_library(int unused);

/* The memory limit of kgl_memory_limit() (kgl_memory_fit.h): the machine's physical
 * memory unless a test has set an override; the room of
 * kfl_view_factor_matrix_compute_rows. */
long long kfl_view_factor_memory();

/* True when hemicubes of bytes in all take at most half of max_bytes (both in bytes):
 * the rule every hemicube size of a computation is held to, the view-factor rows
 * needing the rest. */
bool kfl_view_factor_hemicubes_fit(long long bytes, long long max_bytes);

/* Rebuilds the rows from the matrix's emitter surface, eye surfaces and eye list at
 * resolution r: computed false, patch_count empty rows, then one row per eye.  A
 * resolution outside the bucket rule prints the five error lines on standard error and
 * returns false without building a hemicube or any row.  The eyes' rows are computed by
 * as many workers as kgl_thread_pool_threads gives, each with its own hemicube and
 * accumulator, fewer when their memory does not fit; the rows, the console lines (one per eye, in eye
 * order, with the ticks a render over the emitter surface shows) and every message are
 * the same whatever the count.  Sizes are checked before each allocation against
 * max_bytes: a hemicube of more than 2^31 - 1 cells or half of max_bytes, or rows (12
 * bytes per stored entry, 8 per patch and 8 for the block, and 36 per patch for the
 * first worker's accumulator) that do not fit in what the hemicubes, further workers
 * and a pool's row buffers leave, print one "ERROR: KFL: " line naming the size on
 * standard error and return false (computed false; rows stored so far stay until the
 * next computation).  An eye
 * whose normals sum to zero gets an empty row and a warning on standard error.  The
 * first worker's hemicube stays in the matrix for the clean-up, with every worker's ray
 * tests counted in it.  With a stream (not started), rows computed by several workers
 * are written to its file as they are stored (kfl_kvfm_stream_start, with the matrix's
 * patch count and face list); the stream is left with every row read when the rows
 * were computed and ended without its file otherwise.  Returns true when the rows were
 * computed (computed set).  Where the system refuses memory (the first hemicube, with
 * its "ERROR: KFL: no memory for a hemicube ..." line first, or a std::bad_alloc on any
 * worker) it throws std::bad_alloc, computed false and every hemicube freed, once every
 * worker it started is joined and the stream ended without its file. */
bool kfl_view_factor_matrix_compute_rows_within(KFL_ViewFactorMatrix &m, int resolution,
                                                long long max_bytes,
                                                KFL_KvfmStream *stream = nullptr);

/* kfl_view_factor_matrix_compute_rows_within with kfl_view_factor_memory() as room. */
bool kfl_view_factor_matrix_compute_rows(KFL_ViewFactorMatrix &m, int resolution,
                                         KFL_KvfmStream *stream = nullptr);

/* Frees the hemicube, the surfaces and every facet and vertex object they hold (each
 * once), prints "MEMORY CLEANUP" with two progress lines, finalises the library manager
 * and clears the matrix's surface and hemicube handles.  Returns the finalisation's
 * result (0). */
int kfl_view_factor_matrix_cleanup(KFL_ViewFactorMatrix &m);

/* The whole computation at resolution r with one entry per face-group row in
 * patch_size, patch_angle (degrees), emitters and receivers (1 marks a group): library
 * start, patch division, rows, clean-up.  A mesh without faces gives a matrix without
 * rows; no emitting face gives empty rows.  Returns false (matrix rows not computed,
 * computed false) when the rows could not be computed (an unusable resolution, or a
 * hemicube or rows too large for the machine's memory: kfl_view_factor_matrix_compute_rows);
 * true otherwise.  A stream is handed to kfl_view_factor_matrix_compute_rows. */
bool kfl_view_factor_matrix_compute(int resolution, const KGL_Vector &patch_size,
                                    const KGL_Vector &patch_angle,
                                    const KGL_IntegerVector &emitters,
                                    const KGL_IntegerVector &receivers, KFL_Mesh &mesh,
                                    KFL_ViewFactorMatrix &m, KFL_KvfmStream *stream = nullptr);

/* Stores the computed matrix in stream.path: ends the stream's write, keeping its file,
 * when the computation started it, else writes the matrix as held
 * (kfl_view_factor_matrix_write).  The file's bytes are the same either way.  Returns
 * 0, or 3 when path is not writable or a write, the close or the rename failed; throws
 * std::bad_alloc, the file not written, when the write ran out of memory. */
int kfl_view_factor_matrix_save(const KFL_ViewFactorMatrix &m, KFL_KvfmStream &stream);

#endif
