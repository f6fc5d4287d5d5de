/*
 * calmor_element_frame.cpp -- segment and triangle frames, local coordinates and the
 * Heron area, once on KGL_Matrix values with the library's products and inverse, once on
 * fixed arrays with calmor_element_algebra.h.  The two must keep the same operations in
 * the same order: the element tests compare them bit for bit.
 */
#include "calmor_element_frame.h"

#include "calmor_element_algebra.h"
#include "kfl_solver.h"
#include "kgl_fill.h"
#include "kgl_inverse.h"
#include "kgl_operators.h"
#include "kgl_transform.h"

#include <cmath>

/* Rotation angles (degrees about x, y, z) of the frame whose first axis is +x, -x, +y,
 * -y, +z, -z. */
static const double AXIS_ANGLES[6][3] = {
    {0.0, 0.0, 0.0}, {0.0, 180.0, 0.0}, {0.0, 0.0, -90.0},
    {0.0, 0.0, 90.0}, {0.0, -90.0, 0.0}, {0.0, 90.0, 0.0},
};

/* Which axis direction e1 is exactly, or -1. */
static int axis_direction(const double e1[3])
{
    // Tests each axis a in turn: both other components must be exactly zero, and the result 2a for
    // +1 or 2a + 1 for -1 follows the row order of AXIS_ANGLES. For example, e1 = (0, -1, 0)
    // passes at a = 1 and gives 3, the -y row.
    for (int a = 0; a < 3; a++) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        if (e1[b] != 0.0 || e1[c] != 0.0)
            continue;
        if (e1[a] == 1.0)
            return 2 * a;
        if (e1[a] == -1.0)
            return 2 * a + 1;
    }
    return -1;
}

/* Components of magnitude at most 1e-10 become 0. */
static void clear_tiny3(double v[3])
{
    // The bound here is inclusive (<= 1e-10), unlike the strict < used for local coordinates, and
    // both forms must keep it.
    for (int k = 0; k < 3; k++)
        if (std::fabs(v[k]) <= 1e-10)
            v[k] = 0.0;
}

// Divides each component rather than multiplying by a reciprocal, so that the rounding matches the
// division in kfl_segment_frame and normalise.
static void divide3(double v[3], double by)
{
    for (int k = 0; k < 3; k++)
        v[k] = v[k] / by;
}

/* ---- reference forms ------------------------------------------------------------------ */

static KGL_Vector row3(const KGL_Matrix &m, int row)
{
    KGL_Vector v(3);
    for (int k = 0; k < 3; k++)
        v[k] = m(row, k);
    return v;
}

static void normalise(KGL_Vector &v)
{
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; k++)
        v[k] = v[k] / len;
}

static KGL_Matrix from_columns(const KGL_Vector &a, const KGL_Vector &b, const KGL_Vector &c)
{
    KGL_Matrix m(3, 3);
    for (int k = 0; k < 3; k++) {
        m(k, 0) = a[k];
        m(k, 1) = b[k];
        m(k, 2) = c[k];
    }
    return m;
}

KGL_Matrix kfl_segment_frame(const KGL_Matrix &coordinates)
{
    // The first axis runs from node 0 to node 1. A zero length returns the zero matrix before any
    // division.
    KGL_Vector e1 = kgl_vector_sub(row3(coordinates, 1), row3(coordinates, 0));
    const double length = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    if (length == 0.0) {
        KGL_Matrix zero(3, 3);
        kgl_matrix_fill(0.0, zero);
        return zero;
    }
    for (int k = 0; k < 3; k++)
        e1[k] = e1[k] / length;
    // An exact axis direction takes the fixed rotation instead of the cross products. For +x, ex x
    // e1 would be the zero vector.
    const int axis = axis_direction(e1.elements);
    if (axis >= 0)
        return kgl_rotation_matrix(AXIS_ANGLES[axis][0], AXIS_ANGLES[axis][1],
                                   AXIS_ANGLES[axis][2]);
    KGL_Vector ex(3);
    ex[0] = 1.0;
    ex[1] = 0.0;
    ex[2] = 0.0;
    // c1 = ex x e1 is normal to x and to e1, and c2 = c1 x e1 completes the frame. For example, e1
    // = (0, 0.6, 0.8) gives c1 = (0, -0.8, 0.6) and c2 = (-1, 0, 0).
    KGL_Vector c1 = kgl_vector_cross(ex, e1);
    normalise(c1);
    KGL_Vector c2 = kgl_vector_cross(c1, e1);
    normalise(c2);
    // Tiny entries are cleared after normalising and before the matrix is built, in the order e1,
    // c2, c1, which the fixed-array form repeats.
    clear_tiny3(e1.elements);
    clear_tiny3(c2.elements);
    clear_tiny3(c1.elements);
    // Columns e1, c2, c1 are inverted, so row 0 of the result is the element axis. Both forms
    // invert rather than transpose, which keeps them equal bit for bit.
    return kgl_matrix_inverse(from_columns(e1, c2, c1));
}

KGL_Matrix kfl_triangle_frame(const KGL_Matrix &coordinates)
{
    const KGL_Vector x0 = row3(coordinates, 0);
    KGL_Vector e1 = kgl_vector_sub(row3(coordinates, 1), x0);
    const KGL_Vector b = kgl_vector_sub(row3(coordinates, 2), x0);
    // The normal comes from the raw edges, before e1 is normalised. A collinear triangle makes n
    // zero, and normalise then divides by 0.
    KGL_Vector n = kgl_vector_cross(e1, b);
    normalise(e1);
    normalise(n);
    KGL_Vector e2 = kgl_vector_cross(n, e1);
    normalise(e2);
    return kgl_matrix_inverse(from_columns(e1, e2, n));
}

KGL_Matrix kfl_frame_apply(const KGL_Matrix &frame, const KGL_Matrix &coordinates)
{
    // (frame * coordinates-transposed) transposed equals coordinates * frame-transposed, one row
    // per node.
    return kgl_matrix_transpose(kgl_matrix_mul(frame, kgl_matrix_transpose(coordinates)));
}

/* The frame applied to the nodes, tiny entries cleared, columns 0..last kept. */
static KGL_Matrix local_coordinates(const KGL_Matrix &coordinates, const KGL_Matrix &frame,
                                    int last, KGL_Matrix &inverse_frame)
{
    // All three columns are cleared before the cut. inverse_frame is taken from the uncleared
    // frame. last = 0 keeps local x only (segment), and last = 1 keeps x and y (triangle).
    KGL_Matrix p = kfl_frame_apply(frame, coordinates);
    for (int i = 0; i < p.rows; i++)
        for (int j = 0; j < 3; j++)
            if (std::fabs(p(i, j)) < 1e-10)
                p(i, j) = 0.0;
    inverse_frame = kgl_matrix_inverse(frame);
    return kgl_matrix_submatrix(p, 0, p.rows - 1, 0, last);
}

KGL_Matrix kfl_segment_local_coordinates(const KGL_Matrix &coordinates,
                                         KGL_Matrix &inverse_frame)
{
    return local_coordinates(coordinates, kfl_segment_frame(coordinates), 0, inverse_frame);
}

KGL_Matrix kfl_triangle_local_coordinates(const KGL_Matrix &coordinates,
                                          KGL_Matrix &inverse_frame)
{
    return local_coordinates(coordinates, kfl_triangle_frame(coordinates), 1, inverse_frame);
}

double kfl_triangle_area(const KGL_Matrix &coordinates)
{
    /* A matrix of local x, y only has no z column: its z is 0. */
    double p[3][3];
    // Missing columns are padded with 0, so local 3 x 2 input and global 3 x 3 input use the same
    // Heron code.
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            p[i][k] = k < coordinates.cols ? coordinates(i, k) : 0.0;
    return calmor_heron_area(p);
}

/* ---- fixed-array forms ---------------------------------------------------------------- */

void calmor_axis_frames(CalmorAxisFrames &axes)
{
    // These are the same rotation calls kfl_segment_frame makes per element, done once here, so
    // the copies give identical entries.
    for (int a = 0; a < 6; a++) {
        const KGL_Matrix r = kgl_rotation_matrix(AXIS_ANGLES[a][0], AXIS_ANGLES[a][1],
                                                 AXIS_ANGLES[a][2]);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                axes.frame[a][i][j] = r(i, j);
    }
}

void calmor_segment_frame(const CalmorAxisFrames &axes, const double x[2][3], double r[3][3])
{
    // Mirrors kfl_segment_frame step for step on fixed arrays, including the zero-length and
    // exact-axis exits.
    double e1[3];
    for (int k = 0; k < 3; k++)
        e1[k] = x[1][k] - x[0][k];
    const double length = calmor_length3(e1);
    if (length == 0.0) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                r[i][j] = 0.0;
        return;
    }
    divide3(e1, length);
    const int axis = axis_direction(e1);
    if (axis >= 0) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                r[i][j] = axes.frame[axis][i][j];
        return;
    }
    static const double ex[3] = {1.0, 0.0, 0.0};
    double c1[3], c2[3];
    calmor_cross3(ex, e1, c1);
    divide3(c1, calmor_length3(c1));
    calmor_cross3(c1, e1, c2);
    divide3(c2, calmor_length3(c2));
    clear_tiny3(e1);
    clear_tiny3(c2);
    clear_tiny3(c1);
    // Rows are written out so that the columns are e1, c2, c1, as from_columns builds them.
    const double m[3][3] = {{e1[0], c2[0], c1[0]}, {e1[1], c2[1], c1[1]}, {e1[2], c2[2], c1[2]}};
    calmor_inverse3(m, r);
}

/* Row j of the frame applied to node i, cleared below 1e-10 (kfl_frame_apply's entry). */
static double frame_entry(const double r[3][3], const double xi[3], int j)
{
    // Sums r[j][k] * xi[k] for k = 0..2 and clears results strictly below 1e-10, as
    // local_coordinates does.
    double sum = 0.0;
    for (int k = 0; k < 3; k++)
        calmor_add_product(sum, r[j][k], xi[k]);
    return std::fabs(sum) < 1e-10 ? 0.0 : sum;
}

void calmor_segment_local(const CalmorAxisFrames &axes, const double x[2][3], double xl[2],
                          double *axis)
{
    double r[3][3];
    calmor_segment_frame(axes, x, r);
    xl[0] = frame_entry(r, x[0], 0);
    xl[1] = frame_entry(r, x[1], 0);
    // Column 0 of the inverse frame is the unit element axis in global coordinates.
    if (axis) {
        double ri[3][3];
        calmor_inverse3(r, ri);
        for (int k = 0; k < 3; k++)
            axis[k] = ri[k][0];
    }
}

void calmor_triangle_local(const double x[3][3], double xl[3][2], double (*inverse)[3])
{
    // Repeats kfl_triangle_frame on fixed arrays, with n taken from the unnormalised edges, then
    // keeps only the rows for local x and y.
    double e1[3], b[3], n[3], e2[3];
    for (int k = 0; k < 3; k++) {
        e1[k] = x[1][k] - x[0][k];
        b[k] = x[2][k] - x[0][k];
    }
    calmor_cross3(e1, b, n);
    divide3(e1, calmor_length3(e1));
    divide3(n, calmor_length3(n));
    calmor_cross3(n, e1, e2);
    divide3(e2, calmor_length3(e2));
    const double m[3][3] = {{e1[0], e2[0], n[0]}, {e1[1], e2[1], n[1]}, {e1[2], e2[2], n[2]}};
    double r[3][3];
    calmor_inverse3(m, r);
    for (int i = 0; i < 3; i++) {
        xl[i][0] = frame_entry(r, x[i], 0);
        xl[i][1] = frame_entry(r, x[i], 1);
    }
    if (inverse)
        calmor_inverse3(r, inverse);
}

double calmor_heron_area(const double p[3][3])
{
    double side[3];
    // Side e joins point e to point (e + 1) mod 3, and s is the half perimeter. For example, sides
    // 3, 4 and 5 give s = 6, and sqrt(6 * 3 * 2 * 1) = 6.
    for (int e = 0; e < 3; e++) {
        const double *u = p[e], *v = p[(e + 1) % 3];
        const double d[3] = {u[0] - v[0], u[1] - v[1], u[2] - v[2]};
        side[e] = calmor_length3(d);
    }
    const double s = (side[0] + side[1] + side[2]) / 2.0;
    return std::sqrt(s * (s - side[0]) * (s - side[1]) * (s - side[2]));
}
