// Between the kernel unit and its wide twins (AVX2, AVX-512): whether they
// are built, the twiddle vectors they read, and their run functions.
//
// The wide units are compiled for their instruction sets while the rest of
// the program is not (see math/ZR_cpu.h); ZR_Fourier_Kernel picks them at
// run time.
#pragma once

#include <cstdint>

#include "math/ZR_cpu.h"

#if !defined(ZR_FOURIER_WIDE)
#define ZR_FOURIER_WIDE ZR_X86_WIDE
#endif

#if ZR_FOURIER_WIDE
// The twiddles of stage k (2^k butterflies per group) as the wide kernels
// load them: c[2m] = c[2m + 1] = C of element m, and s likewise with S, so
// that a vector loaded at 2m holds each point's twiddle in both its halves.
struct ZR_Fourier_WideTwiddles {
  const int32_t* c;
  const int32_t* s;
};

// Builds the twiddle vectors of stages 0..s (plain code, any processor).
void ZR_fourierWideSetup(int32_t s);
// Those of stage k, after ZR_fourierWideSetup of a size >= k.
ZR_Fourier_WideTwiddles ZR_fourierWideTwiddles(int32_t k);

// The AVX-512 twins of the stage's gathering, each doing the first of its
// points eight at a time and returning where it stopped (the plain loop
// does the rest): samples i in [begin, end), read from from[i - begin] and
// multiplied by window[i] unless that is null, to points rev[i] of `out`
// as (v, 0); and points 0..count-1 of `in` to points rev[i] of `out`
// (which must not be `in`).
int32_t ZR_fourierGatherSamplesAvx512(int32_t* out, const uint32_t* rev, const double* window, const int32_t* from,
                                      int32_t begin, int32_t end);
int32_t ZR_fourierGatherPointsAvx512(int32_t* out, const uint32_t* rev, const int32_t* in, int32_t count);

// The AVX-512 forward transform of time samples: window sample i is
// ring[(pos + i) mod N], multiplied by window[i] and truncated unless
// `window` is null; the N points go to `out` in natural order, the bits of
// the stage's plain gathering followed by the plain kernel.  `reversal` is
// the size's bit-reversal table.  For s >= 7 (256 points and more).
void ZR_fourierAvx512ForwardSamples(int32_t* out, const int32_t* ring, int32_t pos, const double* window,
                                   const uint32_t* reversal, int32_t s);
// The AVX-512 backward transform of the N points of `in` (not `out`) for a
// reader of the points i with i mod (N/2) < needed (N/2 for all): those get
// the bits of the plain gathering (point i to point rev[i]) followed by the
// plain kernel, the others are left undefined.  For s >= 7.
void ZR_fourierAvx512BackwardPoints(int32_t* out, const int32_t* in, const uint32_t* reversal, int32_t s,
                                    int32_t needed);
// Stages `from`..s of the AVX-512 kernels (3 <= from <= s), on points whose
// earlier stages are done; the backward one pruned as above.
void ZR_fourierAvx512ForwardFrom(int32_t* data, int32_t s, int32_t from);
void ZR_fourierAvx512BackwardFrom(int32_t* data, int32_t s, int32_t needed, int32_t from);

// The AVX2 kernels, for s >= 2 (eight points and more).
void ZR_fourierAvx2Forward(int32_t* data, int32_t s);
void ZR_fourierAvx2Backward(int32_t* data, int32_t s);
void ZR_fourierAvx2BackwardPruned(int32_t* data, int32_t s, int32_t needed);
// The AVX-512 (F) kernels, for s >= 3 (sixteen points and more).
void ZR_fourierAvx512Forward(int32_t* data, int32_t s);
void ZR_fourierAvx512Backward(int32_t* data, int32_t s);
// The backward kernels where only points i with i mod (N/2) < needed are
// read afterwards: those get their bits, the others are left undefined.
void ZR_fourierAvx512BackwardPruned(int32_t* data, int32_t s, int32_t needed);
#endif
