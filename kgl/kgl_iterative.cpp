/*
 * kgl_iterative.cpp -- the iterative solver object, its program-wide callback, the solve
 * with conjugate gradient and restarted GMRES, and the vector and matrix norms.
 * The products of each iteration run over a compressed-row copy of A taken at the start
 * of a solve (same terms, same order, same skipped zeros as A's slot walk; CG's copy
 * leaves out the entries of value 0, which its sums skip anyway); a dense A is walked as
 * if every column were a slot.  Nothing here writes to A.
 */
#include "kgl_iterative.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kgl_alloc.h"
#include "kgl_backward_error.h"
#include "kgl_compressed_rows.h"
#include "kgl_console.h"
#include "kgl_fill.h"
#include "kgl_operators.h"
#include "kgl_row_blocks.h"
#include "kgl_thread_pool.h"

/* The program-wide progress callback: null until the first solver object is built. */
static KGL_SolverCallback s_callback = nullptr;

static const char *const METHOD_NAMES[] = {
    "LU",
    "Jacobi",
    "Gauss-Seidl",
    "Successive Overrelaxation",
    "Symmetric Successive Overrelaxation",
    "Conjugate Gradient",
    "Conjugate Gradient Squared",
    "BiConjugate Gradient",
    "BiConjugate Gradient Stabilized",
    "Generalized Minimal Residual",
    "Quasi-Minimal Residual",
    "Chebyshev",
};

/* ---- solver object ------------------------------------------------------------------- */

KGL_IterativeSolver::KGL_IterativeSolver() : gmres(nullptr), keep_rows(false), kept_rows(nullptr)
{
    kgl_iterative_solver_init(*this);
}

KGL_IterativeSolver::~KGL_IterativeSolver()
{
    kgl_iterative_solver_destroy(*this);
}

void kgl_iterative_solver_init(KGL_IterativeSolver &solver)
{
    solver.progress.name.clear();
    solver.progress.iteration = 0;
    solver.progress.maximum = 0;
    solver.progress.error = 0.0f;
    solver.progress.trend = 0.0f;
    solver.progress.converged = false;
    solver.matrix_norm = 0.0;
    solver.rhs_norm = 0.0;
    solver.solution_norm = 0.0;
    solver.residual_norm = 0.0;
    kgl_iterative_solver_reset(solver);
}

void kgl_iterative_solver_reset(KGL_IterativeSolver &solver)
{
    solver.method = 0;
    solver.inner = 0;
    solver.outer = 0;
    solver.tolerance = 0.0;
    solver.preconditioner = nullptr;
    solver.matrix = nullptr;
    solver.rhs = nullptr;
    solver.solution = nullptr;
    s_callback = kgl_iterative_solver_print_progress;
}

static void gmres_storage_free(KGL_GmresStorage *storage);

void kgl_iterative_solver_destroy(KGL_IterativeSolver &solver)
{
    std::string().swap(solver.progress.name);
    gmres_storage_free(solver.gmres);
    solver.gmres = nullptr;
    delete solver.kept_rows;
    solver.kept_rows = nullptr;
}

bool kgl_iterative_solver_is_valid_method(int id)
{
    return (unsigned)id <= 11u;
}

void kgl_iterative_solver_set_method(KGL_IterativeSolver &solver, KGL_SolverMethod id)
{
    solver.method = id;
}

KGL_SolverMethod kgl_iterative_solver_get_method(const KGL_IterativeSolver &solver)
{
    return solver.method;
}

void kgl_iterative_solver_set_limits(KGL_IterativeSolver &solver, int outer, int inner,
                                     double tolerance)
{
    solver.outer = outer;
    solver.inner = inner;
    solver.tolerance = tolerance;
}

void kgl_iterative_solver_get_limits(const KGL_IterativeSolver &solver, int &outer, int &inner,
                                     double &tolerance)
{
    outer = solver.outer;
    inner = solver.inner;
    tolerance = solver.tolerance;
}

void kgl_iterative_solver_set_callback(KGL_IterativeSolver &solver, KGL_SolverCallback callback)
{
    (void)solver;
    s_callback = callback;
}

std::string kgl_iterative_solver_method_name(int id)
{
    if (!kgl_iterative_solver_is_valid_method(id))
        return "No";
    return METHOD_NAMES[id];
}

int kgl_iterative_solver_print_progress(KGL_SolverProgress *progress)
{
    if (progress->iteration == 1)
        kgl_console_out("%s\n", progress->name.c_str());
    kgl_console_out(" iteration: [%3d of %-3d]", progress->iteration, progress->maximum);
    kgl_console_out("   |   error = % 4.3e", (double)progress->error);
    kgl_console_out("   |   trend = % 4.3e", (double)progress->trend);
    kgl_console_out("\n");
    kgl_console_flush();
    return 0;
}

/* ---- solve --------------------------------------------------------------------------- */

void kgl_iterative_solver_solve(KGL_IterativeSolver &solver, const KGL_Preconditioner &P,
                                const KGL_Matrix &A, const KGL_Vector &b, KGL_Vector &x)
{
    /* A start vector of a new length is all zeros, never left-over memory. */
    if (x.count != b.count) {
        kgl_vector_resize(x, b.count);
        kgl_vector_zero(x);
    }
    solver.preconditioner = &P;
    solver.matrix = &A;
    solver.rhs = &b;
    solver.solution = &x;
    solver.progress.name = kgl_iterative_solver_method_name(solver.method);
    solver.progress.maximum = solver.outer;
    /* Rows kept from an earlier solve belong to another system. */
    if (!(solver.method == KGL_SOLVER_CG && solver.keep_rows)) {
        delete solver.kept_rows;
        solver.kept_rows = nullptr;
    }

    KGL_SolverCallback callback = s_callback;
    if (solver.method == KGL_SOLVER_CG)
        kgl_solver_cg(solver, callback);
    else if (solver.method == KGL_SOLVER_GMRES)
        kgl_solver_gmres(solver, callback);
}

/* ---- sparse row kernels -------------------------------------------------------------- */

/* The quotient num / den of a conjugate-gradient step.  Every divisor is used as it
 * stands, however small: scaling a system must not change how it converges.  0 / 0 is
 * 0 (nothing is left to do: the residual is exactly zero).  Any other divisor that is
 * exactly 0, and every divisor that is not finite, is a breakdown: false, q untouched. */
static inline bool cg_quotient(double num, double den, double &q)
{
    if (den != 0.0 && std::isfinite(den)) {
        q = num / den;
        return true;
    }
    if (den == 0.0 && num == 0.0) {
        q = 0.0;
        return true;
    }
    return false;
}

/* The one line that reports a breakdown of iteration k (0-based). */
static void cg_report_breakdown(int k, const char *what, double divisor)
{
    kgl_console_err("WARNING: Conjugate Gradient breaks down in iteration %d: %s = %g, "
                    "not converged\n",
                    k + 1, what, divisor);
}

/* Sum of a_i b_i over the terms whose factors are both non-zero. */
static inline double dot_skip_zero(const double *a, const double *b, int n)
{
    /* +0.0 in place of a skipped term leaves the sum as skipping would (a sum started at
     * +0.0 never becomes -0.0), without a branch per element. */
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        const double t = a[i] * b[i];
        sum += ((a[i] != 0.0) & (b[i] != 0.0)) ? t : 0.0;
    }
    return sum;
}

static inline double norm2(const double *v, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += v[i] * v[i];
    return sqrt(sum);
}

/* Stores iteration k's error e and its trend against prev_error in the progress record,
 * marks convergence (error below the tolerance, or a trend of magnitude below
 * trend_floor) and reports to the callback.  Returns whether the solve has converged. */
static bool report_iteration(KGL_IterativeSolver &solver, KGL_SolverCallback callback, int k,
                             double e, double prev_error, double trend_floor)
{
    KGL_SolverProgress &prog = solver.progress;
    prog.error = (float)e;
    prog.iteration = k + 1;
    prog.trend = (float)(e - prev_error);
    if (solver.tolerance > (double)prog.error || fabs((double)prog.trend) < trend_floor)
        prog.converged = true;
    if (callback)
        callback(&prog);
    return prog.converged;
}

/* ---- conjugate gradient -------------------------------------------------------------- */

/* CG's start residual r = b - A x0 (terms with a zero factor skipped), together with the
 * running sums of the squared stored entries of A and of the squared entries of b.  The
 * compressed rows hold A's stored entries in slot order, so the sums are the slot
 * walk's. */
static void cg_start_residual(const KGL_CompressedRows &A, const double *b, const double *x,
                              double *r, double &matrix_sum, double &rhs_sum)
{
    for (int i = 0; i < A.rows; i++) {
        double ri = b[i];
        rhs_sum += b[i] * b[i];
        for (long long k = A.start[i]; k < A.start[i + 1]; k++) {
            const double a = A.values[k];
            const int c = A.columns[k];
            matrix_sum += a * a;
            if (a != 0.0 && x[c] != 0.0)
                ri -= a * x[c];
        }
        r[i] = ri;
    }
}

/* The passes of one CG iteration run over blocks of KGL_CG_BLOCK_ROWS rows on the thread
 * pool (kgl_row_blocks.h): every sum is taken per block in ascending row order and the
 * block sums are added in block order, so the numbers do not depend on the worker
 * count.  A system of at most one block sums exactly as a plain loop would. */

namespace {

/* Where z = M^-1 r comes from: computed in place from r (point Jacobi over a dense
 * diagonal, or the copy of every other type that does not build anything), or the
 * stored vector of kgl_precond_apply (block Jacobi and any unusual M). */
enum CgPreconditioning { CG_Z_JACOBI, CG_Z_COPY, CG_Z_STORED };

/* The three sums of the update pass of one block. */
struct CgUpdateSums {
    double xx, rr, rho;
};

struct CgWork {
    int n;
    KGL_RowBlocks blocks;
    const KGL_CompressedRows *rows;
    CgPreconditioning mode;
    const double *diag; /* CG_Z_JACOBI: M(i, 0) at diag[i * stride] */
    long long stride;
    double *x, *r, *z, *p, *q; /* CG_Z_JACOBI: q holds the quotients of the latest rho
                                * from the pass that sums it until the product */
    std::vector<double> sums;                /* one partial sum per block */
    std::vector<CgUpdateSums> update_sums;  /* the update pass's, one set per block */
};

} // namespace

static CgPreconditioning cg_mode(const KGL_Preconditioner &P, int n)
{
    if (P.type == KGL_PRECOND_POINT_JACOBI)
        return !P.M.sparse && !P.M.banded && P.M.rows == n && P.M.cols >= 1 ? CG_Z_JACOBI
                                                                             : CG_Z_STORED;
    return P.type == KGL_PRECOND_BLOCK_JACOBI ? CG_Z_STORED : CG_Z_COPY;
}

template <CgPreconditioning MODE>
static inline double cg_z(const CgWork &w, int i)
{
    if (MODE == CG_Z_JACOBI)
        return kgl_precond_jacobi_quotient(w.r[i], w.diag[i * w.stride]);
    if (MODE == CG_Z_COPY)
        return w.r[i];
    return w.z[i];
}

/* rho = z . r, terms with a zero factor skipped (as dot_skip_zero). */
template <CgPreconditioning MODE>
static double cg_pass_rho(CgWork &w)
{
    return kgl_row_blocks_sum(w.blocks, w.sums, [&w](int first, int last) {
        double sum = 0.0;
        for (int i = first; i < last; i++) {
            const double zi = cg_z<MODE>(w, i), ri = w.r[i];
            if (MODE == CG_Z_JACOBI)
                w.q[i] = zi;
            const double t = zi * ri;
            sum += ((zi != 0.0) & (ri != 0.0)) ? t : 0.0;
        }
        return sum;
    });
}

/* z as the direction takes it: point-Jacobi quotients were kept in q by the pass that
 * summed rho (a division per row is dearer than reading them back). */
template <CgPreconditioning MODE>
static inline double cg_direction_z(const CgWork &w, int i)
{
    return MODE == CG_Z_JACOBI ? w.q[i] : cg_z<MODE>(w, i);
}

/* p = z in the first iteration, p = beta p + z afterwards, over rows first .. last-1. */
template <CgPreconditioning MODE>
static void cg_direction_rows(CgWork &w, int first, int last, bool first_iteration,
                              double beta)
{
    if (first_iteration)
        for (int i = first; i < last; i++)
            w.p[i] = cg_direction_z<MODE>(w, i);
    else
        for (int i = first; i < last; i++)
            w.p[i] = beta * w.p[i] + cg_direction_z<MODE>(w, i);
}

/* The new direction p, then q = A p; returns p . q as the product sums it, per block.
 * On one worker both run in one sweep: the direction is formed view.reach rows ahead of
 * the product, so every row the product reads is new, and a kept quotient in q is read
 * before the product overwrites it; each element gets the same operations as in two
 * passes.  On several workers a row's product reads directions of other workers' rows,
 * so the direction pass completes first. */
template <CgPreconditioning MODE>
static double cg_pass_direction_product(CgWork &w, bool first_iteration, double beta)
{
    const auto add = [](double total, double part) { return total + part; };
    if (w.blocks.count > 1 && kgl_thread_pool_threads() > 1) {
        kgl_row_blocks_run(w.blocks, [&w, first_iteration, beta](int first, int last) {
            cg_direction_rows<MODE>(w, first, last, first_iteration, beta);
        });
        return kgl_row_blocks_sum(w.blocks, w.sums, [&w](int first, int last) {
            return kgl_compressed_rows_mul_rows(*w.rows, w.p, w.q, w.p, first, last);
        });
    }
    int formed = 0;
    return kgl_row_blocks_reduce_in_order(
        w.blocks, w.sums, 0.0,
        [&w, &formed, first_iteration, beta](int first, int last) {
            const long long ahead = (long long)last + w.rows->reach;
            const int needed = ahead < w.n ? (int)ahead : w.n;
            if (needed > formed) {
                cg_direction_rows<MODE>(w, formed, needed, first_iteration, beta);
                formed = needed;
            }
            return kgl_compressed_rows_mul_rows(*w.rows, w.p, w.q, w.p, first, last);
        },
        add);
}

/* x += alpha p and r -= alpha q (both skipped when alpha is 0), with ||x||^2 and
 * ||r||^2 and, unless z is stored, the next rho = z . r of the new r in the same
 * pass; a point-Jacobi quotient takes the place of q, which is read first. */
template <CgPreconditioning MODE>
static void cg_pass_update(CgWork &w, double alpha, double &xx, double &rr, double &next_rho)
{
    const auto block = [&w, alpha](int first, int last) {
        double sx = 0.0, sr = 0.0, sz = 0.0;
        for (int i = first; i < last; i++) {
            if (alpha != 0.0) {
                w.x[i] = w.x[i] + alpha * w.p[i];
                w.r[i] = w.r[i] - alpha * w.q[i];
            }
            const double xi = w.x[i], ri = w.r[i];
            sx += xi * xi;
            sr += ri * ri;
            if (MODE != CG_Z_STORED) {
                const double zi = cg_z<MODE>(w, i);
                if (MODE == CG_Z_JACOBI)
                    w.q[i] = zi;
                const double t = zi * ri;
                sz += ((zi != 0.0) & (ri != 0.0)) ? t : 0.0;
            }
        }
        const CgUpdateSums sums = {sx, sr, sz};
        return sums;
    };
    const auto add = [](const CgUpdateSums &total, const CgUpdateSums &part) {
        const CgUpdateSums sums = {total.xx + part.xx, total.rr + part.rr,
                                   total.rho + part.rho};
        return sums;
    };
    const CgUpdateSums none = {0.0, 0.0, 0.0};
    const CgUpdateSums total = kgl_row_blocks_reduce(w.blocks, w.update_sums, none, block, add);
    xx = total.xx;
    rr = total.rr;
    next_rho = total.rho;
}

/* The iterations of kgl_solver_cg after its set-up, for one way of forming z. */
template <CgPreconditioning MODE>
static void cg_iterate(KGL_IterativeSolver &solver, KGL_SolverCallback callback, CgWork &w,
                       KGL_Vector &r, KGL_Vector &z)
{
    double rho = 0.0, rho_old = 0.0, next_rho = 0.0, prev_error = 0.0;
    for (int k = 0; k < solver.outer; k++) {
        if (MODE == CG_Z_STORED) {
            kgl_vector_zero(z);
            kgl_precond_apply(*solver.preconditioner, r, z);
            w.z = z.elements;
            rho = cg_pass_rho<MODE>(w);
        } else {
            /* After the first iteration the update pass has summed it already. */
            rho = k == 0 ? cg_pass_rho<MODE>(w) : next_rho;
        }
        double beta = 0.0;
        if (k > 0 && !cg_quotient(rho, rho_old, beta)) {
            cg_report_breakdown(k, "rho", rho_old);
            break;
        }
        const double pq = cg_pass_direction_product<MODE>(w, k == 0, beta);
        double alpha = 0.0;
        if (!cg_quotient(rho, pq, alpha)) {
            cg_report_breakdown(k, "p.Ap", pq);
            break;
        }
        double xx = 0.0, rr = 0.0;
        cg_pass_update<MODE>(w, alpha, xx, rr, next_rho);
        rho_old = rho;

        solver.solution_norm = sqrt(xx);
        solver.residual_norm = sqrt(rr);
        const double J = solver.solution_norm * solver.matrix_norm + solver.rhs_norm;
        double e = 0.0;
        if (!cg_quotient(solver.residual_norm, J, e)) {
            cg_report_breakdown(k, "J", J);
            break;
        }
        if (report_iteration(solver, callback, k, e, prev_error, 1e-20))
            break;
        prev_error = e;
    }
}

void kgl_solver_cg(KGL_IterativeSolver &solver, KGL_SolverCallback callback)
{
    const KGL_Matrix &A = *solver.matrix;
    const KGL_Vector &b = *solver.rhs;
    KGL_Vector &x = *solver.solution;
    const KGL_Preconditioner &P = *solver.preconditioner;
    const int n = A.rows;

    solver.progress.converged = false;
    solver.matrix_norm = 0.0;
    solver.rhs_norm = 0.0;
    solver.solution_norm = 0.0;
    solver.residual_norm = 0.0;

    KGL_Vector r(n), z, p(n), q(n);
    KGL_CompressedRows own;
    if (solver.keep_rows && !solver.kept_rows)
        solver.kept_rows = new KGL_CompressedRows();
    KGL_CompressedRows &rows = solver.keep_rows ? *solver.kept_rows : own;
    /* Entries of value 0 add no term to any of CG's sums. */
    kgl_compressed_rows_build_nonzero(A, rows);
    cg_start_residual(rows, b.elements, x.elements, r.elements, solver.matrix_norm,
                      solver.rhs_norm);
    solver.matrix_norm = sqrt(solver.matrix_norm);
    solver.rhs_norm = sqrt(solver.rhs_norm);

    CgWork w;
    w.n = n;
    w.blocks = kgl_row_blocks(n, KGL_CG_BLOCK_ROWS);
    w.rows = &rows;
    w.mode = cg_mode(P, n);
    w.diag = w.mode == CG_Z_JACOBI ? P.M.values.elements : nullptr;
    w.stride = P.M.cols;
    w.x = x.elements;
    w.r = r.elements;
    w.z = nullptr;
    w.p = p.elements;
    w.q = q.elements;
    w.sums.assign((size_t)w.blocks.count, 0.0);
    w.update_sums.assign((size_t)w.blocks.count, CgUpdateSums{0.0, 0.0, 0.0});
    if (w.mode == CG_Z_JACOBI)
        cg_iterate<CG_Z_JACOBI>(solver, callback, w, r, z);
    else if (w.mode == CG_Z_COPY)
        cg_iterate<CG_Z_COPY>(solver, callback, w, r, z);
    else
        cg_iterate<CG_Z_STORED>(solver, callback, w, r, z);
}

/* ---- restarted GMRES ----------------------------------------------------------------- */

/* Work storage of GMRES, zero-filled when allocated: basis V (m+1 vectors of n), preconditioned
 * basis Z (m vectors), Hessenberg H ((m+1) x m, row-major), w, the diagonal of A, g (m+1),
 * y, c and s (m each). */
namespace {

struct GmresWork {
    double *V, *Z, *H, *w, *diag, *g, *y, *c, *s;
};

} // namespace

static void gmres_work_alloc(GmresWork &wk, int n, int m)
{
    wk.V = (double *)kgl_calloc((long long)(m + 1) * n, sizeof(double));
    wk.Z = (double *)kgl_calloc((long long)m * n, sizeof(double));
    wk.H = (double *)kgl_calloc((long long)(m + 1) * m, sizeof(double));
    wk.w = (double *)kgl_calloc(n, sizeof(double));
    wk.diag = (double *)kgl_calloc(n, sizeof(double));
    wk.g = (double *)kgl_calloc(m + 1, sizeof(double));
    wk.y = (double *)kgl_calloc(m, sizeof(double));
    wk.c = (double *)kgl_calloc(m, sizeof(double));
    wk.s = (double *)kgl_calloc(m, sizeof(double));
}

static void gmres_work_free(GmresWork &wk)
{
    free(wk.V);
    free(wk.Z);
    free(wk.H);
    free(wk.w);
    free(wk.diag);
    free(wk.g);
    free(wk.y);
    free(wk.c);
    free(wk.s);
}

/* What a solver object keeps from one GMRES solve to the next: the work storage for n
 * unknowns and restart length m (n is -1 before the first solve) and the compressed rows,
 * rebuilt in their arrays for each system.  Every element of the work storage is written
 * before a solve reads it, so storage kept from an earlier solve gives the same numbers
 * as fresh zeros. */
struct KGL_GmresStorage {
    int n = -1, m = -1;
    GmresWork wk = {};
    KGL_CompressedRows rows;
};

static void gmres_storage_free(KGL_GmresStorage *storage)
{
    if (!storage)
        return;
    gmres_work_free(storage->wk);
    delete storage;
}

bool kgl_iterative_solver_take_rows(KGL_IterativeSolver &solver, KGL_CompressedRows &view)
{
    KGL_CompressedRows *kept = solver.kept_rows;
    if (!kept && solver.method == KGL_SOLVER_GMRES && solver.gmres && solver.gmres->n >= 0)
        kept = &solver.gmres->rows;
    if (!kept)
        return false;
    kgl_compressed_rows_clear(view);
    kgl_compressed_rows_swap(view, *kept);
    delete solver.kept_rows;
    solver.kept_rows = nullptr;
    return true;
}

/* The solver's kept storage, sized for n unknowns and restart length m. */
static KGL_GmresStorage &gmres_storage(KGL_IterativeSolver &solver, int n, int m)
{
    if (!solver.gmres)
        solver.gmres = new KGL_GmresStorage();
    KGL_GmresStorage &s = *solver.gmres;
    if (s.n != n || s.m != m) {
        gmres_work_free(s.wk);
        gmres_work_alloc(s.wk, n, m);
        s.n = n;
        s.m = m;
    }
    return s;
}

/* Index of H[l][j] in the row-major (m+1) x m Hessenberg matrix. */
static inline long long hix(int l, int j, int m)
{
    return (long long)l * m + j;
}

/* w = A z, the rows in blocks of KGL_CG_BLOCK_ROWS on the pool when there are several.
 * Each row's sum is formed alone, in its own order, so the product is the same on any
 * number of workers. */
static void gmres_product(const KGL_CompressedRows &A, const double *z, double *w)
{
    const KGL_RowBlocks blocks = kgl_row_blocks(A.rows, KGL_CG_BLOCK_ROWS);
    if (blocks.count < 2 || kgl_thread_pool_threads() < 2) {
        kgl_compressed_rows_mul(A, z, w, nullptr);
        return;
    }
    kgl_row_blocks_run(blocks, [&A, z, w](int first, int last) {
        (void)kgl_compressed_rows_mul_rows(A, z, w, nullptr, first, last);
    });
}

/* One Arnoldi step j of a cycle: Z_j = D^-1 V_j, w = A Z_j, modified Gram-Schmidt into
 * column j of H, V_{j+1}, the Givens rotations and the update of g. */
static void gmres_arnoldi_step(const KGL_CompressedRows &A, GmresWork &wk, int n, int m,
                               int j)
{
    double *H = wk.H;
    const double *Vj = wk.V + (long long)j * n;
    double *Zj = wk.Z + (long long)j * n;
    for (int k = 0; k < n; k++)
        Zj[k] = wk.diag[k] != 0.0 ? Vj[k] / wk.diag[k] : 0.0;
    double *w = wk.w;
    gmres_product(A, Zj, w);

    /* Modified Gram-Schmidt.  Each subtraction pass also forms the next inner product
     * (or, after the last, the norm of w); every sum keeps its ascending order. */
    double h = dot_skip_zero(wk.V, w, n);
    double hn = 0.0;
    for (int l = 0; l <= j; l++) {
        H[hix(l, j, m)] = h;
        const double *Vl = wk.V + (long long)l * n;
        double acc = 0.0;
        if (l < j) {
            const double *Vnext = Vl + n;
            for (int t = 0; t < n; t++) {
                w[t] = w[t] - h * Vl[t];
                if (Vnext[t] != 0.0 && w[t] != 0.0)
                    acc += Vnext[t] * w[t];
            }
            h = acc;
        } else {
            for (int t = 0; t < n; t++) {
                w[t] = w[t] - h * Vl[t];
                acc += w[t] * w[t];
            }
            hn = sqrt(acc);
        }
    }
    H[hix(j + 1, j, m)] = hn;
    double *Vn = wk.V + (long long)(j + 1) * n;
    for (int t = 0; t < n; t++)
        Vn[t] = hn != 0.0 ? w[t] / hn : 0.0;

    for (int l = 1; l <= j; l++) {
        const double t = H[hix(l - 1, j, m)];
        H[hix(l - 1, j, m)] = wk.c[l - 1] * t + wk.s[l - 1] * H[hix(l, j, m)];
        H[hix(l, j, m)] = wk.c[l - 1] * H[hix(l, j, m)] - wk.s[l - 1] * t;
    }
    const double hjj = H[hix(j, j, m)], hj1 = H[hix(j + 1, j, m)];
    const double nu = sqrt(hjj * hjj + hj1 * hj1);
    wk.c[j] = nu != 0.0 ? hjj / nu : 0.0;
    wk.s[j] = nu != 0.0 ? hj1 / nu : 0.0;
    H[hix(j, j, m)] = nu;
    H[hix(j + 1, j, m)] = 0.0;
    wk.g[j + 1] = -wk.s[j] * wk.g[j];
    wk.g[j] = wk.c[j] * wk.g[j];
}

/* Solves the J x J triangle of H for y and adds sum_l y_l Z_l to x. */
static void gmres_update(GmresWork &wk, int n, int m, int J, double *x)
{
    const double *H = wk.H;
    const double d = H[hix(J - 1, J - 1, m)];
    wk.y[J - 1] = d != 0.0 ? wk.g[J - 1] / d : 0.0;
    for (int l = J - 2; l >= 0; l--) {
        double sum = 0.0;
        for (int t = J - 1; t > l; t--)
            sum += H[hix(l, t, m)] * wk.y[t];
        wk.g[l] = wk.g[l] - sum;
        wk.y[l] = H[hix(l, l, m)] != 0.0 ? wk.g[l] / H[hix(l, l, m)] : 0.0;
    }
    /* w collects the sum over l for each element, so x is touched once. */
    for (int k = 0; k < n; k++)
        wk.w[k] = 0.0;
    for (int l = 0; l < J; l++) {
        const double *Zl = wk.Z + (long long)l * n;
        const double yl = wk.y[l];
        for (int k = 0; k < n; k++)
            wk.w[k] += yl * Zl[k];
    }
    for (int k = 0; k < n; k++)
        x[k] = x[k] + wk.w[k];
}

void kgl_solver_gmres(KGL_IterativeSolver &solver, KGL_SolverCallback callback)
{
    const KGL_Matrix &A = *solver.matrix;
    const KGL_Vector &b = *solver.rhs;
    KGL_Vector &x = *solver.solution;
    const int n = A.rows;
    /* A restart length below 1 would leave no room for the first Arnoldi step. */
    const int m = solver.inner < 1 ? 1 : solver.inner;

    kgl_vector_resize(x, n);
    kgl_vector_zero(x);
    solver.progress.converged = false;
    double prev_error = 0.0;

    KGL_GmresStorage &storage = gmres_storage(solver, n, m);
    GmresWork &wk = storage.wk;
    KGL_Vector r(n);
    KGL_CompressedRows &rows = storage.rows;
    kgl_compressed_rows_build(A, rows);
    /* The diagonal is read by value: a row without a stored diagonal must not gain a
     * slot, and a solve leaves A untouched. */
    for (int k = 0; k < n; k++)
        wk.diag[k] = kgl_matrix_value(A, k, k);

    for (int i = 0; i < solver.outer; i++) {
        for (long long t = 0; t < (long long)(m + 1) * m; t++)
            wk.H[t] = 0.0;
        kgl_compressed_rows_residual(rows, b.elements, x.elements, r.elements);
        const double beta = kgl_vector_norm(r);
        if (report_iteration(solver, callback, i, beta, prev_error, 1e-10))
            break;
        prev_error = beta;

        for (int k = 0; k < n; k++)
            wk.V[k] = beta != 0.0 ? r[k] / beta : 0.0;
        for (int l = 0; l <= m; l++)
            wk.g[l] = 0.0;
        wk.g[0] = beta;

        int steps = 0;
        for (int j = 0;; j++) {
            gmres_arnoldi_step(rows, wk, n, m, j);
            steps = j + 1;
            if (1e-4 * beta > fabs(wk.g[j + 1]) || steps == m)
                break;
        }
        gmres_update(wk, n, m, steps, x.elements);
    }
}

double kgl_gmres_backward_error(const KGL_IterativeSolver &solver, const double *x0)
{
    const KGL_GmresStorage *kept = solver.gmres;
    if (solver.method != KGL_SOLVER_GMRES || !kept || !solver.rhs || !solver.solution ||
        kept->rows.rows != solver.rhs->count || solver.solution->count != solver.rhs->count)
        return std::nan("");
    return kgl_compressed_rows_backward_error(kept->rows, solver.rhs->elements, x0,
                                              solver.solution->elements);
}

/* ---- norms --------------------------------------------------------------------------- */

double kgl_vector_norm(const KGL_Vector &v)
{
    return norm2(v.elements, v.count);
}

double kgl_residual_norm(const KGL_Matrix &A, const KGL_Vector &b, const KGL_Vector &x)
{
    const KGL_Vector ax = kgl_matrix_mul_vector(A, x);
    double sum = 0.0;
    for (int i = 0; i < b.count; i++) {
        const double d = ax[i] - b[i];
        sum += d * d;
    }
    return sqrt(sum);
}

double kgl_matrix_residual_norm(const KGL_Matrix &A, const KGL_Matrix &B, const KGL_Matrix &X)
{
    const KGL_Matrix ax = kgl_matrix_mul(A, X);
    double total = 0.0;
    for (int i = 0; i < B.rows; i++) {
        double row = 0.0;
        for (int j = 0; j < B.cols; j++) {
            const double d = kgl_matrix_value(ax, i, j) - kgl_matrix_value(B, i, j);
            row += d * d;
        }
        const double root = sqrt(row);
        total += root * root;
    }
    return sqrt(total);
}

double kgl_matrix_norm_ones(const KGL_Matrix &A)
{
    KGL_Vector ones(A.cols);
    kgl_vector_fill(1.0, ones);
    return kgl_vector_norm(kgl_matrix_mul_vector(A, ones));
}

double kgl_matrix_vector_norm_ratio(const KGL_Matrix &A, const KGL_Vector &x)
{
    const double xn = kgl_vector_norm(x);
    if (xn == 0.0)
        return 0.0;
    return kgl_vector_norm(kgl_matrix_mul_vector(A, x)) / xn;
}
