// The AVX-512 twin of the plain kernel: eight butterflies at a time.
//
// A vector holds eight points (re, im).  AVX-512 multiplies signed 32-bit
// lanes into 64 bits (vpmuldq, the even lane of each pair), so every product
// of the plain kernel is formed exactly and its upper half is the odd lane:
//   (tr, ti) = (hi(rb C) - hi(ib S), hi(rb S) + hi(ib C)),
// where the 32-bit subtraction and addition of the odd lanes wrap exactly
// as the plain kernel's do.  Stages 0, 1 and 2 run in registers on sixteen
// points, the points paired by permutes; later stages load their pairs.
//
// This unit is compiled for AVX-512 F (see ZR_fourier_kernel_wide.h).
#include "spectral/ZR_fourier_kernel_wide.h"

#if ZR_FOURIER_WIDE

#include "math/ZR_avx512_intrinsics.h"

#include "spectral/ZR_fourier_kernel_wide_loop.h"

namespace {

// (tr, ti) of each point of b, the twiddles in both halves of c and s.
inline __m512i twiddled(__m512i b, __m512i c, __m512i s) {
  const __m512i bi = _mm512_srli_epi64(b, 32);  // ib in the even lanes
  const __m512i tr = _mm512_sub_epi32(_mm512_mul_epi32(b, c), _mm512_mul_epi32(bi, s));
  const __m512i ti = _mm512_add_epi32(_mm512_mul_epi32(b, s), _mm512_mul_epi32(bi, c));
  // tr moves from the odd lanes to the even ones; ti stays odd.
  return _mm512_mask_shuffle_epi32(ti, 0x5555, tr, static_cast<_MM_PERM_ENUM>(_MM_SHUFFLE(3, 3, 1, 1)));
}

template <bool Backward>
inline void combine(__m512i& a, __m512i& b, __m512i t) {
  if (Backward)
    t = _mm512_slli_epi32(t, 1);
  else
    a = _mm512_srai_epi32(a, 1);
  b = _mm512_sub_epi32(a, t);
  a = _mm512_add_epi32(a, t);
}

inline __m512i indices(int64_t i0, int64_t i1, int64_t i2, int64_t i3, int64_t i4, int64_t i5, int64_t i6,
                       int64_t i7) {
  return _mm512_set_epi64(i7, i6, i5, i4, i3, i2, i1, i0);
}

struct Avx512Lanes {
  enum { POINTS = 8 };

  // Sixteen points per step, v0 = points 0..7 and v1 = 8..15 of a block.
  // Each stage's a and b vectors are picked from the previous stage's a
  // and b (points 0..7 of the pick index a, 8..15 index b):
  //   stage 0: a = points 0 2 4 .. 14, b = 1 3 5 .. 15, elements m = 0;
  //   stage 1: a = 0 1 4 5 8 9 12 13, b = a + 2, m = 0 1 0 1 ..;
  //   stage 2: a = 0 1 2 3 8 9 10 11, b = a + 4, m = 0 1 2 3 0 1 2 3.
  template <bool Backward>
  static void firstStages(int32_t* data, int32_t n) {
    const ZR_Fourier_WideTwiddles t0 = ZR_fourierWideTwiddles(0), t1 = ZR_fourierWideTwiddles(1),
                                  t2 = ZR_fourierWideTwiddles(2);
    const __m512i c0 = _mm512_set1_epi32(t0.c[0]), s0 = _mm512_set1_epi32(t0.s[0]);
    const __m512i c1 = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t1.c)));
    const __m512i s1 = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t1.s)));
    const __m512i c2 = _mm512_broadcast_i64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t2.c)));
    const __m512i s2 = _mm512_broadcast_i64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t2.s)));
    const __m512i a0 = indices(0, 2, 4, 6, 8, 10, 12, 14), b0 = indices(1, 3, 5, 7, 9, 11, 13, 15);
    const __m512i a1 = indices(0, 8, 2, 10, 4, 12, 6, 14), b1 = indices(1, 9, 3, 11, 5, 13, 7, 15);
    const __m512i a2 = indices(0, 1, 8, 9, 4, 5, 12, 13), b2 = indices(2, 3, 10, 11, 6, 7, 14, 15);
    const __m512i out0 = indices(0, 1, 2, 3, 8, 9, 10, 11), out1 = indices(4, 5, 6, 7, 12, 13, 14, 15);
    for (int32_t i = 0; i < n; i += 16) {
      int32_t* p = data + 2 * i;
      const __m512i v0 = _mm512_loadu_si512(p), v1 = _mm512_loadu_si512(p + 16);
      __m512i a = _mm512_permutex2var_epi64(v0, a0, v1), b = _mm512_permutex2var_epi64(v0, b0, v1);
      combine<Backward>(a, b, twiddled(b, c0, s0));
      __m512i x = _mm512_permutex2var_epi64(a, a1, b), y = _mm512_permutex2var_epi64(a, b1, b);
      combine<Backward>(x, y, twiddled(y, c1, s1));
      a = _mm512_permutex2var_epi64(x, a2, y);
      b = _mm512_permutex2var_epi64(x, b2, y);
      combine<Backward>(a, b, twiddled(b, c2, s2));
      _mm512_storeu_si512(p, _mm512_permutex2var_epi64(a, out0, b));
      _mm512_storeu_si512(p + 16, _mm512_permutex2var_epi64(a, out1, b));
    }
  }

  typedef __m512i Vec;
  static Vec load(const int32_t* p) { return _mm512_loadu_si512(p); }
  static void store(int32_t* p, Vec v) { _mm512_storeu_si512(p, v); }

  template <bool Backward>
  static void butterfly(Vec& a, Vec& b, Vec c, Vec s) {
    combine<Backward>(a, b, twiddled(b, c, s));
  }
};

}  // namespace

void ZR_fourierAvx512Forward(int32_t* data, int32_t s) { wideKernel<Avx512Lanes, false>(data, s, int32_t(1) << s); }
void ZR_fourierAvx512Backward(int32_t* data, int32_t s) { wideKernel<Avx512Lanes, true>(data, s, int32_t(1) << s); }
void ZR_fourierAvx512BackwardPruned(int32_t* data, int32_t s, int32_t needed) {
  wideKernel<Avx512Lanes, true>(data, s, needed);
}
void ZR_fourierAvx512ForwardFrom(int32_t* data, int32_t s, int32_t from) {
  laterStages<Avx512Lanes, false>(data, s, int32_t(1) << s, from);
}
void ZR_fourierAvx512BackwardFrom(int32_t* data, int32_t s, int32_t needed, int32_t from) {
  laterStages<Avx512Lanes, true>(data, s, needed, from);
}

#endif  // ZR_FOURIER_WIDE
