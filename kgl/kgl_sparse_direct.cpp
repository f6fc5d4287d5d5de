/*
 * kgl_sparse_direct.cpp -- the SuiteSparse wrapper.  The matrix is gathered row by row
 * and transposed twice by counting sort, which gives both A and its transpose in
 * compressed columns with ascending row indices; A is symmetric exactly when the two are
 * equal.  CHOLMOD orders with its default (AMD, METIS where AMD fills too much) and
 * factorises supernodally for large systems; UMFPACK orders with COLAMD (its unsymmetric
 * strategy) and refines the solution with its default steps.  Neither library
 * prints: CHOLMOD's print level is 0 and no UMFPACK report routine is called.  Both
 * libraries are called through their 64-bit index interfaces (the _l_ and _dl_
 * routines), so a factor of more than 2^31 entries is sized, not overflowed.  Both
 * allocate through kgl_alloc_or_null (the hooks of kgl_sparse_direct_alloc.h, set once
 * before the first solve): a factor is fresh memory that CHOLMOD clears supernode by
 * supernode, and on huge pages that first touch costs a small part of what it does on
 * small pages.  The supernodal Cholesky and the LU call the BLAS, which under an
 * address-space or data limit must find room for its work buffer before their numeric
 * factorisation starts (kgl_blas_headroom.h).
 */
#include "kgl_sparse_direct.h"

#include <cholmod.h>
#include <omp.h>
#include <umfpack.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "kgl_alloc.h"
#include "kgl_blas_headroom.h"
#include "kgl_cholmod_views.h"
#include "kgl_console.h"
#include "kgl_dense_lu.h"
#include "kgl_memory_fit.h"
#include "kgl_signal_hold.h"
#include "kgl_skyline.h"
#include "kgl_sparse_direct_alloc.h"

namespace {

/* Element storage of the copies below from the library's allocator: they are large
 * and fresh, and on huge pages their first touch costs far fewer faults. */
template <typename T>
struct LibraryAllocator {
    using value_type = T;
    LibraryAllocator() = default;
    template <typename U>
    LibraryAllocator(const LibraryAllocator<U> &) {}
    T *allocate(size_t n) { return (T *)kgl_malloc((long long)n, (long long)sizeof(T)); }
    void deallocate(T *p, size_t) { free(p); }
    /* A sized copy is left as it comes (resize clears nothing): each is written whole
     * before it is read, and clearing first would be the first write to fresh pages. */
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new ((void *)p) U(std::forward<Args>(args)...);
    }
    template <typename U>
    void construct(U *p) noexcept
    {
        ::new ((void *)p) U;
    }
};

template <typename T, typename U>
bool operator==(const LibraryAllocator<T> &, const LibraryAllocator<U> &)
{
    return true;
}

template <typename T, typename U>
bool operator!=(const LibraryAllocator<T> &, const LibraryAllocator<U> &)
{
    return false;
}

template <typename T>
using LibraryVector = std::vector<T, LibraryAllocator<T>>;

/* A square matrix in compressed columns: column j holds rows index[start[j] ..
 * start[j+1]-1], ascending, with their values. */
struct Columns {
    long n = 0;
    LibraryVector<SuiteSparse_long> start;
    LibraryVector<SuiteSparse_long> index;
    LibraryVector<double> value;
};

/* Value of stored slot k of sparse row i (column j): a band hides what it excludes. */
double slot_value(const KGL_Matrix &A, int i, long long k, int j)
{
    return A.banded ? kgl_matrix_value(A, i, j) : A.values.elements[k];
}

/* Calls take(j, v) for every non-zero entry (i, j) of row i of A, in storage order. */
template <typename Take>
void walk_row(const KGL_Matrix &A, int i, Take take)
{
    if (A.sparse) {
        const long long base = (long long)i * A.bandwidth;
        for (int k = 0; k < A.bandwidth; k++) {
            const int j = A.slot_columns.elements[base + k];
            if (j == -1)
                break;
            const double v = slot_value(A, i, base + k, j);
            if (v != 0.0)
                take(j, v);
        }
    } else {
        for (int j = 0; j < A.cols; j++) {
            const double v = kgl_matrix_value(A, i, j);
            if (v != 0.0)
                take(j, v);
        }
    }
}

long long count_nonzeros(const KGL_Matrix &A)
{
    long long count = 0;
    for (int i = 0; i < A.rows; i++)
        walk_row(A, i, [&count](int, double) { count++; });
    return count;
}

/* The count non-zero entries of A by rows, in compressed form (the rows as columns of
 * the transpose); within a row, columns in storage order. */
void gather_rows(const KGL_Matrix &A, long long count, Columns &rows)
{
    const int n = A.rows;
    rows.n = n;
    rows.start.assign((size_t)n + 1, 0);
    rows.index.reserve((size_t)count);
    rows.value.reserve((size_t)count);
    for (int i = 0; i < n; i++) {
        walk_row(A, i, [&rows](int j, double v) {
            rows.index.push_back(j);
            rows.value.push_back(v);
        });
        rows.start[(size_t)i + 1] = (SuiteSparse_long)rows.index.size();
    }
}

/* out = the transpose of in; the indices of every column of out come out ascending. */
void transpose(const Columns &in, Columns &out)
{
    const size_t n = (size_t)in.n;
    out.n = in.n;
    out.start.assign(n + 1, 0);
    out.index.resize(in.index.size());
    out.value.resize(in.value.size());
    for (size_t t = 0; t < in.index.size(); t++)
        out.start[(size_t)in.index[t] + 1]++;
    for (size_t j = 0; j < n; j++)
        out.start[j + 1] += out.start[j];
    LibraryVector<SuiteSparse_long> next(out.start.begin(), out.start.end() - 1);
    for (size_t j = 0; j < n; j++)
        for (SuiteSparse_long t = in.start[j]; t < in.start[j + 1]; t++) {
            const SuiteSparse_long at = next[(size_t)in.index[(size_t)t]]++;
            out.index[(size_t)at] = (SuiteSparse_long)j;
            out.value[(size_t)at] = in.value[(size_t)t];
        }
}

/* A in compressed columns (columns) and by rows (rows, the columns of its transpose),
 * both with ascending indices: the gathered rows keep storage order, and transposing
 * twice sorts them. */
void sorted_columns(const KGL_Matrix &A, long long count, Columns &rows, Columns &columns)
{
    gather_rows(A, count, rows);
    transpose(rows, columns);
    transpose(columns, rows);
}

/* Exactly symmetric: the same pattern and the same values (a NaN never is). */
bool same_matrix(const Columns &a, const Columns &b)
{
    if (a.start != b.start || a.index != b.index)
        return false;
    for (size_t t = 0; t < a.value.size(); t++)
        if (!(a.value[t] == b.value[t]))
            return false;
    return true;
}

void refuse(double entries, double bytes, long long max_bytes)
{
    kgl_console_err("ERROR: sparse factors of %.0f entries need %.0f bytes, more than the "
                    "%lld bytes of memory\n",
                    entries, bytes, max_bytes);
}

/* Bytes CHOLMOD's numeric factorisation of L needs beyond the matrix, from the symbolic
 * factor: the numeric and integer parts of the factor and the largest update matrix
 * for a supernodal one, values and row indices for a simplicial one, plus the
 * per-column workspace. */
double cholesky_bytes(const cholmod_factor *L, const cholmod_common &c, double &entries)
{
    const double n = (double)L->n;
    if (L->is_super) {
        entries = (double)L->xsize;
        return 8.0 * ((double)L->xsize + (double)L->ssize + 3.0 * ((double)L->nsuper + 1) +
                      (double)L->maxcsize + 8.0 * n);
    }
    entries = c.lnz;
    return 16.0 * (c.lnz + n) + 8.0 * 8.0 * n;
}

enum Outcome { SOLVED, REFUSED, NOT_FACTORED };

/* An estimate of bytes as a whole count; one that is not a number counts as 0 (it has
 * passed the size check, which refuses nothing for it). */
long long whole_bytes(double bytes)
{
    if (!(bytes > 0.0))
        return 0;
    return bytes < 9.0e18 ? (long long)bytes : LLONG_MAX;
}

/* Factorises A into L, bytes being what the factorisation and the solve after it
 * allocate; the pages of a supernodal factor's values and of its largest update matrix
 * are asked for ahead as the library allocates them (kgl_sparse_direct_alloc.h).  Only
 * the supernodal factorisation (and its solve) calls the BLAS: a simplicial one is
 * the library's own loops. */
void factorize(cholmod_sparse &A, cholmod_factor *L, double bytes, cholmod_common &c)
{
    if (L->is_super) {
        kgl_blas_headroom_reserve(whole_bytes(bytes));
        kgl_sparse_direct_pages_ahead_expect(L->xsize * sizeof(double),
                                             L->maxcsize * sizeof(double));
    }
    cholmod_l_factorize(&A, L, &c);
    kgl_sparse_direct_pages_ahead_end();
}

/* While one lives, the calling thread's OpenMP parallel regions run on that thread
 * alone.  CHOLMOD forks a team of four for its copies and clears inside every
 * supernode; the results do not depend on the team, but on a loaded machine the
 * fork-join per supernode makes a factorisation up to eight times slower, and the team
 * spins on cores that other work needs. */
struct SerialRegions {
    int saved;
    SerialRegions() : saved(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }
    ~SerialRegions() { omp_set_max_active_levels(saved); }
    SerialRegions(const SerialRegions &) = delete;
    SerialRegions &operator=(const SerialRegions &) = delete;
};

/* CHOLMOD's symbolic factor of A (the view of lower), with its fill-reducing ordering;
 * null when the library finds none.  Running out of memory ends the program.  METIS,
 * which CHOLMOD tries where the minimum degree ordering fills too much, installs its own
 * handler for SIGTERM (and SIGABRT) while it runs and takes such a signal for one of its
 * own errors: it gives up, and CHOLMOD goes on with another ordering.  So SIGINT and
 * SIGTERM are held over the analysis and taken after it, once METIS has put back the
 * program's dispositions; the project's other threads start with them held
 * (kgl_signal_hold.h), so none of them takes one meanwhile either. */
cholmod_factor *cholesky_analyze(cholmod_sparse &A, const Columns &lower, cholmod_common &c)
{
    cholmod_factor *L;
    {
        const KGL_SignalHold hold;
        L = cholmod_l_analyze(&A, &c);
    }
    if (c.status == CHOLMOD_OUT_OF_MEMORY)
        kgl_out_of_memory((long long)lower.index.size(), 16);
    return L;
}

/* UMFPACK's controls for every LU here.  The systems that reach the LU are patch
 * systems, whose rows hold every patch a patch sees.  Their pattern is symmetric, so the
 * automatic choice takes the symmetric strategy (AMD on A + A', diagonal pivots
 * preferred), which on such rows spends its time in garbage collection: an open box of
 * 1,728 patches took 60 s and 2.2 GB per solve, against 1 s and 0.2 GB with the
 * unsymmetric one.  The ordering stays the default (COLAMD here): UMFPACK's CHOLMOD, METIS
 * and best-of orderings reach METIS, whose signal handlers would want the hold of
 * cholesky_analyze around the symbolic analysis too. */
void lu_controls(double control[UMFPACK_CONTROL])
{
    umfpack_dl_defaults(control);
    control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_UNSYMMETRIC;
}

/* UMFPACK's symbolic analysis of a; its status.  Running out of memory ends the program. */
int lu_symbolic(const Columns &a, const double *control, void **symbolic, double *info)
{
    const int status = umfpack_dl_symbolic(a.n, a.n, a.start.data(), a.index.data(),
                                           a.value.data(), symbolic, control, info);
    if (status == UMFPACK_ERROR_out_of_memory)
        kgl_out_of_memory((long long)a.index.size(), 16);
    return status;
}

/* The peak bytes of the LU by its symbolic analysis. */
double lu_bytes(const double *info)
{
    return info[UMFPACK_PEAK_MEMORY_ESTIMATE] * info[UMFPACK_SIZE_OF_UNIT];
}

/* Cholesky of the symmetric matrix whose lower triangle lower holds; NOT_FACTORED when
 * it is not positive definite. */
Outcome solve_cholesky(const Columns &lower, const double *b, long long max_bytes,
                       std::vector<double> &x)
{
    SerialRegions serial;
    cholmod_common c;
    cholmod_l_start(&c);
    c.print = 0;
    const size_t n = (size_t)lower.n;
    cholmod_sparse A = kgl_cholmod_lower_view(lower.n, lower.start.data(), lower.index.data(),
                                              lower.value.data(), true);

    Outcome outcome = NOT_FACTORED;
    cholmod_factor *L = cholesky_analyze(A, lower, c);
    double entries = 0.0;
    const double bytes = L ? cholesky_bytes(L, c, entries) : 0.0;
    if (L && !kgl_memory_estimate_fits(bytes, max_bytes)) {
        refuse(entries, bytes, max_bytes);
        outcome = REFUSED;
    } else if (L) {
        factorize(A, L, bytes + 16.0 * (double)n, c);
        if (c.status == CHOLMOD_OUT_OF_MEMORY)
            kgl_out_of_memory((long long)entries, 8);
        if (c.status == CHOLMOD_OK && kgl_cholmod_positive_definite(L)) {
            cholmod_dense *B = cholmod_l_zeros(n, 1, CHOLMOD_REAL, &c);
            if (!B)
                kgl_out_of_memory((long long)n, 8);
            std::memcpy(B->x, b, n * sizeof(double));
            cholmod_dense *X = cholmod_l_solve(CHOLMOD_A, L, B, &c);
            if (!X)
                kgl_out_of_memory((long long)n, 8);
            x.assign((const double *)X->x, (const double *)X->x + n);
            cholmod_l_free_dense(&X, &c);
            cholmod_l_free_dense(&B, &c);
            outcome = SOLVED;
        }
    }
    cholmod_l_free_factor(&L, &c);
    cholmod_l_finish(&c);
    return outcome;
}

/* LU with threshold pivoting; NOT_FACTORED when the matrix is singular. */
Outcome solve_lu(const Columns &a, const double *b, long long max_bytes, std::vector<double> &x)
{
    double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
    lu_controls(control);
    const SuiteSparse_long n = a.n;
    void *symbolic = nullptr, *numeric = nullptr;
    Outcome outcome = NOT_FACTORED;
    int status = lu_symbolic(a, control, &symbolic, info);
    if (status == UMFPACK_OK) {
        const double entries = info[UMFPACK_LNZ_ESTIMATE] + info[UMFPACK_UNZ_ESTIMATE];
        const double bytes = lu_bytes(info);
        if (!kgl_memory_estimate_fits(bytes, max_bytes)) {
            refuse(entries, bytes, max_bytes);
            outcome = REFUSED;
        } else {
            kgl_blas_headroom_reserve(whole_bytes(bytes + 8.0 * (double)n));
            status = umfpack_dl_numeric(a.start.data(), a.index.data(), a.value.data(),
                                        symbolic, &numeric, control, info);
            if (status == UMFPACK_ERROR_out_of_memory)
                kgl_out_of_memory((long long)entries, 8);
        }
    }
    /* A singular matrix gives a warning and factors with zero pivots: not solved here. */
    if (outcome != REFUSED && status == UMFPACK_OK) {
        x.assign((size_t)n, 0.0);
        status = umfpack_dl_solve(UMFPACK_A, a.start.data(), a.index.data(), a.value.data(),
                                  x.data(), b, numeric, control, info);
        if (status == UMFPACK_ERROR_out_of_memory)
            kgl_out_of_memory((long long)n, 8);
        if (status == UMFPACK_OK)
            outcome = SOLVED;
    }
    umfpack_dl_free_numeric(&numeric);
    umfpack_dl_free_symbolic(&symbolic);
    return outcome;
}

/* The lower triangle (rows >= column) of a matrix in compressed columns. */
void lower_triangle(const Columns &a, Columns &lower)
{
    lower.n = a.n;
    lower.start.assign((size_t)a.n + 1, 0);
    size_t count = 0;
    for (size_t j = 0; j < (size_t)a.n; j++)
        for (SuiteSparse_long t = a.start[j]; t < a.start[j + 1]; t++)
            count += a.index[(size_t)t] >= (SuiteSparse_long)j;
    lower.index.reserve(count);
    lower.value.reserve(count);
    for (size_t j = 0; j < (size_t)a.n; j++) {
        for (SuiteSparse_long t = a.start[j]; t < a.start[j + 1]; t++)
            if (a.index[(size_t)t] >= (SuiteSparse_long)j) {
                lower.index.push_back(a.index[(size_t)t]);
                lower.value.push_back(a.value[(size_t)t]);
            }
        lower.start[j + 1] = (SuiteSparse_long)lower.index.size();
    }
}

KGL_SparseDirectMethod solve_with_profile_lu(const KGL_Matrix &A, const KGL_Vector &b,
                                             long long max_bytes, KGL_Vector &x,
                                             int &singular_row)
{
    KGL_SkylineLU F;
    switch (kgl_skyline_decompose_within(A, max_bytes, F, singular_row)) {
    case KGL_SKYLINE_REFUSED:
        return KGL_SPARSE_DIRECT_REFUSED;
    case KGL_SKYLINE_SINGULAR:
        return KGL_SPARSE_DIRECT_SINGULAR;
    case KGL_SKYLINE_FACTORED:
        break;
    }
    kgl_skyline_solve(F, b, x);
    return KGL_SPARSE_DIRECT_PROFILE_LU;
}

KGL_SparseDirectMethod solve_with_dense_lu(const KGL_Matrix &A, const KGL_Vector &b,
                                           long long max_bytes, KGL_Vector &x,
                                           int &singular_row)
{
    switch (kgl_dense_lu_solve_within(A, b, max_bytes, x, singular_row)) {
    case KGL_DENSE_LU_REFUSED:
        return KGL_SPARSE_DIRECT_REFUSED;
    case KGL_DENSE_LU_SINGULAR:
        return KGL_SPARSE_DIRECT_SINGULAR;
    case KGL_DENSE_LU_SOLVED:
        break;
    }
    return KGL_SPARSE_DIRECT_DENSE_LU;
}

/* Where a system goes first: the profile LU, the dense LU, or the library's
 * factorisations. */
enum Route { ROUTE_PROFILE_LU, ROUTE_DENSE_LU, ROUTE_LIBRARY };

/* The route of A: small systems (below min_rows and the dense LU's rows) and nearly full
 * ones below the dense LU's rows take the profile LU, nearly full ones from them the
 * dense LU, the others the library; count is A's non-zeros once counted (0 before). */
Route route_of(const KGL_Matrix &A, int min_rows, long long &count)
{
    const int n = A.rows;
    count = 0;
    if (n == 0 || (n < min_rows && n < KGL_SPARSE_DIRECT_MIN_ROWS_DENSE))
        return ROUTE_PROFILE_LU;
    count = count_nonzeros(A);
    const bool nearly_full = (double)count > KGL_SPARSE_DIRECT_MAX_FILL * n * (double)n;
    if (nearly_full && n >= KGL_SPARSE_DIRECT_MIN_ROWS_DENSE)
        return ROUTE_DENSE_LU;
    if (n < min_rows || nearly_full)
        return ROUTE_PROFILE_LU;
    return ROUTE_LIBRARY;
}

} // namespace

KGL_SparseDirectMethod kgl_sparse_direct_solve_within(const KGL_Matrix &A, const KGL_Vector &b,
                                                      long long max_bytes, int min_rows,
                                                      int min_rows_lu, KGL_Vector &x,
                                                      int &singular_row)
{
    const int n = A.rows;
    long long count = 0;
    switch (route_of(A, min_rows, count)) {
    case ROUTE_PROFILE_LU:
        return solve_with_profile_lu(A, b, max_bytes, x, singular_row);
    case ROUTE_DENSE_LU:
        return solve_with_dense_lu(A, b, max_bytes, x, singular_row);
    case ROUTE_LIBRARY:
        break;
    }

    kgl_sparse_direct_use_library_allocation();
    std::vector<double> solution;
    Outcome outcome = NOT_FACTORED;
    KGL_SparseDirectMethod method = KGL_SPARSE_DIRECT_LU;
    {
        Columns transposed, columns;
        sorted_columns(A, count, transposed, columns);
        if (same_matrix(columns, transposed)) {
            Columns lower;
            lower_triangle(columns, lower);
            /* The factor is fresh memory, and its first write costs more than its
             * arithmetic: the pages of both copies serve it.  The LU of a matrix that
             * is not positive definite gathers them again. */
            transposed = Columns();
            columns = Columns();
            outcome = solve_cholesky(lower, b.elements, max_bytes, solution);
            method = KGL_SPARSE_DIRECT_CHOLESKY;
        }
        if (outcome == NOT_FACTORED && n < min_rows_lu)
            return solve_with_profile_lu(A, b, max_bytes, x, singular_row);
        if (outcome == NOT_FACTORED) {
            if (columns.n == 0)
                sorted_columns(A, count, transposed, columns);
            transposed = Columns();
            outcome = solve_lu(columns, b.elements, max_bytes, solution);
            method = KGL_SPARSE_DIRECT_LU;
        }
    }
    if (outcome == REFUSED)
        return KGL_SPARSE_DIRECT_REFUSED;
    /* Singular for the library: the profile LU's pivot rule decides. */
    if (outcome == NOT_FACTORED)
        return solve_with_profile_lu(A, b, max_bytes, x, singular_row);
    kgl_vector_resize(x, n);
    std::memcpy(x.elements, solution.data(), (size_t)n * sizeof(double));
    return method;
}

KGL_SparseDirectMethod kgl_sparse_direct_solve_system(const KGL_Matrix &A, const KGL_Vector &b,
                                                      KGL_Vector &x, int &singular_row)
{
    return kgl_sparse_direct_solve_within(A, b, kgl_memory_limit(), KGL_SPARSE_DIRECT_MIN_ROWS,
                                          KGL_SPARSE_DIRECT_MIN_ROWS_LU, x, singular_row);
}

long long kgl_sparse_direct_likely_bytes(const KGL_Matrix &A)
{
    long long count = 0;
    switch (route_of(A, KGL_SPARSE_DIRECT_MIN_ROWS, count)) {
    case ROUTE_PROFILE_LU:
        return kgl_skyline_bytes(A);
    case ROUTE_DENSE_LU:
        return kgl_dense_lu_bytes(A.rows);
    case ROUTE_LIBRARY:
        break;
    }
    /* Below the LU's rows a system that is not symmetric takes the profile LU, whose
     * size bounds a Cholesky's too; telling the two apart would take a transposed copy. */
    const long long profile = kgl_skyline_bytes(A);
    if (A.rows < KGL_SPARSE_DIRECT_MIN_ROWS_LU)
        return profile;
    const double n = (double)A.rows;
    const double lower = 0.5 * ((double)count + n);
    const double fill = 8.0 * KGL_SPARSE_DIRECT_FILL_PER_ROOT * lower * std::cbrt(n) + 16.0 * n;
    return fill < (double)profile ? (long long)fill : profile;
}

bool kgl_sparse_direct_likely_fits(const KGL_Matrix &A, long long max_bytes)
{
    return kgl_memory_fits(kgl_sparse_direct_likely_bytes(A), max_bytes);
}
