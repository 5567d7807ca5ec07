// The kernel unit: the twiddle and size tables, built by `setup`, the plain
// kernel that is the reference for the SSE2, AVX2 and AVX-512 ones, and the
// choice among them by what the processor has.
//
// This source must be compiled without floating-point contraction
// (-ffp-contract=off) and with SSE2 doubles, like the sine that fills the
// tables.
#include "spectral/ZR_fourier_kernel.h"

#include <cstddef>

#include "math/ZR_fixed.h"
#include "math/ZR_pi.h"
#include "math/ZR_sine.h"
#include "spectral/ZR_fourier_kernel_sse2.h"
#include "spectral/ZR_fourier_kernel_wide.h"


// ---------------------------------------------------------------- tables

namespace {

// Truncation toward zero of a value known to be within the 32-bit range.
inline int32_t truncated(double v) { return static_cast<int32_t>(v); }

struct Twiddles {
  int32_t pairs[2 * ZR_Fourier_Kernel::TWIDDLE_COUNT];
  Twiddles() {
    for (int i = 0; i < ZR_Fourier_Kernel::TWIDDLE_COUNT; ++i) {
      double angle = static_cast<double>(i) * ZR_PI / 2048.0;
      pairs[2 * i] = truncated(ZR_cosRounded(angle) * 2147483647.0);
      pairs[2 * i + 1] = truncated(ZR_sinRounded(angle) * 2147483647.0);
    }
  }
};

class SizeTables {
 public:
  explicit SizeTables(int32_t s) {
    int32_t n = int32_t(1) << (s + 1);
    reversal_ = new uint32_t[static_cast<size_t>(n)];
    window_ = new double[static_cast<size_t>(n)];
    for (int32_t i = 0; i < n; ++i) {
      uint32_t r = 0;
      for (int32_t j = 0; j <= s; ++j)
        if (i & (int32_t(1) << j)) r |= uint32_t(1) << (s - j);
      reversal_[i] = r;
      double w = ZR_sinRounded(static_cast<double>(i) * ZR_PI / static_cast<double>(n));
      window_[i] = w * w;
    }
    tables_ = {s, n, reversal_, window_};
  }
  const ZR_Fourier_Tables* get() const { return &tables_; }

 private:
  uint32_t* reversal_;  // never freed, like the tables of every size
  double* window_;
  ZR_Fourier_Tables tables_;
};

// One function per size so that each table is a function-local static:
// built once, on first use, safely when several threads ask at once.
template <int S>
const ZR_Fourier_Tables* tablesOfSize() {
  static const SizeTables* tables = new SizeTables(S);
  return tables->get();
}

typedef const ZR_Fourier_Tables* (*TablesGetter)();
const TablesGetter kTablesGetters[ZR_Fourier_Kernel::MAX_SIZE + 1] = {
    tablesOfSize<0>,  tablesOfSize<1>,  tablesOfSize<2>,  tablesOfSize<3>,
    tablesOfSize<4>,  tablesOfSize<5>,  tablesOfSize<6>,  tablesOfSize<7>,
    tablesOfSize<8>,  tablesOfSize<9>,  tablesOfSize<10>, tablesOfSize<11>,
    tablesOfSize<12>, tablesOfSize<13>, tablesOfSize<14>, tablesOfSize<15>};

}  // namespace

#if ZR_FOURIER_WIDE
namespace {

class WideTwiddles {
 public:
  explicit WideTwiddles(int32_t k) {
    const int32_t* table = ZR_Fourier_Kernel::twiddles();
    const int32_t half = int32_t(1) << k;
    c_ = new int32_t[2 * static_cast<size_t>(half)];
    s_ = new int32_t[2 * static_cast<size_t>(half)];
    for (int32_t m = 0; m < half; ++m) {
      const int32_t t = ZR_fourierTwiddleIndex(k, m);
      c_[2 * m] = c_[2 * m + 1] = table[2 * t];
      s_[2 * m] = s_[2 * m + 1] = table[2 * t + 1];
    }
  }
  ZR_Fourier_WideTwiddles get() const { return {c_, s_}; }

 private:
  int32_t* c_;  // never freed, like the other tables
  int32_t* s_;
};

template <int K>
const WideTwiddles* wideTwiddlesOf() {
  static const WideTwiddles* table = new WideTwiddles(K);
  return table;
}

typedef const WideTwiddles* (*WideGetter)();
const WideGetter kWideGetters[ZR_Fourier_Kernel::MAX_SIZE + 1] = {
    wideTwiddlesOf<0>,  wideTwiddlesOf<1>,  wideTwiddlesOf<2>,  wideTwiddlesOf<3>,
    wideTwiddlesOf<4>,  wideTwiddlesOf<5>,  wideTwiddlesOf<6>,  wideTwiddlesOf<7>,
    wideTwiddlesOf<8>,  wideTwiddlesOf<9>,  wideTwiddlesOf<10>, wideTwiddlesOf<11>,
    wideTwiddlesOf<12>, wideTwiddlesOf<13>, wideTwiddlesOf<14>, wideTwiddlesOf<15>};

}  // namespace

void ZR_fourierWideSetup(int32_t s) {
  for (int32_t k = 0; k <= s; ++k) kWideGetters[k]();
}

ZR_Fourier_WideTwiddles ZR_fourierWideTwiddles(int32_t k) { return kWideGetters[k]()->get(); }
#endif

const int32_t* ZR_Fourier_Kernel::twiddles() {
  static const Twiddles* table = new Twiddles;  // never freed
  return table->pairs;
}

const ZR_Fourier_Tables* ZR_Fourier_Kernel::setup(int32_t s) {
  if (s < 0 || s > MAX_SIZE) return nullptr;
  twiddles();
#if ZR_FOURIER_SSE2
  ZR_fourierSse2Setup(s);
#endif
#if ZR_FOURIER_WIDE
  ZR_fourierWideSetup(s);
#endif
  // The choice of variant too, so that the audio thread finds it made.
  chosen();
  return kTablesGetters[s]();
}

// ---------------------------------------------------------------- plain kernel

namespace {

// The kernel one butterfly at a time.  Every other kernel must give its bits.
template <bool Backward>
void plainKernel(int32_t* data, int32_t s, const int32_t* table) {
  const int32_t n = int32_t(1) << (s + 1);
  for (int32_t k = 0; k <= s; ++k) {
    const int32_t half = int32_t(1) << k;
    const int32_t span = half << 1;
    for (int32_t m = 0; m < half; ++m) {
      const int32_t t = ZR_fourierTwiddleIndex(k, m);
      const int32_t c = table[2 * t];
      const int32_t sn = table[2 * t + 1];
      for (int32_t a = m; a < n; a += span) {
        int32_t* pa = data + 2 * a;
        int32_t* pb = pa + 2 * half;
        const int32_t rb = pb[0], ib = pb[1];
        uint32_t tr = static_cast<uint32_t>(ZR_upperWord(rb, c)) - static_cast<uint32_t>(ZR_upperWord(ib, sn));
        uint32_t ti = static_cast<uint32_t>(ZR_upperWord(rb, sn)) + static_cast<uint32_t>(ZR_upperWord(ib, c));
        uint32_t ar, ai;
        if (Backward) {
          tr <<= 1;
          ti <<= 1;
          ar = static_cast<uint32_t>(pa[0]);
          ai = static_cast<uint32_t>(pa[1]);
        } else {
          ar = static_cast<uint32_t>(pa[0] >> 1);
          ai = static_cast<uint32_t>(pa[1] >> 1);
        }
        pa[0] = static_cast<int32_t>(ar + tr);
        pa[1] = static_cast<int32_t>(ai + ti);
        pb[0] = static_cast<int32_t>(ar - tr);
        pb[1] = static_cast<int32_t>(ai - ti);
      }
    }
  }
}

}  // namespace

void ZR_Fourier_Kernel::plainForward(int32_t* data, int32_t s) { plainKernel<false>(data, s, twiddles()); }
void ZR_Fourier_Kernel::plainBackward(int32_t* data, int32_t s) { plainKernel<true>(data, s, twiddles()); }

// ---------------------------------------------------------------- dispatch

namespace {

bool always() { return true; }

// Variants without a pruned backward kernel run the whole one.
template <void (*Backward)(int32_t*, int32_t)>
void wholeBackward(int32_t* data, int32_t s, int32_t) {
  Backward(data, s);
}

const ZR_Fourier_Kernel::Variant kVariants[] = {
    {"plain", 0, ZR_Fourier_Kernel::plainForward, ZR_Fourier_Kernel::plainBackward,
     wholeBackward<ZR_Fourier_Kernel::plainBackward>, always},
#if ZR_FOURIER_SSE2
    {"sse2", 1, ZR_fourierSse2Forward, ZR_fourierSse2Backward, wholeBackward<ZR_fourierSse2Backward>, always},
#endif
#if ZR_FOURIER_WIDE
    {"avx2", 2, ZR_fourierAvx2Forward, ZR_fourierAvx2Backward, ZR_fourierAvx2BackwardPruned, ZR_wideAvx2Usable},
    {"avx512", 3, ZR_fourierAvx512Forward, ZR_fourierAvx512Backward, ZR_fourierAvx512BackwardPruned,
     ZR_wideAvx512Usable},
#endif
};
const int32_t kVariantCount = static_cast<int32_t>(sizeof kVariants / sizeof kVariants[0]);

// The last usable variant (asking each once: the wide ones keep their
// answer, so that the gate's loops find it made too).
int32_t bestVariant() {
  int32_t best = 0;
  for (int32_t i = 1; i < kVariantCount; ++i)
    if (kVariants[i].usable()) best = i;
  return best;
}

// The chosen variant, or for a size below its minimum the best usable one
// before it that takes the size; sizes without tables go to the plain one.
const ZR_Fourier_Kernel::Variant& variantFor(int32_t s) {
  static const int32_t best = bestVariant();
  if (s > ZR_Fourier_Kernel::MAX_SIZE) return kVariants[0];
  int32_t i = best;
  while (i > 0 && (s < kVariants[i].minSize || (i != best && !kVariants[i].usable()))) --i;
  return kVariants[i];
}

}  // namespace

int32_t ZR_Fourier_Kernel::variantCount() { return kVariantCount; }
const ZR_Fourier_Kernel::Variant& ZR_Fourier_Kernel::variant(int32_t i) { return kVariants[i]; }
const ZR_Fourier_Kernel::Variant& ZR_Fourier_Kernel::chosen() { return variantFor(MAX_SIZE); }

void ZR_Fourier_Kernel::forward(int32_t* data, int32_t s) { variantFor(s).forward(data, s); }
void ZR_Fourier_Kernel::backward(int32_t* data, int32_t s) { variantFor(s).backward(data, s); }
void ZR_Fourier_Kernel::backwardPruned(int32_t* data, int32_t s, int32_t needed) {
  variantFor(s).backwardPruned(data, s, needed);
}
