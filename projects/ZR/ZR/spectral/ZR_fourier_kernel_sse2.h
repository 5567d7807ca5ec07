// Between the kernel unit and its SSE2 twin: whether the twin is built, the
// twiddle each butterfly takes, and the twin's setup and run.
#pragma once

#include <cstdint>

// The SSE2 kernel is built where every build target has SSE2; elsewhere the
// plain kernel runs.  Both give the same bits.
#if !defined(ZR_FOURIER_SSE2)
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZR_FOURIER_SSE2 1
#else
#define ZR_FOURIER_SSE2 0
#endif
#endif

// The twiddle of element m at stage k, an index into the 2048 pairs:
// (((m 2^s) >> k) 2^11) >> s, i.e. m 2^(11-k), or m >> (k-11) past 11.
inline int32_t ZR_fourierTwiddleIndex(int32_t k, int32_t m) { return k <= 11 ? m << (11 - k) : m >> (k - 11); }

#if ZR_FOURIER_SSE2
// Builds the per-stage twiddle vectors of stages 1..s.
void ZR_fourierSse2Setup(int32_t s);
// The kernels for s in 1..MAX_SIZE, after ZR_fourierSse2Setup(s).
void ZR_fourierSse2Forward(int32_t* data, int32_t s);
void ZR_fourierSse2Backward(int32_t* data, int32_t s);
#endif
