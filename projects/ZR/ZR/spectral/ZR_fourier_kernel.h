// The fixed-point FFT kernel and the tables it and ZR_Fourier_Transform read.
//
// Points.  N = 2^(s+1) complex points (s is the size exponent, 0..MAX_SIZE)
// stored as 2N signed 32-bit values, (re, im) interleaved: point k at 2k and
// 2k+1.
//
// Direction and scaling.  Both directions use the positive exponent.  The
// forward kernel halves its points at each of its s+1 stages (an arithmetic
// shift, rounding toward minus infinity), so it computes
// X[k] = (1/N) sum x[n] e^(+2 pi i nk/N); the backward kernel does not scale:
// x[n] = sum X[k] e^(+2 pi i nk/N).  Forward results therefore never
// overflow; backward results wrap in 32 bits when the spectrum is too large.
//
// Time reversal.  backward(forward(x)) is x time-reversed, x[(N - n) mod N]:
// readers of a backward result read it from the top index down.
//
// Order and aliasing.  The kernels work in place on one array, which holds
// the points in bit-reversed order (the size tables' `reversal`) and is left
// in natural order; input and output are the same memory by design.  The
// array needs no particular alignment.
//
// Setup and run.  `setup` builds every table a size needs, once per process
// (thread-safe; the tables are never freed).  The run functions read only
// tables built by then: after `setup(s)` a kernel of size s never
// allocates and takes no lock, so it may run on the audio thread.
#pragma once

#include <cstdint>

// Tables shared by every transform of one size.
struct ZR_Fourier_Tables {
  int32_t size;             // s
  int32_t points;           // N = 2^(s+1)
  const uint32_t* reversal; // N entries: the lowest s+1 bits of i reversed
  const double* window;     // N entries: sin(i pi / N)^2
};

class ZR_Fourier_Kernel {
 public:
  enum {
    MAX_SIZE = 15,         // largest size exponent: N = 65536
    TWIDDLE_COUNT = 2048,  // (cos, sin) pairs over [0, pi) in steps of pi/2048
  };

  // Builds every table of size exponent s and returns the size tables;
  // null (and nothing built) for an s outside 0..MAX_SIZE.
  static const ZR_Fourier_Tables* setup(int32_t s);

  // The shared twiddle table: TWIDDLE_COUNT pairs (c_i, s_i) of
  // trunc(cos(i pi/2048) x 2147483647.0) and trunc(sin(i pi/2048) x 2147483647.0).
  static const int32_t* twiddles();

  // The kernels of the audio path: the fastest variant this processor runs
  // (chosen once, on first use), else the plain ones.
  static void forward(int32_t* data, int32_t s);
  static void backward(int32_t* data, int32_t s);
  // The backward kernel for a reader of the points i with
  // i mod (N/2) < needed only: those get the full kernel's bits, the others
  // are left undefined (a variant may skip the butterflies that only they
  // need).
  static void backwardPruned(int32_t* data, int32_t s, int32_t needed);

  // The kernel variants of this build, plain first, then in rising speed.
  // A variant runs sizes from `minSize` on; smaller ones go to the variant
  // before it.  `usable` says whether this processor has its instructions.
  struct Variant {
    const char* name;  // "plain", "sse2", "avx2", "avx512"
    int32_t minSize;
    void (*forward)(int32_t* data, int32_t s);
    void (*backward)(int32_t* data, int32_t s);
    void (*backwardPruned)(int32_t* data, int32_t s, int32_t needed);
    bool (*usable)();
  };
  static int32_t variantCount();
  static const Variant& variant(int32_t i);
  // The variant `forward` and `backward` run (for sizes from its minSize).
  static const Variant& chosen();

  // The reference twins, one butterfly at a time straight from the
  // definition.  The fast kernels must give exactly their bits.
  static void plainForward(int32_t* data, int32_t s);
  static void plainBackward(int32_t* data, int32_t s);
};
