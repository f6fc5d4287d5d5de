/*
 * kgl_preconditioner.cpp -- set-up and application of the preconditioners: none, point
 * Jacobi (diagonal with the 1e-10 divisor clamp) and block Jacobi (dense diagonal blocks,
 * factorised anew by pivoting LU on every application).  Types 3 to 5 act as none.
 */
#include "kgl_preconditioner.h"

#include "kgl_console.h"
#include "kgl_fill.h"
#include "kgl_lu.h"

static const char *const PRECOND_NAMES[] = {
    "No", "(Point) Jacobi", "Block Jacobi", "SSOR", "Incomplete LU", "Diagonal Incomplete LU",
};

KGL_Preconditioner::KGL_Preconditioner() : type(0), block_size(0)
{
}

KGL_Preconditioner::~KGL_Preconditioner()
{
    kgl_precond_destroy(*this);
}

void kgl_precond_init(KGL_Preconditioner &P)
{
    P.type = KGL_PRECOND_NONE;
    P.block_size = 0;
    kgl_matrix_resize(P.M, 0, 0);
}

void kgl_precond_destroy(KGL_Preconditioner &P)
{
    P.type = KGL_PRECOND_NONE;
    kgl_matrix_resize(P.M, 0, 0);
    kgl_matrix_destroy(P.M);
}

void kgl_precond_clear(KGL_Preconditioner &P)
{
    P.type = KGL_PRECOND_NONE;
    kgl_matrix_resize(P.M, 0, 0);
}

bool kgl_precond_is_valid_type(int type)
{
    return (unsigned)type < 6u;
}

void kgl_precond_set_type(KGL_Preconditioner &P, KGL_PreconditionerType type)
{
    P.type = type;
    P.block_size = type == KGL_PRECOND_BLOCK_JACOBI ? 3 : 1;
}

KGL_PreconditionerType kgl_precond_get_type(const KGL_Preconditioner &P)
{
    return P.type;
}

std::string kgl_precond_name(int type)
{
    if (!kgl_precond_is_valid_type(type))
        return "No";
    return PRECOND_NAMES[type];
}

/* ---- set-up -------------------------------------------------------------------------- */

void kgl_precond_setup(KGL_Preconditioner &P, const KGL_Matrix &A)
{
    switch (P.type) {
    case KGL_PRECOND_POINT_JACOBI:
        kgl_precond_setup_point_jacobi(P, A);
        break;
    case KGL_PRECOND_BLOCK_JACOBI:
        kgl_precond_setup_block_jacobi(P, A);
        break;
    case KGL_PRECOND_SSOR:
    case KGL_PRECOND_ILU:
    case KGL_PRECOND_DILU:
        /* Named only: building nothing would leave z = 0 and a solve that "converges"
         * with x untouched, so they act as no preconditioner, and say so. */
        kgl_console_err("WARNING: Preconditioner %s is not available => acting as no "
                        "preconditioner\n",
                        kgl_precond_name(P.type).c_str());
        kgl_matrix_resize(P.M, A.rows, 1);
        kgl_matrix_fill(1.0, P.M);
        break;
    default:
        kgl_matrix_resize(P.M, A.rows, 1);
        kgl_matrix_fill(1.0, P.M);
        break;
    }
}

void kgl_precond_setup_point_jacobi(KGL_Preconditioner &P, const KGL_Matrix &A)
{
    const int n = A.rows;
    kgl_matrix_resize(P.M, n, 1);
    for (int i = 0; i < n; i++)
        kgl_matrix_ref(P.M, i, 0) = kgl_matrix_value(A, i, i);
}

void kgl_precond_setup_block_jacobi(KGL_Preconditioner &P, const KGL_Matrix &A)
{
    const int n = A.rows;
    int bs = P.block_size;
    if ((bs + 1) % 2 == 1)
        bs = bs + 1;
    while (n % bs != 0)
        bs = bs - 2;
    P.block_size = bs;

    kgl_matrix_resize(P.M, n, bs);
    for (int k = 0; k < n / bs; k++) {
        const int g = k * bs;
        const int h = g + bs - 1;
        const KGL_Matrix block = kgl_matrix_submatrix(A, g, h, g, h);
        kgl_matrix_set_submatrix(P.M, g, h, 0, bs - 1, block);
    }
}

/* ---- application --------------------------------------------------------------------- */

void kgl_precond_apply(const KGL_Preconditioner &P, const KGL_Vector &r, KGL_Vector &z)
{
    kgl_vector_resize(z, r.count);
    switch (P.type) {
    case KGL_PRECOND_POINT_JACOBI:
        kgl_precond_apply_point_jacobi(P, r, z);
        break;
    case KGL_PRECOND_BLOCK_JACOBI:
        kgl_precond_apply_block_jacobi(P, r, z);
        break;
    default:
        for (int i = 0; i < r.count; i++)
            z[i] = r[i];
        break;
    }
}

void kgl_precond_apply_point_jacobi(const KGL_Preconditioner &P, const KGL_Vector &r,
                                    KGL_Vector &z)
{
    const int n = P.M.rows;
    if (P.M.sparse || P.M.banded) {
        for (int i = 0; i < n; i++)
            z[i] = kgl_precond_jacobi_quotient(r[i], kgl_matrix_value(P.M, i, 0));
        return;
    }
    /* M as set-up builds it: dense, M(i,0) at i * cols; this loop runs once per CG
     * iteration over millions of rows. */
    const double *m = P.M.values.elements;
    const long long stride = P.M.cols;
    const double *rv = r.elements;
    double *zv = z.elements;
    for (int i = 0; i < n; i++)
        zv[i] = kgl_precond_jacobi_quotient(rv[i], m[i * stride]);
}

void kgl_precond_apply_block_jacobi(const KGL_Preconditioner &P, const KGL_Vector &r,
                                    KGL_Vector &z)
{
    const int bs = P.block_size;
    /* A fresh object has no block size yet (and an empty M): there is no block. */
    if (bs < 1)
        return;
    const int blocks = P.M.rows / bs;
    /* One block matrix and one right-hand side serve every block; each block is still
     * factorised afresh. */
    KGL_Matrix block(bs, bs);
    KGL_Vector rhs(bs);
    KGL_IntegerVector indx;
    for (int k = 0; k < blocks; k++) {
        const int g = k * bs;
        for (int i = 0; i < bs; i++) {
            rhs[i] = r[g + i];
            for (int j = 0; j < bs; j++)
                kgl_matrix_ref(block, i, j) = kgl_matrix_value(P.M, g + i, j);
        }
        kgl_ludcmp(block, indx);
        kgl_lubksb(block, indx, rhs);
        for (int i = 0; i < bs; i++)
            z[g + i] = rhs[i];
    }
}
