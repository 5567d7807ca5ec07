// The AVX-512 twin of the delay line's loop for one group holding one tap
// whose output replaces the output buffer's samples (mode "set"): sixteen
// samples at a time, the plain loop's integer operations in each lane.
//
// Sample j reads the memory at w - j + delay + 1 and writes it at w - j (w
// the write position before the block, all modulo 65536): sixteen samples
// read and write two runs of the memory, taken in falling order.  The reads
// of one vector must not meet its own writes, which happens only for
// delay + 1 in 1..15 (mod 65536); such a delay, and a vector whose run
// crosses the memory's end, is left to the plain loop.
//
// This unit is compiled for AVX-512 F (see math/ZR_cpu.h).
#include "graph/ZR_deline.h"

#if ZR_X86_WIDE

#include "math/ZR_avx512_intrinsics.h"

namespace {

constexpr int32_t kLanes = 16;
constexpr int32_t kMemory = ZR_Effect_Deline::MEMORY_SIZE;

// floor(a b / 2^K) of the exact 64-bit product, wrapped to 32 bits, in
// every lane: the products of the even lanes and of the odd ones (shifted
// down), each shifted arithmetically, their low words put back together.
template <int K>
inline __m512i productsQ(__m512i a, __m512i b) {
  const __m512i even = _mm512_srai_epi64(_mm512_mul_epi32(a, b), K);
  const __m512i odd = _mm512_srai_epi64(_mm512_mul_epi32(_mm512_srli_epi64(a, 32), b), K);
  return _mm512_mask_blend_epi32(0xAAAA, even, _mm512_slli_epi64(odd, 32));
}

inline __m512i falling() { return _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0); }

}  // namespace

int32_t ZR_delineOneTapAvx512(int32_t* memory, int32_t w, int32_t delay, int32_t amplitude, int32_t gain,
                              int32_t feedback, int32_t* out, const int32_t* in, int32_t n) {
  const int32_t step = (delay + 1) & (kMemory - 1);
  if (step >= 1 && step < kLanes) return 0;
  const __m512i amplitudes = _mm512_set1_epi32(amplitude), gains = _mm512_set1_epi32(gain);
  const __m512i feedbacks = _mm512_set1_epi32(feedback), reverse = falling();
  int32_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    // Lane i is sample j + i: its read place falls with i.
    const int32_t written = (w - j - (kLanes - 1)) & (kMemory - 1);
    const int32_t read = (written + step) & (kMemory - 1);
    if (written > kMemory - kLanes || read > kMemory - kLanes) break;
    const __m512i s = _mm512_permutexvar_epi32(reverse, _mm512_loadu_si512(memory + read));
    const __m512i sum = productsQ<31>(s, amplitudes);
    if (out) _mm512_storeu_si512(out + j, productsQ<23>(sum, gains));
    __m512i next = _mm512_loadu_si512(in + j);
    if (feedback) next = _mm512_add_epi32(next, productsQ<23>(sum, feedbacks));
    _mm512_storeu_si512(memory + written, _mm512_permutexvar_epi32(reverse, next));
  }
  return j;
}

#endif  // ZR_X86_WIDE
