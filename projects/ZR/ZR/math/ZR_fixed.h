// The fixed-point steps of the audio path, named by their number formats.
//
// Samples are signed 32-bit words of full scale 2^31.  A coefficient in QK
// carries K fraction bits (Q31: 2^31 is one, Q23: 2^23 is one).  Products
// are formed exactly in 64 bits and shifted arithmetically, which rounds
// toward minus infinity; sums and narrowings wrap in 32 bits unless a step
// says it saturates.
#pragma once

#include <cstdint>

static_assert((-3 >> 1) == -2, "signed right shift must be arithmetic (floor)");
static_assert((static_cast<int64_t>(-3) >> 1) == -2, "signed right shift must be arithmetic (floor)");

// Wrapping 32-bit sum, difference and negation.
inline int32_t ZR_wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t ZR_wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t ZR_wrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// The low word of a 64-bit value: the value wrapped to 32 bits.
inline int32_t ZR_lowWord(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// A sample times a QK coefficient: floor(a b / 2^K) on the exact 64-bit
// product, wrapped to 32 bits.
template <int K>
inline int32_t ZR_mulQ(int32_t a, int32_t b) {
  return ZR_lowWord((static_cast<int64_t>(a) * b) >> K);
}
// A Q31 product rounded toward minus infinity, wrapped to 32 bits.
inline int32_t ZR_mulQ31(int32_t a, int32_t b) { return ZR_mulQ<31>(a, b); }
// A Q23 product rounded toward minus infinity, wrapped to 32 bits.
inline int32_t ZR_mulQ23(int32_t a, int32_t b) { return ZR_mulQ<23>(a, b); }

// The upper word of the signed 64-bit product: floor(x y / 2^32), a sample
// times a Q32 fraction (or a Q31 one, with the result at half scale).
inline int32_t ZR_upperWord(int32_t x, int32_t y) {
  return static_cast<int32_t>((static_cast<int64_t>(x) * y) >> 32);
}
// The upper word of the unsigned 64-bit product: floor(x y / 2^32).
inline uint32_t ZR_upperWordUnsigned(uint32_t x, uint32_t y) {
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * y) >> 32);
}

// Saturating 64-bit to 32-bit narrowing.
inline int32_t ZR_saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

// The low 32 bits of a real number truncated toward zero.  Values beyond
// the 64-bit range (and NaN) have no defined low bits and give 0.
inline uint32_t ZR_lowBits(long double v) {
  if (!(v > -9223372036854775808.0L && v < 9223372036854775808.0L)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}
