/*
 * kgl_hemicube_rows_sse2.cpp -- the build of rendering that every processor runs: the
 * rows of a column decided two at a time with SSE2 (every x86-64), or one at a time
 * where the compiler has no SSE2.  The steps around the row decider are
 * kgl_hemicube_render.h's.
 */
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kgl_hemicube_render.h"

#if !defined(__SSE2__)
/* hits as 1 or 0, its conditions combined without branches (the scalar row decider's). */
static inline int hit_bits(const FaceRays &fr, const double base[3], double Q, double K)
{
    const double g0 = base[0] + fr.cq[0] * Q;
    const double g1 = base[1] + fr.cq[1] * Q;
    const double g2 = base[2] + fr.cq[2] * Q;
    const double G = (g0 + g1) + g2;
    const double edge = -EDGE_TOLERANCE * G;
    return (int)(G < 0.0) & (int)(g0 <= edge) & (int)(g1 <= edge) & (int)(g2 <= edge) &
           (int)(K < MIN_T * G);
}
#endif

/* Decides count rows of one column of a bucket (cells and Q from the first): an empty
 * cell whose ray meets the facet takes the label.  Every row is decided, labelled or
 * not, and only an empty one takes the label: no branch per cell, where the cells
 * labelled before and the facet's edges would make branches mispredict a few times a
 * column.  Two rows at a time where the processor has SSE2 (every x86-64), with the
 * operations of hit_bits in the same order; an odd count reads one row coordinate and
 * one cell past the last (both arrays hold ROW_PADDING more) and leaves that cell as it
 * was.  Counts the tests (the empty rows) and returns 1 when a cell took the label. */
static inline int decide_rows(int *cells, const double *Q, int count, const FaceRays &fr,
                              const double base[3], double K, int label, long &tests)
{
#if defined(__SSE2__)
    const __m128d b0 = _mm_set1_pd(base[0]), b1 = _mm_set1_pd(base[1]);
    const __m128d b2 = _mm_set1_pd(base[2]);
    const __m128d q0 = _mm_set1_pd(fr.cq[0]), q1 = _mm_set1_pd(fr.cq[1]);
    const __m128d q2 = _mm_set1_pd(fr.cq[2]);
    const __m128d tolerance = _mm_set1_pd(-EDGE_TOLERANCE), min_t = _mm_set1_pd(MIN_T);
    const __m128d k = _mm_set1_pd(K), zero = _mm_setzero_pd();
    const __m128i labels = _mm_set1_epi32(label), none = _mm_setzero_si128();
    const __m128i end = _mm_set1_epi32(count), two = _mm_set1_epi32(2);
    /* lanes 0 and 1 are the pair's rows; 2 and 3 lie beyond the end */
    __m128i at = _mm_setr_epi32(0, 1, INT_MAX, INT_MAX);
    __m128i empties = none, taken = none;
    for (int n = 0; n < count; n += 2) {
        const __m128d q = _mm_loadu_pd(Q + n);
        const __m128d g0 = _mm_add_pd(b0, _mm_mul_pd(q0, q));
        const __m128d g1 = _mm_add_pd(b1, _mm_mul_pd(q1, q));
        const __m128d g2 = _mm_add_pd(b2, _mm_mul_pd(q2, q));
        const __m128d G = _mm_add_pd(_mm_add_pd(g0, g1), g2);
        const __m128d edge = _mm_mul_pd(tolerance, G);
        __m128d hit = _mm_and_pd(_mm_cmplt_pd(G, zero), _mm_cmple_pd(g0, edge));
        hit = _mm_and_pd(hit, _mm_and_pd(_mm_cmple_pd(g1, edge), _mm_cmple_pd(g2, edge)));
        hit = _mm_and_pd(hit, _mm_cmplt_pd(k, _mm_mul_pd(min_t, G)));
        const __m128i hits = _mm_shuffle_epi32(_mm_castpd_si128(hit), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i held = _mm_loadl_epi64((const __m128i *)(cells + n));
        const __m128i empty = _mm_and_si128(_mm_cmpeq_epi32(held, none), _mm_cmplt_epi32(at, end));
        const __m128i take = _mm_and_si128(empty, hits);
        _mm_storel_epi64((__m128i *)(cells + n),
                         _mm_or_si128(_mm_and_si128(take, labels), _mm_andnot_si128(take, held)));
        empties = _mm_sub_epi32(empties, empty);
        taken = _mm_or_si128(taken, take);
        at = _mm_add_epi32(at, two);
    }
    tests += _mm_cvtsi128_si32(empties) + _mm_cvtsi128_si32(_mm_srli_si128(empties, 4));
    return _mm_movemask_epi8(taken) != 0;
#else
    int labelled = 0;
    for (int n = 0; n < count; n++) {
        const int held = cells[n], empty = held == 0;
        const int take = empty & hit_bits(fr, base, Q[n], K);
        cells[n] = take ? label : held;
        tests += empty;
        labelled |= take;
    }
    return labelled;
#endif
}

void kgl_hemicube_render_sse2(KGL_Hemicube *h, bool meter)
{
    render_visits<decide_rows>(h, meter);
}
