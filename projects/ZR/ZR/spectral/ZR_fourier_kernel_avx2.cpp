// The AVX2 twin of the plain kernel: four butterflies at a time.
//
// A vector holds four points (re, im).  AVX2 multiplies signed 32-bit lanes
// into 64 bits (vpmuldq, the even lane of each pair), so every product of
// the plain kernel is formed exactly and its upper half is the odd lane:
//   (tr, ti) = (hi(rb C) - hi(ib S), hi(rb S) + hi(ib C)),
// where the 32-bit subtraction and addition of the odd lanes wrap exactly
// as the plain kernel's do.  Stages 0, 1 and 2 run in registers on eight
// points, the points paired by unpacks and permutes; later stages load
// their pairs.
//
// This unit is compiled for AVX2 (see ZR_fourier_kernel_wide.h).
#include "spectral/ZR_fourier_kernel_wide.h"

#if ZR_FOURIER_WIDE

#include <immintrin.h>

#include "spectral/ZR_fourier_kernel_wide_loop.h"

namespace {

// (tr, ti) of each point of b, the twiddles in both halves of c and s.
inline __m256i twiddled(__m256i b, __m256i c, __m256i s) {
  const __m256i bi = _mm256_srli_epi64(b, 32);  // ib in the even lanes
  const __m256i tr = _mm256_sub_epi32(_mm256_mul_epi32(b, c), _mm256_mul_epi32(bi, s));
  const __m256i ti = _mm256_add_epi32(_mm256_mul_epi32(b, s), _mm256_mul_epi32(bi, c));
  // tr moves from the odd lanes to the even ones; ti stays odd.
  return _mm256_blend_epi32(_mm256_srli_epi64(tr, 32), ti, 0xAA);
}

template <bool Backward>
inline void combine(__m256i& a, __m256i& b, __m256i t) {
  if (Backward)
    t = _mm256_slli_epi32(t, 1);
  else
    a = _mm256_srai_epi32(a, 1);
  b = _mm256_sub_epi32(a, t);
  a = _mm256_add_epi32(a, t);
}

// Elements (m0, m0, m1, m1 ..) of a stage's twiddles, one per point.
inline __m256i pick(const int32_t* t, int m0, int m1, int m2, int m3) {
  return _mm256_setr_epi32(t[2 * m0], t[2 * m0], t[2 * m1], t[2 * m1], t[2 * m2], t[2 * m2], t[2 * m3], t[2 * m3]);
}

struct Avx2Lanes {
  enum { POINTS = 4 };

  // Eight points per step, v0 = points 0..3 and v1 = 4..7 of a block:
  //   stage 0: a = points 0 4 2 6, b = 1 5 3 7, elements m = 0;
  //   stage 1: a = 0 4 1 5, b = a + 2, m = 0 0 1 1;
  //   stage 2: a = 0 2 1 3, b = a + 4, m = 0 2 1 3, put back in order.
  template <bool Backward>
  static void firstStages(int32_t* data, int32_t n) {
    const ZR_Fourier_WideTwiddles t0 = ZR_fourierWideTwiddles(0), t1 = ZR_fourierWideTwiddles(1),
                                  t2 = ZR_fourierWideTwiddles(2);
    const __m256i c0 = _mm256_set1_epi32(t0.c[0]), s0 = _mm256_set1_epi32(t0.s[0]);
    const __m256i c1 = pick(t1.c, 0, 0, 1, 1), s1 = pick(t1.s, 0, 0, 1, 1);
    const __m256i c2 = pick(t2.c, 0, 2, 1, 3), s2 = pick(t2.s, 0, 2, 1, 3);
    for (int32_t i = 0; i < n; i += 8) {
      __m256i* p = reinterpret_cast<__m256i*>(data + 2 * i);
      const __m256i v0 = _mm256_loadu_si256(p), v1 = _mm256_loadu_si256(p + 1);
      __m256i a = _mm256_unpacklo_epi64(v0, v1), b = _mm256_unpackhi_epi64(v0, v1);
      combine<Backward>(a, b, twiddled(b, c0, s0));
      __m256i x = _mm256_permute2x128_si256(a, b, 0x20), y = _mm256_permute2x128_si256(a, b, 0x31);
      combine<Backward>(x, y, twiddled(y, c1, s1));
      a = _mm256_unpacklo_epi64(x, y);
      b = _mm256_unpackhi_epi64(x, y);
      combine<Backward>(a, b, twiddled(b, c2, s2));
      _mm256_storeu_si256(p, _mm256_permute4x64_epi64(a, _MM_SHUFFLE(3, 1, 2, 0)));
      _mm256_storeu_si256(p + 1, _mm256_permute4x64_epi64(b, _MM_SHUFFLE(3, 1, 2, 0)));
    }
  }

  typedef __m256i Vec;
  static Vec load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(int32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

  template <bool Backward>
  static void butterfly(Vec& a, Vec& b, Vec c, Vec s) {
    combine<Backward>(a, b, twiddled(b, c, s));
  }
};

}  // namespace

void ZR_fourierAvx2Forward(int32_t* data, int32_t s) { wideKernel<Avx2Lanes, false>(data, s, int32_t(1) << s); }
void ZR_fourierAvx2Backward(int32_t* data, int32_t s) { wideKernel<Avx2Lanes, true>(data, s, int32_t(1) << s); }
void ZR_fourierAvx2BackwardPruned(int32_t* data, int32_t s, int32_t needed) {
  wideKernel<Avx2Lanes, true>(data, s, needed);
}

#endif  // ZR_FOURIER_WIDE
