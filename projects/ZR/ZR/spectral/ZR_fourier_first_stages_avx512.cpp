// AVX-512 transforms that take their input where it already is (a forward
// transform's sample ring, a backward transform's input spectrum): reading
// it in reversed-bits order, applying the window and running butterfly
// levels 0 to 3 happen in one pass, and the kernel's later levels follow.
//
// The N = 16 R inputs are read as 16 rows of R: row j holds inputs
// jR .. jR + R - 1.  In bit-reversed order, point 16 B + p holds input
// c + R rev4(p), where c is B reversed over the bits of R; so the sixteen
// points of block B are column c of the rows, row rev4(p) for point p.
// Stages 0..3 pair points within a block only, with twiddles that depend on
// p alone: they run on sixteen columns at once, a lane per column, without
// shuffles.  A transpose then writes each column's sixteen points to its
// block, in the kernel's layout.
//
// Real inputs (time samples, and spectra whose imaginary halves are all 0):
// the butterflies whose points are still real are done without the
// products of their zero imaginary halves (the upper word of 0 x c is 0, so
// the bits are the plain kernel's).  Element m = 0 of every stage has the
// twiddle of angle 0, whose sine is exactly 0, so its butterflies keep real
// points real; which points are real after each stage is fixed, and the
// stages below are written out with it.
//
// This unit is compiled for AVX-512 F (see ZR_fourier_kernel_wide.h).
#include "spectral/ZR_fourier_kernel_wide.h"

#if ZR_FOURIER_WIDE

#include "math/ZR_avx512_intrinsics.h"
#include "spectral/ZR_fourier_kernel.h"

namespace {

constexpr int32_t kRows = 16;  // points per block: the stages 0..3 span

// hi(x c) of every lane, the upper word of the signed 64-bit product, from
// the products of the even lanes and of the odd lanes (shifted down).
inline __m512i upperWords(__m512i evenProducts, __m512i oddProducts) {
  // The upper words sit in the odd halves: those of the even lanes move down.
  return _mm512_mask_shuffle_epi32(oddProducts, 0x5555, evenProducts,
                                   static_cast<_MM_PERM_ENUM>(_MM_SHUFFLE(3, 3, 1, 1)));
}
inline __m512i oddLanes(__m512i x) { return _mm512_srli_epi64(x, 32); }

struct Twiddle {
  __m512i c, s;
};

// The two halves of a butterfly from a/2 (forward) or a (backward) and
// t = b e^(i theta)/2 in the kernel's fixed point: a' = a/2 + t and
// b' = a/2 - t forward, a' = a + 2t and b' = a - 2t backward.
template <bool Backward>
inline __m512i scaledA(__m512i a) {
  return Backward ? a : _mm512_srai_epi32(a, 1);
}
template <bool Backward>
inline __m512i scaledT(__m512i t) {
  return Backward ? _mm512_slli_epi32(t, 1) : t;
}

// Real points a and b, the twiddle of angle 0: t = (hi(b C), hi(b 0) = 0),
// and the results are real.
template <bool Backward>
inline void realAngleZero(__m512i& a, __m512i& b, __m512i c) {
  const __m512i t = scaledT<Backward>(upperWords(_mm512_mul_epi32(b, c), _mm512_mul_epi32(oddLanes(b), c)));
  const __m512i base = scaledA<Backward>(a);
  b = _mm512_sub_epi32(base, t);
  a = _mm512_add_epi32(base, t);
}

// Real points a and b, any twiddle: t = (hi(b C), hi(b S)); the results are
// complex, their imaginary halves +-ti.
template <bool Backward>
inline void realPair(__m512i& are, __m512i& aim, __m512i& bre, __m512i& bim, const Twiddle& w) {
  const __m512i odd = oddLanes(bre);
  const __m512i tr = scaledT<Backward>(upperWords(_mm512_mul_epi32(bre, w.c), _mm512_mul_epi32(odd, w.c)));
  const __m512i ti = scaledT<Backward>(upperWords(_mm512_mul_epi32(bre, w.s), _mm512_mul_epi32(odd, w.s)));
  const __m512i base = scaledA<Backward>(are);
  are = _mm512_add_epi32(base, tr);
  aim = ti;
  bre = _mm512_sub_epi32(base, tr);
  bim = _mm512_sub_epi32(_mm512_setzero_si512(), ti);
}

// Complex points: tr = hi(rb C) - hi(ib S), ti = hi(rb S) + hi(ib C), each
// difference and sum taken on the upper words (they wrap alike).
template <bool Backward>
inline void complexPair(__m512i& are, __m512i& aim, __m512i& bre, __m512i& bim, const Twiddle& w) {
  const __m512i reOdd = oddLanes(bre), imOdd = oddLanes(bim);
  const __m512i tr = upperWords(_mm512_sub_epi32(_mm512_mul_epi32(bre, w.c), _mm512_mul_epi32(bim, w.s)),
                                _mm512_sub_epi32(_mm512_mul_epi32(reOdd, w.c), _mm512_mul_epi32(imOdd, w.s)));
  const __m512i ti = upperWords(_mm512_add_epi32(_mm512_mul_epi32(bre, w.s), _mm512_mul_epi32(bim, w.c)),
                                _mm512_add_epi32(_mm512_mul_epi32(reOdd, w.s), _mm512_mul_epi32(imOdd, w.c)));
  const __m512i br = scaledA<Backward>(are), bi = scaledA<Backward>(aim);
  const __m512i sr = scaledT<Backward>(tr), si = scaledT<Backward>(ti);
  are = _mm512_add_epi32(br, sr);
  aim = _mm512_add_epi32(bi, si);
  bre = _mm512_sub_epi32(br, sr);
  bim = _mm512_sub_epi32(bi, si);
}

// The twiddle of element m of stage k (k <= 3), both halves broadcast.
inline Twiddle twiddleOf(const int32_t* table, int32_t k, int32_t m) {
  const int32_t t = m << (11 - k);  // the angle pi m / 2^k in steps of pi/2048
  return {_mm512_set1_epi32(table[2 * t]), _mm512_set1_epi32(table[2 * t + 1])};
}

// Stages 0..3 of sixteen real points a lane (re[p], p in bit-reversed
// order); im[p] is written where a point becomes complex.  Real after
// stage 0: all; after stage 1: the even points; after stage 2: 0, 4, 8, 12;
// after stage 3: 0 and 8.
template <bool Backward>
void realFirstStages(__m512i* re, __m512i* im, const int32_t* table) {
  const __m512i c0 = _mm512_set1_epi32(table[0]);
#pragma GCC unroll 16
  for (int32_t a = 0; a < 16; a += 2) realAngleZero<Backward>(re[a], re[a + 1], c0);

  const Twiddle w11 = twiddleOf(table, 1, 1);
#pragma GCC unroll 4
  for (int32_t a = 0; a < 16; a += 4) {
    realAngleZero<Backward>(re[a], re[a + 2], c0);
    realPair<Backward>(re[a + 1], im[a + 1], re[a + 3], im[a + 3], w11);
  }

  const Twiddle w21 = twiddleOf(table, 2, 1), w22 = twiddleOf(table, 2, 2), w23 = twiddleOf(table, 2, 3);
#pragma GCC unroll 2
  for (int32_t a = 0; a < 16; a += 8) {
    realAngleZero<Backward>(re[a], re[a + 4], c0);
    complexPair<Backward>(re[a + 1], im[a + 1], re[a + 5], im[a + 5], w21);
    realPair<Backward>(re[a + 2], im[a + 2], re[a + 6], im[a + 6], w22);
    complexPair<Backward>(re[a + 3], im[a + 3], re[a + 7], im[a + 7], w23);
  }

  realAngleZero<Backward>(re[0], re[8], c0);
  realPair<Backward>(re[4], im[4], re[12], im[12], twiddleOf(table, 3, 4));
#pragma GCC unroll 8
  for (int32_t m = 1; m < 8; ++m)
    if (m != 4) complexPair<Backward>(re[m], im[m], re[m + 8], im[m + 8], twiddleOf(table, 3, m));
  im[0] = im[8] = _mm512_setzero_si512();
}

// Stages 0..3 of sixteen complex points a lane.
template <bool Backward>
void complexFirstStages(__m512i* re, __m512i* im, const int32_t* table) {
#pragma GCC unroll 4
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t half = int32_t(1) << k;
#pragma GCC unroll 8
    for (int32_t m = 0; m < half; ++m) {
      const Twiddle w = twiddleOf(table, k, m);
#pragma GCC unroll 8
      for (int32_t a = m; a < 16; a += 2 * half) complexPair<Backward>(re[a], im[a], re[a + half], im[a + half], w);
    }
  }
}

// The row of point p: p reversed over four bits.
inline int32_t rowOf(int32_t p) { return (p & 1) << 3 | (p & 2) << 1 | (p & 4) >> 1 | (p & 8) >> 3; }

// Sixteen ring samples from `start`, the ring's end wrapping to its start.
inline __m512i ringLanes(const int32_t* ring, int32_t n, int32_t start) {
  if (start + 16 <= n) return _mm512_loadu_si512(ring + start);
  const __mmask16 before = static_cast<__mmask16>((1u << (n - start)) - 1);
  const __m512i head = _mm512_maskz_loadu_epi32(before, ring + start);
  return _mm512_mask_expandloadu_epi32(head, static_cast<__mmask16>(~before), ring);
}

// trunc(v w) of sixteen lanes, the product in double as the plain loop has it.
inline __m512i windowed(__m512i v, const double* w) {
  const __m512d low = _mm512_cvtepi32_pd(_mm512_castsi512_si256(v));
  const __m512d high = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(v, 1));
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_mul_pd(low, _mm512_loadu_pd(w)))),
                            _mm512_cvttpd_epi32(_mm512_mul_pd(high, _mm512_loadu_pd(w + 8))), 1);
}

// Rows r[0..7] of eight 64-bit elements become their columns.
inline void transpose8(__m512i* r) {
  __m512i a[8], b[8];
#pragma GCC unroll 4
  for (int32_t i = 0; i < 4; ++i) {
    a[2 * i] = _mm512_unpacklo_epi64(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = _mm512_unpackhi_epi64(r[2 * i], r[2 * i + 1]);
  }
  // a[0] = rows 0,1 of columns 0 2 4 6, a[1] of columns 1 3 5 7, and so on.
#pragma GCC unroll 2
  for (int32_t i = 0; i < 2; ++i) {
    b[4 * i + 0] = _mm512_shuffle_i64x2(a[4 * i + 0], a[4 * i + 2], 0x88);  // columns 0, 4
    b[4 * i + 1] = _mm512_shuffle_i64x2(a[4 * i + 0], a[4 * i + 2], 0xDD);  // columns 2, 6
    b[4 * i + 2] = _mm512_shuffle_i64x2(a[4 * i + 1], a[4 * i + 3], 0x88);  // columns 1, 5
    b[4 * i + 3] = _mm512_shuffle_i64x2(a[4 * i + 1], a[4 * i + 3], 0xDD);  // columns 3, 7
  }
  r[0] = _mm512_shuffle_i64x2(b[0], b[4], 0x88);
  r[4] = _mm512_shuffle_i64x2(b[0], b[4], 0xDD);
  r[2] = _mm512_shuffle_i64x2(b[1], b[5], 0x88);
  r[6] = _mm512_shuffle_i64x2(b[1], b[5], 0xDD);
  r[1] = _mm512_shuffle_i64x2(b[2], b[6], 0x88);
  r[5] = _mm512_shuffle_i64x2(b[2], b[6], 0xDD);
  r[3] = _mm512_shuffle_i64x2(b[3], b[7], 0x88);
  r[7] = _mm512_shuffle_i64x2(b[3], b[7], 0xDD);
}

// Points `first` .. first + 7 of the sixteen columns, to their blocks
// (blocks[l]: where column l's block starts).  (re, im) pairs first: `low`
// holds columns 0 1 4 5 8 9 12 13 of a point, `high` 2 3 6 7 10 11 14 15;
// each transposed gives a column's eight points.
inline void storeEightPoints(int32_t* const* blocks, const __m512i* re, const __m512i* im, int32_t first) {
  __m512i low[8], high[8];
#pragma GCC unroll 8
  for (int32_t p = 0; p < 8; ++p) {
    low[p] = _mm512_unpacklo_epi32(re[first + p], im[first + p]);
    high[p] = _mm512_unpackhi_epi32(re[first + p], im[first + p]);
  }
  transpose8(low);
  transpose8(high);
#pragma GCC unroll 8
  for (int32_t e = 0; e < 8; ++e) {
    const int32_t column = (e >> 1) * 4 + (e & 1);
    _mm512_storeu_si512(blocks[column] + 2 * first, low[e]);
    _mm512_storeu_si512(blocks[column + 2] + 2 * first, high[e]);
  }
}

// The sixteen points of the columns c0 .. c0 + 15, to their blocks.
void storeColumns(int32_t* out, const __m512i* re, const __m512i* im, int32_t c0, const uint32_t* reversal) {
  // Column c is block B = c reversed over the bits of R: the reversal over
  // the bits of N leaves it four bits higher.
  int32_t* blocks[kRows];
  for (int32_t l = 0; l < kRows; ++l) blocks[l] = out + 2 * kRows * static_cast<int32_t>(reversal[c0 + l] >> 4);
  storeEightPoints(blocks, re, im, 0);
  storeEightPoints(blocks, re, im, 8);
}

}  // namespace

void ZR_fourierAvx512ForwardSamples(int32_t* out, const int32_t* ring, int32_t pos, const double* window,
                                   const uint32_t* reversal, int32_t s) {
  const int32_t* table = ZR_Fourier_Kernel::twiddles();
  const int32_t n = int32_t(1) << (s + 1);
  const int32_t rowLength = n / kRows;
  for (int32_t c0 = 0; c0 < rowLength; c0 += 16) {
    __m512i re[kRows], im[kRows];
#pragma GCC unroll 16
    for (int32_t p = 0; p < kRows; ++p) {
      const int32_t first = rowOf(p) * rowLength + c0;
      re[p] = ringLanes(ring, n, (pos + first) & (n - 1));
      if (window) re[p] = windowed(re[p], window + first);
    }
    realFirstStages<false>(re, im, table);
    storeColumns(out, re, im, c0, reversal);
  }
  ZR_fourierAvx512ForwardFrom(out, s, 4);
}

namespace {

// Whether the n points are all real (every odd value 0).  A spectrum that
// is not usually shows it in its first values: the scan stops at the first
// run of sixteen points that is not.
bool allReal(const int32_t* in, int32_t n) {
  const __m512i imaginary = _mm512_set1_epi64(int64_t(0xFFFFFFFF) << 32);
  for (int32_t i = 0; i < 2 * n; i += 32) {
    const __m512i both = _mm512_or_si512(_mm512_loadu_si512(in + i), _mm512_loadu_si512(in + i + 16));
    if (_mm512_test_epi64_mask(both, imaginary)) return false;
  }
  return true;
}

template <bool Real>
void backwardFirstStages(int32_t* out, const int32_t* in, const uint32_t* reversal, int32_t n) {
  const int32_t* table = ZR_Fourier_Kernel::twiddles();
  const int32_t rowLength = n / kRows;
  const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
  for (int32_t c0 = 0; c0 < rowLength; c0 += 16) {
    __m512i re[kRows], im[kRows];
#pragma GCC unroll 16
    for (int32_t p = 0; p < kRows; ++p) {
      const int32_t* first = in + 2 * (rowOf(p) * rowLength + c0);
      const __m512i v0 = _mm512_loadu_si512(first), v1 = _mm512_loadu_si512(first + 16);
      re[p] = _mm512_permutex2var_epi32(v0, evens, v1);
      if (!Real) im[p] = _mm512_permutex2var_epi32(v0, odds, v1);
    }
    if (Real)
      realFirstStages<true>(re, im, table);
    else
      complexFirstStages<true>(re, im, table);
    storeColumns(out, re, im, c0, reversal);
  }
}

}  // namespace

void ZR_fourierAvx512BackwardPoints(int32_t* out, const int32_t* in, const uint32_t* reversal, int32_t s,
                                    int32_t needed) {
  const int32_t n = int32_t(1) << (s + 1);
  if (allReal(in, n))
    backwardFirstStages<true>(out, in, reversal, n);
  else
    backwardFirstStages<false>(out, in, reversal, n);
  ZR_fourierAvx512BackwardFrom(out, s, needed, 4);
}

#endif  // ZR_FOURIER_WIDE
