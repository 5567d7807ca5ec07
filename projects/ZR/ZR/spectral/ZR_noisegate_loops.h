// The gate's per-point loops: the filtering of a spectrum, run twice a
// block, Y = X conj(H'') + D conj(T''), H'' = H K/2147483647 and T''
// likewise, every product and sum rounded to double, each result truncated
// toward zero and saturated to 32 bits (a not-a-number gives 0); and the
// gains from the analysis magnitudes against the thresholds.
//
// The plain loops are in ZR_noisegate.cpp; their AVX-512 twins, in a unit
// of their own compiled for AVX-512 F, give their bits
// (ZR_fourier_kernel_wide.h says why such a unit shares no inline code).
#pragma once

#include <cstdint>

#include "spectral/ZR_fourier_kernel_wide.h"

constexpr double kZR_FilterScale = 1024.0;                     // N of the size the system uses
constexpr double kZR_InverseFullScale = 4.656612875245797e-10;  // 1/2147483647 rounded to double
constexpr double kZR_LearningRate = 0.1;
constexpr double kZR_GainFullScale = 2147483647.0;
constexpr double kZR_GainPerPoint = 0.0009765625;  // 1/1024

// One block's gains: for every bin j < bins, m = |analysis point j|; the
// threshold t moves to trunc((m - t) 0.1 + t) while learning; with
// e = offset + t and v = max(m, e) (e where unordered), the gain is
// (v - e)/v, or 1 where v is 0, and q = trunc(gain 2147483647 / 1024) goes
// to gain points j and points - j as (q, 0) (j > 0).  Each loop returns
// whether any value it wrote differs from the one it replaced.
struct ZR_Noisegate_Gains {
  int32_t* gains;
  int32_t* thresholds;
  const int32_t* analysis;
  int32_t bins;
  int32_t points;
  bool learning;
  double offset;
};
bool ZR_noisegateGains(const ZR_Noisegate_Gains& step);
// The plain loop, bins `first` .. bins-1: the reference of every other.
bool ZR_noisegateGainsPlain(const ZR_Noisegate_Gains& step, int32_t first);

// The n points, by the fastest loop this processor runs.
void ZR_noisegateFilter(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h, const int32_t* t,
                        int32_t n);
// The plain loop, points `first` .. n-1: the reference of every other.
void ZR_noisegateFilterPlain(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h, const int32_t* t,
                             int32_t first, int32_t n);

// A chunk's output samples from the two backward results a and b (each
// pointing at the chunk's first sample, the others below it, a sample every
// second value): out[d] = float(((n - d) a[-2d] + d b[-2d]) / n x scale),
// the sum and the quotient in double, by the fastest loop this processor runs.
void ZR_crossfade(float* out, const int32_t* a, const int32_t* b, int32_t n, double scale);
// The plain loop, samples `first` .. n-1: the reference of every other.
void ZR_crossfadePlain(float* out, const int32_t* a, const int32_t* b, int32_t first, int32_t n, double scale);

// The impulse response split into its halves in place, viewed as 2n values
// (n points): the real parts of points 0..n/2-1 go to values 0..n/2-1, those
// of points n/2..n-1 to values n..3n/2-1, zeros behind each half; by the
// fastest loop this processor runs.
void ZR_noisegateSplit(int32_t* v, int32_t n);
// The plain loop, from value `first` of each half on: the reference.
void ZR_noisegateSplitPlain(int32_t* v, int32_t n, int32_t first);

#if ZR_FOURIER_WIDE
// The first values of each half, sixteen at a time, in ascending order;
// returns how many of each half it did (the zeros are the plain loop's).
int32_t ZR_noisegateSplitAvx512(int32_t* v, int32_t n);
// The first samples of the n, eight at a time; returns how many it did.
int32_t ZR_crossfadeAvx512(float* out, const int32_t* a, const int32_t* b, int32_t n, double scale);
// The first points of the n, eight at a time; returns how many it did (the
// rest is the plain loop's).  Only on a processor with AVX-512 F.
int32_t ZR_noisegateFilterAvx512(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h,
                                 const int32_t* t, int32_t n);
// The first bins, eight at a time; returns how many it did, and sets
// *changed where a value it wrote differs from the one it replaced.  It
// takes bins below points/2 only, where no bin's mirror is another bin.
int32_t ZR_noisegateGainsAvx512(const ZR_Noisegate_Gains& step, bool* changed);
#endif
