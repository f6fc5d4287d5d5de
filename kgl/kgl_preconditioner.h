/*
 * kgl_preconditioner.h -- preconditioners of the iterative solvers: an approximation M of
 * a square system matrix A, built once from A (set-up) and applied as z = M^-1 r.
 * Types 0 (none), 1 (point Jacobi) and 2 (block Jacobi) do work; types 3, 4 and 5 are
 * named only and act as type 0, with a warning line at set-up.  M is owned by value and is dense.
 * Application reads M only; r must have as many elements as M has rows (types 1 and 2).
 * The solvers that use it live in kgl_iterative.h.
 */
#ifndef KGL_PRECONDITIONER_H
#define KGL_PRECONDITIONER_H

#include <string>

#include "kgl_matrix.h"
#include "kgl_vector.h"

/* Preconditioner type id; see the KGL_PRECOND_* constants. */
typedef int KGL_PreconditionerType;

enum {
    KGL_PRECOND_NONE = 0,          /* "No": z = r */
    KGL_PRECOND_POINT_JACOBI = 1,  /* "(Point) Jacobi": z_i = r_i / A(i,i) */
    KGL_PRECOND_BLOCK_JACOBI = 2,  /* "Block Jacobi": diagonal blocks solved by LU */
    KGL_PRECOND_SSOR = 3,          /* "SSOR": named only, acts as none */
    KGL_PRECOND_ILU = 4,           /* "Incomplete LU": named only, acts as none */
    KGL_PRECOND_DILU = 5           /* "Diagonal Incomplete LU": named only, acts as none */
};

/* Preconditioner object.  Meaning of M by type: 0 and 1 -> n x 1 (one value per row of
 * A); 2 -> n x block_size, rows g..g+bs-1 holding diagonal block g/bs of A. */
struct KGL_Preconditioner {
    KGL_PreconditionerType type;
    int block_size; /* 0 until kgl_precond_set_type; stored back by block set-up */
    KGL_Matrix M;

    /* Type 0, block size 0, M 0 x 0. */
    KGL_Preconditioner();
    ~KGL_Preconditioner();
};

/* (Re)initialises P as the constructor does: type 0, block size 0, M 0 x 0. */
void kgl_precond_init(KGL_Preconditioner &P);

/* Type 0, M sized 0 x 0, then M's storage released. */
void kgl_precond_destroy(KGL_Preconditioner &P);

/* Type 0 and M sized 0 x 0; the object stays usable. */
void kgl_precond_clear(KGL_Preconditioner &P);

/* True when type, taken as unsigned, is below 6. */
bool kgl_precond_is_valid_type(int type);

/* Stores the type (any int); the block size becomes 3 for type 2 and 1 for every other. */
void kgl_precond_set_type(KGL_Preconditioner &P, KGL_PreconditionerType type);

/* The stored type. */
KGL_PreconditionerType kgl_precond_get_type(const KGL_Preconditioner &P);

/* Display name of a type: "No", "(Point) Jacobi", "Block Jacobi", "SSOR",
 * "Incomplete LU", "Diagonal Incomplete LU"; "No" for any other id. */
std::string kgl_precond_name(int type);

/* Builds M from the square matrix A (any storage) according to the type: type 0 and
 * every type other than 1 and 2 -> n x 1 of 1.0; 1 -> A's diagonal; 2 -> A's diagonal
 * blocks with the block size adjusted to divide n.  Types 3, 4 and 5 also write one line
 * "WARNING: Preconditioner <name> is not available => acting as no preconditioner" to
 * standard error.  May be repeated with another matrix. */
void kgl_precond_setup(KGL_Preconditioner &P, const KGL_Matrix &A);

/* Resizes z to r's length (fresh elements are 0), then fills it according to the type:
 * 1 divides by the diagonal (magnitude below 1e-10 -> divisor +1e-10); 2 solves each
 * diagonal block by pivoting LU; every other type (0, 3, 4, 5, unknown) copies r. */
void kgl_precond_apply(const KGL_Preconditioner &P, const KGL_Vector &r, KGL_Vector &z);

/* Point-Jacobi set-up: M = n x 1 with M(i,0) = A(i,i) read by value (unstored -> 0). */
void kgl_precond_setup_point_jacobi(KGL_Preconditioner &P, const KGL_Matrix &A);

/* Point-Jacobi application over M's rows: z_i = r_i / M(i,0), with +1e-10 as divisor
 * when -1e-10 < M(i,0) < 1e-10.  z must already have r's length. */
void kgl_precond_apply_point_jacobi(const KGL_Preconditioner &P, const KGL_Vector &r,
                                    KGL_Vector &z);

/* One point-Jacobi quotient: r / d, with +1e-10 as divisor when -1e-10 < d < 1e-10 (a
 * tiny negative d included).  Inline so that a solver pass computing it in place gives
 * the application's numbers. */
inline double kgl_precond_jacobi_quotient(double r, double d)
{
    return r / ((d > -1e-10 && d < 1e-10) ? 1e-10 : d);
}

/* Block-Jacobi set-up: an even block size grows by 1, then shrinks by 2 until it divides
 * n (ends at 1 at the latest) and is stored back; M = n x bs of A's diagonal blocks. */
void kgl_precond_setup_block_jacobi(KGL_Preconditioner &P, const KGL_Matrix &A);

/* Block-Jacobi application: every block of M is factorised anew with kgl_ludcmp and
 * solved with kgl_lubksb; a singular block gives the factorisation's message on
 * standard error.  z must already have r's length.  A block size below 1 (a fresh
 * object) writes nothing. */
void kgl_precond_apply_block_jacobi(const KGL_Preconditioner &P, const KGL_Vector &r,
                                    KGL_Vector &z);

#endif
