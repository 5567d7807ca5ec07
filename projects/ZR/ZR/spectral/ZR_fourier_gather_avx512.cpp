// AVX-512 versions of ZR_Fourier_Transform's input copying loops: eight
// points per step, each stored at its reversed-bits index.  The window product is
// the plain loop's double product, truncated alike (it stays in range: the
// window is at most 1).
//
// This unit is compiled for AVX-512 F (see ZR_fourier_kernel_wide.h).
#include "spectral/ZR_fourier_kernel_wide.h"

#if ZR_FOURIER_WIDE

#include "math/ZR_avx512_intrinsics.h"

int32_t ZR_fourierGatherSamplesAvx512(int32_t* out, const uint32_t* rev, const double* window, const int32_t* from,
                                      int32_t begin, int32_t end) {
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + (i - begin)));
    if (window) v = _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_cvtepi32_pd(v), _mm512_loadu_pd(window + i)));
    const __m256i places = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rev + i));
    _mm512_i32scatter_epi64(out, places, _mm512_cvtepu32_epi64(v), 8);  // (v, 0) at each place
  }
  return i;
}

int32_t ZR_fourierGatherPointsAvx512(int32_t* out, const uint32_t* rev, const int32_t* in, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i places = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rev + i));
    _mm512_i32scatter_epi64(out, places, _mm512_loadu_si512(in + 2 * i), 8);
  }
  return i;
}

#endif  // ZR_FOURIER_WIDE
