/*
 * kgl_iterative.h -- the iterative linear-solver object (conjugate gradient and restarted
 * GMRES on sparse matrices), its program-wide progress callback, and vector, residual and
 * matrix norms.  The solver borrows the preconditioner, A, b and x of a solve: it never
 * allocates, copies or frees them, and a solve never changes A.  A must be in sparse
 * storage with as many rows as b has elements.  Every construction of a solver object
 * puts the default (printing) callback back for the whole program.
 * Preconditioners live in kgl_preconditioner.h, direct solvers in kgl_lu.h.
 */
#ifndef KGL_ITERATIVE_H
#define KGL_ITERATIVE_H

#include <string>

#include "kgl_compressed_rows.h"
#include "kgl_matrix.h"
#include "kgl_preconditioner.h"
#include "kgl_row_blocks.h"
#include "kgl_vector.h"

/* Method id; only KGL_SOLVER_CG and KGL_SOLVER_GMRES compute anything. */
typedef int KGL_SolverMethod;

enum {
    KGL_SOLVER_LU = 0,       /* "LU" */
    KGL_SOLVER_JACOBI = 1,   /* "Jacobi" */
    KGL_SOLVER_GS = 2,       /* "Gauss-Seidl" */
    KGL_SOLVER_SOR = 3,      /* "Successive Overrelaxation" */
    KGL_SOLVER_SSOR = 4,     /* "Symmetric Successive Overrelaxation" */
    KGL_SOLVER_CG = 5,       /* "Conjugate Gradient": kgl_solver_cg */
    KGL_SOLVER_CGS = 6,      /* "Conjugate Gradient Squared" */
    KGL_SOLVER_BICG = 7,     /* "BiConjugate Gradient" */
    KGL_SOLVER_BICGSTAB = 8, /* "BiConjugate Gradient Stabilized" */
    KGL_SOLVER_GMRES = 9,    /* "Generalized Minimal Residual": kgl_solver_gmres */
    KGL_SOLVER_QMR = 10,     /* "Quasi-Minimal Residual" */
    KGL_SOLVER_CHEBYSHEV = 11 /* "Chebyshev" */
};

/* Rows per block of conjugate gradient's sums (see kgl_solver_cg). */
const int KGL_CG_BLOCK_ROWS = KGL_ROW_BLOCK_ROWS;

/* Progress record handed to the callback before each report. */
struct KGL_SolverProgress {
    std::string name; /* display name of the method; set by every solve */
    int iteration;    /* 1-based CG iteration or GMRES restart cycle */
    int maximum;      /* the solver's outer count */
    float error;      /* CG: relative error; GMRES: residual 2-norm */
    float trend;      /* error minus the error of the previous report (0 before the first) */
    bool converged;   /* set before the report that meets the test */
};

/* Program-wide progress callback; its return value is ignored by the methods. */
typedef int (*KGL_SolverCallback)(KGL_SolverProgress *progress);

/* Solver object.  The four pointers are borrowed and are null after construction and
 * reset; the four norms are written by conjugate gradient only. */
struct KGL_IterativeSolver {
    KGL_SolverMethod method;
    int inner;        /* NINNER: GMRES restart length */
    int outer;        /* NOUTER: most CG iterations or GMRES restart cycles */
    double tolerance; /* CVAL, compared with the single-precision progress error */
    const KGL_Preconditioner *preconditioner;
    const KGL_Matrix *matrix;
    const KGL_Vector *rhs;
    KGL_Vector *solution;
    double matrix_norm;   /* Frobenius norm of A's stored entries */
    double rhs_norm;      /* ||b||_2 */
    double solution_norm; /* ||x||_2 after the latest iteration */
    double residual_norm; /* ||r||_2 of the running residual after the latest iteration */
    KGL_SolverProgress progress;
    /* Owned: GMRES's work storage and its compressed-row copy of A, kept from one solve
     * to the next of this object so that a series of systems of one size (the passes of
     * a nonlinear iteration) allocates and first writes them once; null before the first
     * GMRES solve.  Released by kgl_iterative_solver_destroy. */
    struct KGL_GmresStorage *gmres;
    /* Set by the caller before a conjugate-gradient solve that a reader of the same
     * system follows (an error estimate): the solve's compressed rows of A (its non-zero
     * entries) are then kept in kept_rows, owned, for kgl_iterative_solver_take_rows,
     * instead of being released at its end.  False after construction. */
    bool keep_rows;
    struct KGL_CompressedRows *kept_rows;

    /* As kgl_iterative_solver_init; installs the default callback program-wide. */
    KGL_IterativeSolver();
    /* Leaves the program-wide callback as it is. */
    ~KGL_IterativeSolver();

    /* A copy would borrow the same objects; solver objects are not copied. */
    KGL_IterativeSolver(const KGL_IterativeSolver &) = delete;
    KGL_IterativeSolver &operator=(const KGL_IterativeSolver &) = delete;
};

/* Empties the progress name, zeroes the progress numbers and the norms, then does
 * kgl_iterative_solver_reset (which installs the default callback). */
void kgl_iterative_solver_init(KGL_IterativeSolver &solver);

/* Method, inner and outer count 0, tolerance 0.0, the four references cleared, and
 * kgl_iterative_solver_print_progress installed as the program-wide callback. */
void kgl_iterative_solver_reset(KGL_IterativeSolver &solver);

/* Releases the progress name and GMRES's kept storage; the program-wide callback stays
 * as it is. */
void kgl_iterative_solver_destroy(KGL_IterativeSolver &solver);

/* Moves the compressed rows of the object's latest solve of A into view (whose own rows
 * are released): conjugate gradient's when keep_rows was set (A's non-zero entries),
 * GMRES's (all of A's stored entries).  The view holds A as it was at that solve.
 * False, view left as it is, when the object keeps none. */
bool kgl_iterative_solver_take_rows(KGL_IterativeSolver &solver, KGL_CompressedRows &view);

/* True when id, taken as unsigned, is at most 11. */
bool kgl_iterative_solver_is_valid_method(int id);

/* Stores any int as the method id; no check is made. */
void kgl_iterative_solver_set_method(KGL_IterativeSolver &solver, KGL_SolverMethod id);

/* The stored method id. */
KGL_SolverMethod kgl_iterative_solver_get_method(const KGL_IterativeSolver &solver);

/* Stores the outer count, inner count and tolerance, in that order. */
void kgl_iterative_solver_set_limits(KGL_IterativeSolver &solver, int outer, int inner,
                                     double tolerance);

/* Returns the outer count, inner count and tolerance, in that order. */
void kgl_iterative_solver_get_limits(const KGL_IterativeSolver &solver, int &outer, int &inner,
                                     double &tolerance);

/* Replaces the program-wide callback (for every solver object); solver is not used
 * otherwise.  A null callback silences the reports. */
void kgl_iterative_solver_set_callback(KGL_IterativeSolver &solver, KGL_SolverCallback callback);

/* Display name of a method id (see the KGL_SOLVER_* constants); "No" for ids outside
 * 0..11. */
std::string kgl_iterative_solver_method_name(int id);

/* The default callback.  Writes to standard output: the name on its own line when
 * iteration is 1, then " iteration: [%3d of %-3d]", "   |   error = % 4.3e",
 * "   |   trend = % 4.3e" and a newline; flushes and returns 0. */
int kgl_iterative_solver_print_progress(KGL_SolverProgress *progress);

/* Solves A x = b with the solver's method: resizes x to b's length (values kept when the
 * length is already right, zeros otherwise), records P, A, b and x, sets the progress
 * name and maximum, and runs kgl_solver_cg for method 5 or kgl_solver_gmres for method 9
 * with the current program-wide callback.  Every other id computes nothing.  A must be
 * sparse (or dense) with b's length as row count; A is never changed. */
void kgl_iterative_solver_solve(KGL_IterativeSolver &solver, const KGL_Preconditioner &P,
                                const KGL_Matrix &A, const KGL_Vector &b, KGL_Vector &x);

/* Preconditioned conjugate gradient on the solver's recorded A, b, x and preconditioner:
 * at most outer-count iterations starting from x's values; error = ||r|| / (||x|| ||A||_F
 * + ||b||); stops after the report whose error is below the tolerance or whose trend is
 * below 1e-20 in magnitude.  Writes the four norms.  Every divisor (rho_old, p.Ap and the
 * J of the error) is used as it stands, so a scaled system converges as the original;
 * 0 / 0 counts as 0 (an exactly zero residual).  Any other divisor that is exactly 0,
 * and every divisor that is not finite, is a breakdown: one warning line on standard
 * error ("WARNING: Conjugate Gradient breaks down in iteration <k>: <what> = <value>,
 * not converged"), the
 * iteration stops without a report for it, x keeps the last completed update and the
 * progress record stays not converged.  The passes of each iteration run on the thread
 * pool of kgl_thread_pool.h; every sum is taken over fixed blocks of rows and the block
 * sums added in block order, so the numbers are the same for every worker count. */
void kgl_solver_cg(KGL_IterativeSolver &solver, KGL_SolverCallback callback);

/* Restarted GMRES with the diagonal of A as right preconditioner (the preconditioner
 * object is not used): x starts at 0; at most outer-count cycles of at most inner-count
 * Arnoldi steps (an inner count below 1 counts as 1); error = ||b - A x||_2 at the start
 * of each cycle; stops after the report whose error is below the tolerance or whose
 * trend is below 1e-10 in magnitude.  The norms are left alone.  The product of a
 * system of several blocks of KGL_CG_BLOCK_ROWS rows runs on the pool of
 * kgl_thread_pool.h; every other sum stays in ascending order on the calling thread,
 * so the numbers are the same for every worker count. */
void kgl_solver_gmres(KGL_IterativeSolver &solver, KGL_SolverCallback callback);

/* The backward error of x0 + x as a solution of A y = b + A x0, where A, b and x are the
 * matrix (as it was at the solve), right side and answer of the object's latest solve,
 * which ran restarted GMRES: x is then the correction from the start x0 (null for
 * zeros, x0 having |b| elements).  Taken over the compressed rows that solve kept, in one
 * sweep, by kgl_compressed_rows_backward_error (whose scaling, NaN and order rules it
 * follows).  NaN when the object's method is not GMRES or it has no GMRES solve whose
 * rows match b and x. */
double kgl_gmres_backward_error(const KGL_IterativeSolver &solver, const double *x0);

/* ||v||_2; 0 for the empty vector. */
double kgl_vector_norm(const KGL_Vector &v);

/* ||A x - b||_2 over the |b| entries of b; A has |b| rows and at most |x| columns. */
double kgl_residual_norm(const KGL_Matrix &A, const KGL_Vector &b, const KGL_Vector &x);

/* Frobenius norm of A X - B over B's rows and columns; B has the shape of A X. */
double kgl_matrix_residual_norm(const KGL_Matrix &A, const KGL_Matrix &B, const KGL_Matrix &X);

/* ||A 1||_2: the 2-norm of A's row sums. */
double kgl_matrix_norm_ones(const KGL_Matrix &A);

/* ||A x||_2 / ||x||_2; 0 when ||x||_2 is exactly 0. */
double kgl_matrix_vector_norm_ratio(const KGL_Matrix &A, const KGL_Vector &x);

#endif
