// The AVX-512 twins of the gate's loops: eight points at a time, their
// real and imaginary parts apart in two vectors, the same double operations
// in the same order as the plain loops (square root and division are
// correctly rounded in both).
#include "spectral/ZR_noisegate_loops.h"

#if ZR_FOURIER_WIDE

#include "math/ZR_avx512_intrinsics.h"

namespace {

struct Parts {
  __m512d re, im;
};

inline __m512i apartIndices() { return _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15); }

// Eight points (re, im): the real and the imaginary parts as doubles, the
// imaginary ones negated as 32-bit integers first where asked.
template <bool Conjugate>
inline Parts partsOf(const int32_t* p, __m512i apart) {
  const __m512i v = _mm512_permutexvar_epi32(apart, _mm512_loadu_si512(p));
  __m256i im = _mm512_extracti64x4_epi64(v, 1);
  if (Conjugate) im = _mm256_sub_epi32(_mm256_setzero_si256(), im);
  return {_mm512_cvtepi32_pd(_mm512_castsi512_si256(v)), _mm512_cvtepi32_pd(im)};
}

// (v K) / 2147483647 as the plain loop rounds it: v K is exact (K is a power
// of two and v a 32-bit integer), so one product with K/2147483647, itself
// exact, rounds the same real number once, as the second product does.
static_assert(kZR_FilterScale == 1024.0, "a power of two, for the single product");
inline Parts scaled(Parts p) {
  const __m512d scale = _mm512_set1_pd(kZR_FilterScale * kZR_InverseFullScale);
  return {_mm512_mul_pd(p.re, scale), _mm512_mul_pd(p.im, scale)};
}

// Truncation toward zero, saturated to 32 bits, a not-a-number giving 0.
inline __m256i truncated(__m512d v) {
  const __mmask8 ordered = _mm512_cmp_pd_mask(v, v, _CMP_ORD_Q);
  const __m512d clamped =
      _mm512_max_pd(_mm512_min_pd(v, _mm512_set1_pd(2147483647.0)), _mm512_set1_pd(-2147483648.0));
  return _mm512_cvttpd_epi32(_mm512_maskz_mov_pd(ordered, clamped));
}

// Both, the real parts in the low half.  The plain conversion already
// gives every in-range value; its "indefinite" result INT32_MIN also stands
// for a not-a-number and for too large a value, so only then the saturating one.
inline __m512i truncatedPair(__m512d re, __m512d im) {
  const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(re)), _mm512_cvttpd_epi32(im), 1);
  if (_mm512_cmpeq_epi32_mask(both, _mm512_set1_epi32(INT32_MIN)) == 0) return both;
  return _mm512_inserti64x4(_mm512_castsi256_si512(truncated(re)), truncated(im), 1);
}

}  // namespace

int32_t ZR_noisegateFilterAvx512(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h,
                                 const int32_t* t, int32_t n) {
  const __m512i apart = apartIndices();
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
    _mm512_storeu_si512(out + 2 * k, _mm512_permutexvar_epi32(together, truncatedPair(re, im)));
  }
  return k;
}

namespace {
// Values k .. k+15 of a half from its values 2k .. 2k+31: both loaded before
// the store, which lands below every value still to be read.
inline void keepEvens(int32_t* h, int32_t k, __m512i evens) {
  const __m512i low = _mm512_loadu_si512(h + 2 * k), high = _mm512_loadu_si512(h + 2 * k + 16);
  _mm512_storeu_si512(h + k, _mm512_permutex2var_epi32(low, evens, high));
}
}  // namespace

int32_t ZR_noisegateSplitAvx512(int32_t* v, int32_t n) {
  const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const int32_t half = n / 2;
  int32_t k = 0;
  for (; k + 16 <= half; k += 16) {
    keepEvens(v, k, evens);
    keepEvens(v + n, k, evens);
  }
  return k;
}

int32_t ZR_crossfadeAvx512(float* out, const int32_t* a, const int32_t* b, int32_t n, double scale) {
  // Sixteen values ending at sample d0's: the samples d0+7 .. d0 in the
  // even lanes 0 .. 14, picked in rising d.
  const __m512i rising = _mm512_setr_epi32(14, 12, 10, 8, 6, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512d length = _mm512_set1_pd(n), scales = _mm512_set1_pd(scale);
  const __m512d steps = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  int32_t d0 = 0;
  for (; d0 + 8 <= n; d0 += 8) {
    const __m512i as = _mm512_permutexvar_epi32(rising, _mm512_loadu_si512(a - 2 * d0 - 14));
    const __m512i bs = _mm512_permutexvar_epi32(rising, _mm512_loadu_si512(b - 2 * d0 - 14));
    const __m512d d = _mm512_add_pd(_mm512_set1_pd(d0), steps);
    const __m512d av = _mm512_cvtepi32_pd(_mm512_castsi512_si256(as)), bv = _mm512_cvtepi32_pd(_mm512_castsi512_si256(bs));
    const __m512d sum = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(length, d), av), _mm512_mul_pd(d, bv));
    _mm256_storeu_ps(out + d0, _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_div_pd(sum, length), scales)));
  }
  return d0;
}

int32_t ZR_noisegateGainsAvx512(const ZR_Noisegate_Gains& step, bool* changed) {
  const int32_t n = step.points;
  int32_t end = step.bins < n / 2 ? step.bins : n / 2;
  end &= ~7;
  const __m512i apart = apartIndices();
  const __m512i reversed = _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  const __m512d offset = _mm512_set1_pd(step.offset), zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
  __mmask8 differs = 0;
  for (int32_t j = 0; j < end; j += 8) {
    const Parts a = partsOf<false>(step.analysis + 2 * j, apart);
    const __m512d m = _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(a.re, a.re), _mm512_mul_pd(a.im, a.im)));
    int32_t* threshold = step.thresholds + j;
    const __m512d t = _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(threshold)));
    if (step.learning) {
      const __m512d moved = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(m, t), _mm512_set1_pd(kZR_LearningRate)), t);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(threshold), truncated(moved));
    }
    const __m512d e = _mm512_add_pd(offset, t);
    const __m512d v = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(m, e, _CMP_GE_OQ), e, m);
    const __m512d gain = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, zero, _CMP_NEQ_UQ), one,
                                              _mm512_div_pd(_mm512_sub_pd(v, e), v));
    const __m512d fixed =
        _mm512_mul_pd(_mm512_mul_pd(gain, _mm512_set1_pd(kZR_GainFullScale)), _mm512_set1_pd(kZR_GainPerPoint));
    const __m512i points = _mm512_cvtepu32_epi64(truncated(fixed));  // (q, 0) each
    differs |= _mm512_cmpneq_epi64_mask(_mm512_loadu_si512(step.gains + 2 * j), points);
    _mm512_storeu_si512(step.gains + 2 * j, points);
    // The mirrors, bins j+7 .. j at points n-j-7 .. n-j; bin 0 has none.
    const __mmask8 mirrored = j == 0 ? 0x7F : 0xFF;
    int64_t* mirrors = reinterpret_cast<int64_t*>(step.gains + 2 * (n - j - 7));
    const __m512i turned = _mm512_permutexvar_epi64(reversed, points);
    differs |= _mm512_mask_cmpneq_epi64_mask(mirrored, _mm512_maskz_loadu_epi64(mirrored, mirrors), turned);
    _mm512_mask_storeu_epi64(mirrors, mirrored, turned);
  }
  if (differs) *changed = true;
  return end;
}

#endif  // ZR_FOURIER_WIDE
