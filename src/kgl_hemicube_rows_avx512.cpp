/*
 * kgl_hemicube_rows_avx512.cpp -- the build of rendering for processors with AVX-512
 * (F and VL): the whole rendering compiled for it without FMA (so every operation rounds
 * as in the SSE2 build), rows eight at a time under masks.  Only where KGL_HEMICUBE_AVX2
 * is defined; run only where the processor has AVX-512.
 */
#include "kgl_hemicube_render.h"

#if defined(KGL_HEMICUBE_AVX2)
#include <immintrin.h>

#define KGL_HEMICUBE_AVX512 "avx2,avx512f,avx512vl"

/* The row decider (RowDecider) eight rows at a time with AVX-512, the SSE2 build's
 * operations in its order (no FMA: the same roundings): the conditions combined as
 * masks restricted to the rows given, and only the cells that take the label stored;
 * reads nothing past the last row. */
__attribute__((target(KGL_HEMICUBE_AVX512))) static inline int
decide_rows_x8(int *cells, const double *Q, int count, const FaceRays &fr, const double base[3],
               double K, int label, long &tests)
{
    const __m512d b0 = _mm512_set1_pd(base[0]), b1 = _mm512_set1_pd(base[1]);
    const __m512d b2 = _mm512_set1_pd(base[2]);
    const __m512d q0 = _mm512_set1_pd(fr.cq[0]), q1 = _mm512_set1_pd(fr.cq[1]);
    const __m512d q2 = _mm512_set1_pd(fr.cq[2]);
    const __m512d tolerance = _mm512_set1_pd(-EDGE_TOLERANCE), min_t = _mm512_set1_pd(MIN_T);
    const __m512d k = _mm512_set1_pd(K), zero = _mm512_setzero_pd();
    const __m256i labels = _mm256_set1_epi32(label), none = _mm256_setzero_si256();
    unsigned empties = 0, taken = 0;
    for (int n = 0; n < count; n += 8) {
        const __mmask8 rows =
            count - n >= 8 ? (__mmask8)0xFF : (__mmask8)((1u << (count - n)) - 1);
        const __m512d q = _mm512_maskz_loadu_pd(rows, Q + n);
        const __m512d g0 = _mm512_add_pd(b0, _mm512_mul_pd(q0, q));
        const __m512d g1 = _mm512_add_pd(b1, _mm512_mul_pd(q1, q));
        const __m512d g2 = _mm512_add_pd(b2, _mm512_mul_pd(q2, q));
        const __m512d G = _mm512_add_pd(_mm512_add_pd(g0, g1), g2);
        const __m512d edge = _mm512_mul_pd(tolerance, G);
        /* the conditions compared apart and combined after: not a chain of five */
        const __mmask8 front = _mm512_cmp_pd_mask(G, zero, _CMP_LT_OS);
        const __mmask8 in0 = _mm512_cmp_pd_mask(g0, edge, _CMP_LE_OS);
        const __mmask8 in1 = _mm512_cmp_pd_mask(g1, edge, _CMP_LE_OS);
        const __mmask8 in2 = _mm512_cmp_pd_mask(g2, edge, _CMP_LE_OS);
        const __mmask8 far = _mm512_cmp_pd_mask(k, _mm512_mul_pd(min_t, G), _CMP_LT_OS);
        const __mmask8 hit = (__mmask8)((front & in0) & (in1 & in2) & (far & rows));
        const __m256i held = _mm256_maskz_loadu_epi32(rows, cells + n);
        const __mmask8 empty = _mm256_mask_cmpeq_epi32_mask(rows, held, none);
        const __mmask8 take = empty & hit;
        _mm256_mask_storeu_epi32(cells + n, take, labels);
        empties += (unsigned)__builtin_popcount(empty);
        taken |= take;
    }
    tests += empties;
    return taken != 0;
}

/* Gain unproven: medians -26 % to +32 % against AVX2 under load (bench_viewfactor.md). */
__attribute__((target(KGL_HEMICUBE_AVX512))) void kgl_hemicube_render_avx512(KGL_Hemicube *h,
                                                                          bool meter)
{
    render_visits<decide_rows_x8>(h, meter);
}
#endif
