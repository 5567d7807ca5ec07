// The stage loop the wide kernels share, included by each wide unit only
// (its code is compiled for that unit's instruction set; see
// ZR_fourier_kernel_wide.h).  `Lanes` supplies the vector work:
//   Vec, POINTS             a vector of POINTS points (a power of two, <= 8)
//   load(p), store(p, v)    POINTS points at p
//   butterfly<B>(a, b, c, s)  POINTS butterflies of a later stage, on the
//                           points a and b, twiddles c and s
//   firstStages<B>(data, n) stages 0..2 of n points, in registers
// Every butterfly is the plain kernel's, in its integer operations, so the
// result is its bits whatever order they run in.
#pragma once

#include <cstdint>

#include "spectral/ZR_fourier_kernel_wide.h"

namespace {

// Stages k and k+1 in one pass: four points a0, b0, a1, b1 at m, m + half,
// m + 2 half, m + 3 half of a group of 4 half; stage k pairs (a0, b0) and
// (a1, b1) with twiddle m, stage k+1 pairs (a0, a1) with twiddle m and
// (b0, b1) with twiddle m + half of its own.  Without the last stage, k+1
// may be the last: the loop runs to `used` alike (see wideKernel).
template <class Lanes, bool Backward>
void twoStages(int32_t* data, int32_t n, int32_t k, int32_t used) {
  typedef typename Lanes::Vec Vec;
  const int32_t half = int32_t(1) << k;
  const ZR_Fourier_WideTwiddles first = ZR_fourierWideTwiddles(k), second = ZR_fourierWideTwiddles(k + 1);
  for (int32_t g = 0; g < n; g += 4 * half) {
    // Two iterations at once give the processor independent butterflies to
    // overlap with the multiplications' latency.
#pragma GCC unroll 2
    for (int32_t m = 0; m < used; m += Lanes::POINTS) {
      int32_t* p = data + 2 * (g + m);
      Vec a0 = Lanes::load(p), b0 = Lanes::load(p + 2 * half);
      Vec a1 = Lanes::load(p + 4 * half), b1 = Lanes::load(p + 6 * half);
      const Vec c = Lanes::load(first.c + 2 * m), s = Lanes::load(first.s + 2 * m);
      Lanes::template butterfly<Backward>(a0, b0, c, s);
      Lanes::template butterfly<Backward>(a1, b1, c, s);
      Lanes::template butterfly<Backward>(a0, a1, Lanes::load(second.c + 2 * m), Lanes::load(second.s + 2 * m));
      Lanes::template butterfly<Backward>(b0, b1, Lanes::load(second.c + 2 * (m + half)),
                                          Lanes::load(second.s + 2 * (m + half)));
      Lanes::store(p, a0);
      Lanes::store(p + 2 * half, b0);
      Lanes::store(p + 4 * half, a1);
      Lanes::store(p + 6 * half, b1);
    }
  }
}

template <class Lanes, bool Backward>
void oneStage(int32_t* data, int32_t n, int32_t k, int32_t used) {
  typedef typename Lanes::Vec Vec;
  const int32_t half = int32_t(1) << k;
  const ZR_Fourier_WideTwiddles tw = ZR_fourierWideTwiddles(k);
  for (int32_t g = 0; g < n; g += 2 * half) {
    for (int32_t m = 0; m < used; m += Lanes::POINTS) {
      int32_t* p = data + 2 * (g + m);
      Vec a = Lanes::load(p), b = Lanes::load(p + 2 * half);
      Lanes::template butterfly<Backward>(a, b, Lanes::load(tw.c + 2 * m), Lanes::load(tw.s + 2 * m));
      Lanes::store(p, a);
      Lanes::store(p + 2 * half, b);
    }
  }
}

// Stages `from`..s (from >= 3), on points whose earlier stages are done.
// `needed`: only the points i with i mod (N/2) < needed are read afterwards.
// Below the last stage every group's output is read from its start, so a
// stage needs the butterflies m < needed of each group (all of them once a
// group has fewer), and the last stage those whose b is read, m < needed;
// a pass over two stages needs the first one's.
template <class Lanes, bool Backward>
void laterStages(int32_t* data, int32_t s, int32_t needed, int32_t from) {
  const int32_t n = int32_t(1) << (s + 1);
  for (int32_t k = from; k <= s;) {
    const int32_t half = int32_t(1) << k;
    const int32_t used = needed < half ? (needed + Lanes::POINTS - 1) & ~(Lanes::POINTS - 1) : half;
    if (k < s) {
      twoStages<Lanes, Backward>(data, n, k, used);
      k += 2;
    } else {
      oneStage<Lanes, Backward>(data, n, k, used);
      k += 1;
    }
  }
}

template <class Lanes, bool Backward>
void wideKernel(int32_t* data, int32_t s, int32_t needed) {
  Lanes::template firstStages<Backward>(data, int32_t(1) << (s + 1));
  laterStages<Lanes, Backward>(data, s, needed, 3);
}

}  // namespace
