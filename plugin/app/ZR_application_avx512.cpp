// The AVX-512 twin of the application's input conversion: sixteen samples at
// a time, the plain conversion's steps as lane selections.
//
// This unit is compiled for AVX-512 F (see math/ZR_cpu.h).
#include "math/ZR_cpu.h"

#if ZR_X86_WIDE

#include <cstdint>

#include "math/ZR_avx512_intrinsics.h"

int32_t ZR_toFixedAvx512(const float* in, int32_t* out, int32_t n) {
  const __m512 one = _mm512_set1_ps(1.0f), minusOne = _mm512_set1_ps(-1.0f), scale = _mm512_set1_ps(2147483648.0f);
  const __m512i largest = _mm512_set1_epi32(INT32_MAX);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m512 x = _mm512_loadu_ps(in + i);
    // Above 1 becomes 1; then anything not at least -1, a not-a-number too
    // (the comparison is false for it), becomes -1.
    x = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(x, one, _CMP_GT_OQ), x, one);
    x = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(x, minusOne, _CMP_GE_OQ), minusOne, x);
    const __m512 y = _mm512_mul_ps(x, scale);
    // 2^31 itself is one past the range: the largest value instead.
    const __mmask16 past = _mm512_cmp_ps_mask(y, scale, _CMP_GE_OQ);
    const __m512i fixed = _mm512_mask_mov_epi32(_mm512_cvttps_epi32(y), past, largest);
    _mm512_storeu_si512(out + i, fixed);
  }
  return i;
}

#endif  // ZR_X86_WIDE
