// The AVX-512 twin of the gate's filtering loop: eight points at a time,
// their real and imaginary parts apart in two vectors, the same double
// operations in the same order as the plain loop.
#include "spectral/ZR_noisegate_filter.h"

#if ZR_FOURIER_WIDE

// GCC 12's own AVX-512 header trips its uninitialised-use warnings on its
// "undefined" vectors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace {

struct Parts {
  __m512d re, im;
};

// Eight points (re, im): the real and the imaginary parts as doubles, the
// imaginary ones negated as 32-bit integers first where asked.
template <bool Conjugate>
inline Parts partsOf(const int32_t* p, __m512i apart) {
  const __m512i v = _mm512_permutexvar_epi32(apart, _mm512_loadu_si512(p));
  __m256i im = _mm512_extracti64x4_epi64(v, 1);
  if (Conjugate) im = _mm256_sub_epi32(_mm256_setzero_si256(), im);
  return {_mm512_cvtepi32_pd(_mm512_castsi512_si256(v)), _mm512_cvtepi32_pd(im)};
}

inline Parts scaled(Parts p) {
  const __m512d k = _mm512_set1_pd(kZR_FilterScale), inverse = _mm512_set1_pd(kZR_InverseFullScale);
  return {_mm512_mul_pd(_mm512_mul_pd(p.re, k), inverse), _mm512_mul_pd(_mm512_mul_pd(p.im, k), inverse)};
}

// Truncation toward zero, saturated to 32 bits, a not-a-number giving 0.
inline __m256i truncated(__m512d v) {
  const __mmask8 ordered = _mm512_cmp_pd_mask(v, v, _CMP_ORD_Q);
  const __m512d clamped =
      _mm512_max_pd(_mm512_min_pd(v, _mm512_set1_pd(2147483647.0)), _mm512_set1_pd(-2147483648.0));
  return _mm512_cvttpd_epi32(_mm512_maskz_mov_pd(ordered, clamped));
}

}  // namespace

int32_t ZR_noisegateFilterAvx512(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h,
                                 const int32_t* t, int32_t n) {
  const __m512i apart = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  const __m512i together = _mm512_setr_epi32(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    const Parts xs = partsOf<false>(x + 2 * k, apart), ds = partsOf<false>(d + 2 * k, apart);
    const Parts hs = scaled(partsOf<true>(h + 2 * k, apart)), ts = scaled(partsOf<true>(t + 2 * k, apart));
    // re = (dr tr - di ti) + (xr hr - xi hi), im = (dr ti + di tr) + (xr hi + xi hr)
    const __m512d re = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(ds.re, ts.re), _mm512_mul_pd(ds.im, ts.im)),
                                     _mm512_sub_pd(_mm512_mul_pd(xs.re, hs.re), _mm512_mul_pd(xs.im, hs.im)));
    const __m512d im = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(ds.re, ts.im), _mm512_mul_pd(ds.im, ts.re)),
                                     _mm512_add_pd(_mm512_mul_pd(xs.re, hs.im), _mm512_mul_pd(xs.im, hs.re)));
    const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(truncated(re)), truncated(im), 1);
    _mm512_storeu_si512(out + 2 * k, _mm512_permutexvar_epi32(together, both));
  }
  return k;
}

#endif  // ZR_FOURIER_WIDE
