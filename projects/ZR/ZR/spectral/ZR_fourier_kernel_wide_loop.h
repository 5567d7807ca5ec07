// The stage loop the wide kernels share, included by each wide unit only
// (its code is compiled for that unit's instruction set; see
// ZR_fourier_kernel_wide.h).  `Lanes` supplies the vector work:
//   POINTS                  butterflies per vector (a power of two, <= 8)
//   firstStages<B>(data, n) stages 0..2 of n points, in registers
//   butterflies<B>(pa, pb, c, s)  POINTS butterflies of one later stage:
//                           elements at pa and pb, twiddles at c and s
// Every butterfly is the plain kernel's, in its integer operations, so the
// result is its bits whatever order they run in.
#pragma once

#include <cstdint>

#include "spectral/ZR_fourier_kernel_wide.h"

namespace {

// `needed`: only the points i with i mod (N/2) < needed are read afterwards.
// Below the last stage every group's output is read from its start, so a
// stage needs the butterflies m < needed of each group (all of them once a
// group has fewer), and the last stage those whose b is read, m < needed.
template <class Lanes, bool Backward>
void wideKernel(int32_t* data, int32_t s, int32_t needed) {
  const int32_t n = int32_t(1) << (s + 1);
  Lanes::template firstStages<Backward>(data, n);
  for (int32_t k = 3; k <= s; ++k) {
    const int32_t half = int32_t(1) << k;
    const int32_t span = half << 1;
    const int32_t used = needed < half ? (needed + Lanes::POINTS - 1) & ~(Lanes::POINTS - 1) : half;
    const ZR_Fourier_WideTwiddles tw = ZR_fourierWideTwiddles(k);
    for (int32_t g = 0; g < n; g += span) {
      int32_t* pa = data + 2 * g;
      int32_t* pb = pa + 2 * half;
      for (int32_t m = 0; m < used; m += Lanes::POINTS)
        Lanes::template butterflies<Backward>(pa + 2 * m, pb + 2 * m, tw.c + 2 * m, tw.s + 2 * m);
    }
  }
}

}  // namespace
