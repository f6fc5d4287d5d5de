/*
 * kgl_hemicube_rows_avx2.cpp -- the build of rendering for processors with AVX2: the
 * whole rendering compiled for AVX2 without FMA (so every operation rounds as in the
 * SSE2 build), rows four at a time, the rest in the shorter VEX encoding.  Only where
 * KGL_HEMICUBE_AVX2 is defined; run only where the processor has AVX2.
 */
#include "kgl_hemicube_render.h"

#if defined(KGL_HEMICUBE_AVX2)
#include <immintrin.h>

/* The row decider (RowDecider) four rows at a time with AVX2, the SSE2 build's
 * operations in its order (no FMA: the same roundings); may read and rewrite up to
 * seven rows past the last. */
__attribute__((target("avx2"))) static inline int
decide_rows_wide(int *cells, const double *Q, int count, const FaceRays &fr, const double base[3],
                 double K, int label, long &tests)
{
    const __m256d b0 = _mm256_set1_pd(base[0]), b1 = _mm256_set1_pd(base[1]);
    const __m256d b2 = _mm256_set1_pd(base[2]);
    const __m256d q0 = _mm256_set1_pd(fr.cq[0]), q1 = _mm256_set1_pd(fr.cq[1]);
    const __m256d q2 = _mm256_set1_pd(fr.cq[2]);
    const __m256d tolerance = _mm256_set1_pd(-EDGE_TOLERANCE), min_t = _mm256_set1_pd(MIN_T);
    const __m256d k = _mm256_set1_pd(K), zero = _mm256_setzero_pd();
    const __m256i low_halves = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    const __m128i labels = _mm_set1_epi32(label), none = _mm_setzero_si128();
    const __m128i end = _mm_set1_epi32(count), four = _mm_set1_epi32(4);
    __m128i at = _mm_setr_epi32(0, 1, 2, 3);
    __m128i empties = none, taken = none;
    /* Eight rows a pass: a bucket's column segment mostly takes one pass, so the loop's
     * exit is rarely mispredicted. */
    for (int n = 0; n < count; n += 8) {
        for (int half = 0; half < 8; half += 4) {
            const __m256d q = _mm256_loadu_pd(Q + n + half);
            const __m256d g0 = _mm256_add_pd(b0, _mm256_mul_pd(q0, q));
            const __m256d g1 = _mm256_add_pd(b1, _mm256_mul_pd(q1, q));
            const __m256d g2 = _mm256_add_pd(b2, _mm256_mul_pd(q2, q));
            const __m256d G = _mm256_add_pd(_mm256_add_pd(g0, g1), g2);
            const __m256d edge = _mm256_mul_pd(tolerance, G);
            __m256d hit = _mm256_and_pd(_mm256_cmp_pd(G, zero, _CMP_LT_OS),
                                        _mm256_cmp_pd(g0, edge, _CMP_LE_OS));
            hit = _mm256_and_pd(hit, _mm256_and_pd(_mm256_cmp_pd(g1, edge, _CMP_LE_OS),
                                                   _mm256_cmp_pd(g2, edge, _CMP_LE_OS)));
            hit = _mm256_and_pd(hit, _mm256_cmp_pd(k, _mm256_mul_pd(min_t, G), _CMP_LT_OS));
            const __m128i hits = _mm256_castsi256_si128(
                _mm256_permutevar8x32_epi32(_mm256_castpd_si256(hit), low_halves));
            int *row = cells + n + half;
            const __m128i held = _mm_loadu_si128((const __m128i *)row);
            const __m128i empty =
                _mm_and_si128(_mm_cmpeq_epi32(held, none), _mm_cmplt_epi32(at, end));
            const __m128i take = _mm_and_si128(empty, hits);
            _mm_storeu_si128((__m128i *)row, _mm_blendv_epi8(held, labels, take));
            empties = _mm_sub_epi32(empties, empty);
            taken = _mm_or_si128(taken, take);
            at = _mm_add_epi32(at, four);
        }
    }
    empties = _mm_add_epi32(empties, _mm_srli_si128(empties, 8));
    tests += _mm_cvtsi128_si32(empties) + _mm_cvtsi128_si32(_mm_srli_si128(empties, 4));
    return !_mm_testz_si128(taken, taken);
}

__attribute__((target("avx2"))) void kgl_hemicube_render_avx2(KGL_Hemicube *h, bool meter)
{
    render_visits<decide_rows_wide>(h, meter);
}
#endif
