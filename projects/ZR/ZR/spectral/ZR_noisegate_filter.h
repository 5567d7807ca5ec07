// The gate's filtering of a spectrum, the per-point loop it runs twice a
// block: Y = X conj(H'') + D conj(T''), H'' = H K/2147483647 and T''
// likewise, every product and sum rounded to double, each result truncated
// toward zero and saturated to 32 bits (a not-a-number gives 0).
//
// The plain loop is in ZR_noisegate.cpp; its AVX-512 twin, in a unit of its
// own compiled for AVX-512 F, gives its bits (ZR_fourier_kernel_wide.h says
// why such a unit shares no inline code).
#pragma once

#include <cstdint>

#include "spectral/ZR_fourier_kernel_wide.h"

constexpr double kZR_FilterScale = 1024.0;                     // N of the size the system uses
constexpr double kZR_InverseFullScale = 4.656612875245797e-10;  // 1/2147483647 rounded to double

// The n points, by the fastest loop this processor runs.
void ZR_noisegateFilter(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h, const int32_t* t,
                        int32_t n);
// The plain loop, points `first` .. n-1: the reference of every other.
void ZR_noisegateFilterPlain(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h, const int32_t* t,
                             int32_t first, int32_t n);

#if ZR_FOURIER_WIDE
// The first points of the n, eight at a time; returns how many it did (the
// rest is the plain loop's).  Only on a processor with AVX-512 F.
int32_t ZR_noisegateFilterAvx512(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h,
                                 const int32_t* t, int32_t n);
#endif
