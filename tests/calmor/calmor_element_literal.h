/*
 * calmor_element_literal.h -- the element arrays and element fluxes written step by step
 * with KGL_Matrix and KGL_Vector operations of the library, as the element rules read.
 * The element tests compare the fixed-array kernels of calmor with these bit for bit.
 * Header-only; only for tests.
 */
#ifndef KLS_TEST_CALMOR_ELEMENT_LITERAL_H
#define KLS_TEST_CALMOR_ELEMENT_LITERAL_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "calmor_element_frame.h"
#include "calmor_line_elements.h"
#include "calmor_tetrahedron_elements.h"
#include "calmor_triangle_elements.h"
#include "kfl_solver.h"
#include "kgl_gauss.h"
#include "kgl_inverse.h"
#include "kgl_operators.h"

/* Element arrays in library form. */
struct LiteralArrays {
    /* `k` is the conduction and convection matrix, `c` the capacity matrix and `f` the load. `a`
       and `b` are the combined system from `literal_combine`. */
    KGL_Matrix k, c, a;
    KGL_Vector f, b;
};

/* Reference integrals of a degree-2 rule of `points` points. */
struct LiteralReference {
    /* `mref` is the weighted sum of N Nᵀ and `nref` the weighted sum of N. `wsum` is the sum of
       the weights, and `dn` holds the derivatives at point 1. */
    KGL_Matrix mref, dn;
    KGL_Vector nref;
    double wsum;
};

/* The first call only sizes N. The loop then sums points 1 to `points`, counting from 1. The last
   call leaves `dn` at point 1's derivatives, which every element function here uses as its
   derivative matrix. */
inline LiteralReference literal_reference(const char *kind, int points)
{
    LiteralReference r;
    double w = 0.0;
    KGL_Vector N;
    kgl_gauss_point(kind, 2, 1, w, N, r.dn);
    r.mref = KGL_Matrix(N.count, N.count);
    r.nref = KGL_Vector(N.count);
    /* `nref` is zeroed explicitly before the weighted shape values are added to it. */
    kgl_vector_zero(r.nref);
    r.wsum = 0.0;
    for (int g = 1; g <= points; g++) {
        kgl_gauss_point(kind, 2, g, w, N, r.dn);
        r.mref = r.mref + kgl_vector_outer(N, N) * w;
        r.nref = r.nref + N * w;
        r.wsum += w;
    }
    kgl_gauss_point(kind, 2, 1, w, N, r.dn);
    return r;
}

template <int N>
inline KGL_Matrix literal_matrix(const double (&x)[N][3])
{
    KGL_Matrix m(N, 3);
    for (int i = 0; i < N; i++)
        for (int c = 0; c < 3; c++)
            m(i, c) = x[i][c];
    return m;
}

inline KGL_Vector literal_vector(const double *v, int n)
{
    KGL_Vector r(n);
    for (int i = 0; i < n; i++)
        r[i] = v[i];
    return r;
}

/* Crank-Nicolson combination with theta 0.5, or the steady arrays. */
inline void literal_combine(bool transient, double dt, const KGL_Vector &t, LiteralArrays &e)
{
    if (!transient) {
        e.a = e.k;
        e.b = e.f;
        return;
    }
    const double theta = 0.5;
    e.a = e.c + e.k * (theta * dt);
    e.b = e.f * dt + (e.c - e.k * ((1.0 - theta) * dt)) * t;
}

inline LiteralArrays literal_tetrahedron(const double (&x)[4][3], const CalmorBodyGroup &g,
                                         bool transient)
{
    const LiteralReference r = literal_reference("tetrahedra", 4);
    const KGL_Matrix X = literal_matrix(x);
    /* J is dN times X. Taking the absolute determinant makes the arrays the same for inside-out
       node orderings. */
    const KGL_Matrix J = r.dn * X;
    const KGL_Matrix Ji = kgl_matrix_inverse(J);
    const double det = std::fabs(kgl_matrix_determinant(J));
    const KGL_Matrix B = Ji * r.dn;
    LiteralArrays e;
    /* The parentheses fix the order of the floating-point operations. The comparisons are bit for
       bit, so regrouping can change the last bit and fail them. Here det / 6 is the tetrahedron's
       volume. */
    e.k = (kgl_matrix_transpose(B) * B) * ((det * (1.0 / 6.0)) * g.conductivity);
    e.f = (r.nref * det) * g.source;
    /* When steady, `c` stays as constructed; `literal_difference` only compares `c` when
       transient. */
    e.c = KGL_Matrix(4, 4);
    if (transient)
        e.c = ((r.mref * g.density) * g.heat_capacity) * det;
    return e;
}

inline LiteralArrays literal_triangle(const double (&x)[3][3], const CalmorFaceGroup &g,
                                      bool transient, const double *radiative_load)
{
    const LiteralReference r = literal_reference("triangle", 3);
    KGL_Matrix Ri;
    /* The triangle is integrated in its 2-D local frame, and `Ri` receives the inverse frame. */
    const KGL_Matrix L = kfl_triangle_local_coordinates(literal_matrix(x), Ri);
    const KGL_Matrix J = r.dn * L;
    const KGL_Matrix Ji = kgl_matrix_inverse(J);
    const double det = kgl_matrix_determinant(J);
    const KGL_Matrix H = r.mref * (det * g.convection);
    KGL_Matrix K(3, 3);
    /* With zero thickness there is no in-plane conduction, and only the convection matrix H
       remains. */
    if (g.thickness > 0.0) {
        const KGL_Matrix B = Ji * r.dn;
        K = (kgl_matrix_transpose(B) * B) * (((g.thickness * det) * r.wsum) * g.conductivity);
    }
    LiteralArrays e;
    e.k = K + H;
    const double area = kfl_triangle_area(L);
    e.f = KGL_Vector(3);
    for (int i = 0; i < 3; i++)
        e.f[i] = (area * (g.convection * g.ambient)) / 3.0;
    e.f = e.f + (r.nref * det) * g.heat_flux;
    /* The radiative load is added only when a pointer is given, scaled like the heat flux. */
    if (radiative_load)
        e.f = e.f + (r.nref * det) * *radiative_load;
    e.c = KGL_Matrix(3, 3);
    /* Capacity needs both a transient problem and a positive thickness. */
    if (transient && g.thickness > 0.0)
        e.c = (((r.mref * g.density) * g.heat_capacity) * det) * g.thickness;
    return e;
}

inline LiteralArrays literal_line(const double (&x)[2][3], const CalmorLineGroup &g,
                                  bool transient)
{
    const LiteralReference r = literal_reference("segment", 2);
    KGL_Matrix Ri;
    const KGL_Matrix xl = kfl_segment_local_coordinates(literal_matrix(x), Ri);
    /* The length is taken as an absolute value, so node order does not change its sign. `grad`
       holds the derivatives of the two linear shape functions, −1/L and 1/L. */
    const double length = std::fabs(xl(1, 0) - xl(0, 0));
    const KGL_Matrix J = r.dn * xl;
    const double det = kgl_matrix_determinant(J);
    const KGL_Matrix H = r.mref * ((det * g.convection) * g.perimeter);
    KGL_Matrix Kc(2, 2);
    if (g.area > 0.0) {
        KGL_Matrix grad(1, 2);
        grad(0, 0) = -1.0 / length;
        grad(0, 1) = 1.0 / length;
        /* Here the conduction scale also carries `wsum` and a factor 0.5. */
        Kc = (((length * g.area) * r.wsum) * g.conductivity * 0.5) * (kgl_matrix_transpose(grad) * grad);
    }
    LiteralArrays e;
    e.k = Kc + H;
    e.f = KGL_Vector(2);
    for (int i = 0; i < 2; i++)
        e.f[i] = (((g.convection * g.ambient) * g.perimeter) * length) * 0.5;
    e.f = e.f + r.nref * (g.heat_flux * det);
    e.c = KGL_Matrix(2, 2);
    if (transient && g.area > 0.0)
        e.c = r.mref * (((g.density * g.heat_capacity) * det) * g.area);
    return e;
}

inline void literal_tetrahedron_flux(const double (&x)[4][3], const double *t, double k,
                                     double flux[3])
{
    const LiteralReference r = literal_reference("tetrahedra", 4);
    const KGL_Matrix J = r.dn * literal_matrix(x);
    const KGL_Matrix B = kgl_matrix_inverse(J) * r.dn;
    /* The gradient B·t is scaled by k, and its three entries are taken directly as global
       components. */
    const KGL_Vector e = (B * literal_vector(t, 4)) * k;
    for (int c = 0; c < 3; c++)
        flux[c] = e[c];
}

inline void literal_triangle_flux(const double (&x)[3][3], const double *t,
                                  const CalmorFaceGroup &g, double flux[3], double &qc)
{
    const LiteralReference r = literal_reference("triangle", 3);
    KGL_Matrix Ri;
    const KGL_Matrix X = literal_matrix(x);
    const KGL_Matrix L = kfl_triangle_local_coordinates(X, Ri);
    const KGL_Matrix B = kgl_matrix_inverse(r.dn * L) * r.dn;
    /* The local gradient is scaled by k times the thickness. */
    const KGL_Vector e = (B * literal_vector(t, 3)) * (g.conductivity * g.thickness);
    /* The sum is written t1 + t0 + t2. Reordering it can change the result's last bit. The area
       here comes from the global coordinates X. */
    qc = ((t[1] + t[0] + t[2]) / 3.0 - g.ambient) * (kfl_triangle_area(X) * g.convection);
    for (int c = 0; c < 3; c++)
        flux[c] = e[0] * Ri(c, 0) + e[1] * Ri(c, 1);
}

inline void literal_line_flux(const double (&x)[2][3], const double *t, const CalmorLineGroup &g,
                              double flux[3], double &u)
{
    KGL_Matrix Ri;
    const KGL_Matrix xl = kfl_segment_local_coordinates(literal_matrix(x), Ri);
    /* Unlike in `literal_line`, this length is signed, so swapping the nodes flips the flux. */
    const double length = xl(1, 0) - xl(0, 0);
    KGL_Matrix grad(1, 2);
    grad(0, 0) = -1.0 / length;
    grad(0, 1) = 1.0 / length;
    /* `s` is k·A·dT/dx along the local axis, and the flux points along column 0 of `Ri`. */
    const double s = ((grad * literal_vector(t, 2))[0] * g.conductivity) * g.area;
    for (int c = 0; c < 3; c++)
        flux[c] = s * Ri(c, 0);
    /* This is the convective loss: the mean temperature minus T∞, times h, L and P. */
    u = ((((t[0] + t[1]) * 0.5 - g.ambient) * g.convection) * length) * g.perimeter;
}

inline bool literal_same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/* Empty when the kernel's arrays equal the literal ones bit for bit (c only when
 * transient; a and b after both were combined), else the first difference. */
inline std::string literal_difference(int n, bool transient, const CalmorElementArrays &e,
                                      const LiteralArrays &l)
{
    /* Messages are formatted into this buffer; `snprintf` truncates anything longer. */
    char text[160];
    /* For each row, f and b are checked before that row of k, a and c. The first mismatch in this
       order is reported. */
    for (int i = 0; i < n; i++) {
        const double pairs[3][2] = {{e.f[i], l.f[i]}, {e.b[i], l.b[i]}, {0, 0}};
        for (int p = 0; p < 2; p++)
            if (!literal_same_bits(pairs[p][0], pairs[p][1])) {
                snprintf(text, sizeof text, "%s[%d]: %.17g vs %.17g", p ? "b" : "f", i,
                         pairs[p][0], pairs[p][1]);
                return text;
            }
        for (int j = 0; j < n; j++) {
            const double m[3][2] = {{e.k[i][j], l.k(i, j)}, {e.a[i][j], l.a(i, j)},
                                    {transient ? e.c[i][j] : 0.0, transient ? l.c(i, j) : 0.0}};
            for (int p = 0; p < 3; p++)
                if (!literal_same_bits(m[p][0], m[p][1])) {
                    /* "kac"[p] picks the letter that names the differing array. */
                    snprintf(text, sizeof text, "%c(%d,%d): %.17g vs %.17g", "kac"[p], i, j,
                             m[p][0], m[p][1]);
                    return text;
                }
        }
    }
    /* An empty string means all compared entries are bit-identical. */
    return "";
}

#endif
