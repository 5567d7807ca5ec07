// ZR_Fourier_Noisegate: per-bin gains by magnitude subtraction against
// learnt thresholds, turned into a zero-phase filter applied by fast
// convolution.  Two filtered spectra per block: with the previous block's
// filter and with this block's.
//
// Compiled, like the transform, without floating-point contraction: every
// double product and sum below is rounded to double.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "spectral/ZR_noisegate.h"
#include "spectral/ZR_noisegate_loops.h"

namespace {

constexpr double kFilterScale = kZR_FilterScale;
constexpr double kInverseFullScale = kZR_InverseFullScale;
constexpr double kLevelUnit = 8000.0;
constexpr double kLearningRate = kZR_LearningRate;
constexpr double kGainFullScale = kZR_GainFullScale;
constexpr double kGainPerPoint = kZR_GainPerPoint;

static_assert(kInverseFullScale == 1.0 / 2147483647.0, "the double nearest 1/2147483647");

// The correctly rounded square root, the same instruction in every x86 build.
inline double squareRoot(double v) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(v)));
#else
  return std::sqrt(v);
#endif
}

bool holdsPoints(const ZR_Buffer* b, int32_t n) { return b && b->data && b->count >= 2 * n; }
bool transformOfSize(const ZR_Fourier_Transform* t, int32_t n) {
  return t && t->points() == n && holdsPoints(t->output, n);
}

int32_t significantBits(int32_t v) {
  int32_t bits = 0;
  for (uint32_t u = v > 0 ? static_cast<uint32_t>(v) : 0u; u; u >>= 1) ++bits;
  return bits;
}

ZR_Fourier_Transform* newTransform() {
  ZR_Fourier_Transform* t = new ZR_Fourier_Transform;
  t->descriptor = ZR_Fourier_Transform::paramTable;  // reachable by "%o -..." commands
  return t;
}

ZR_Buffer* newBuffer(int32_t length) {
  ZR_Buffer* b = new ZR_Buffer;
  b->descriptor = ZR_Buffer::paramTable;
  ZR_Buffer::m_l(b, ZR_value::ofInt(length));
  return b;
}

}  // namespace

void ZR_noisegateFilterPlain(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h, const int32_t* t,
                             int32_t first, int32_t n) {
  for (int32_t k = first; k < n; ++k) {
    const double xr = x[2 * k], xi = x[2 * k + 1];
    const double dr = d[2 * k], di = d[2 * k + 1];
    const double hr = static_cast<double>(h[2 * k]) * kFilterScale * kInverseFullScale;
    const double hi = static_cast<double>(ZR_wrapNeg(h[2 * k + 1])) * kFilterScale * kInverseFullScale;
    const double tr = static_cast<double>(t[2 * k]) * kFilterScale * kInverseFullScale;
    const double ti = static_cast<double>(ZR_wrapNeg(t[2 * k + 1])) * kFilterScale * kInverseFullScale;
    const double re = (dr * tr - di * ti) + (xr * hr - xi * hi);
    const double im = (dr * ti + di * tr) + (xr * hi + xi * hr);
    out[2 * k] = ZR_truncate(re);
    out[2 * k + 1] = ZR_truncate(im);
  }
}

bool ZR_noisegateGainsPlain(const ZR_Noisegate_Gains& step, int32_t first) {
  const int32_t* a = step.analysis;
  int32_t* threshold = step.thresholds;
  int32_t* g = step.gains;
  const int32_t n = step.points;
  bool changed = false;
  for (int32_t j = first; j < step.bins; ++j) {
    const double re = a[2 * j], im = a[2 * j + 1];
    const double m = squareRoot(re * re + im * im);
    const double t = threshold[j];
    if (step.learning) threshold[j] = ZR_truncate((m - t) * kLearningRate + t);
    const double e = step.offset + t;
    const double v = m >= e ? m : e;
    const double gain = v != 0.0 ? (v - e) / v : 1.0;
    const int32_t q = ZR_truncate((gain * kGainFullScale) * kGainPerPoint);
    changed |= g[2 * j] != q || g[2 * j + 1] != 0;
    g[2 * j] = q;
    g[2 * j + 1] = 0;
    if (j != 0) {
      changed |= g[2 * (n - j)] != q || g[2 * (n - j) + 1] != 0;
      g[2 * (n - j)] = q;
      g[2 * (n - j) + 1] = 0;
    }
  }
  return changed;
}

bool ZR_noisegateGains(const ZR_Noisegate_Gains& step) {
  int32_t done = 0;
  bool changed = false;
#if ZR_FOURIER_WIDE
  if (ZR_wideAvx512Usable()) done = ZR_noisegateGainsAvx512(step, &changed);
#endif
  return ZR_noisegateGainsPlain(step, done) || changed;
}

void ZR_noisegateFilter(int32_t* out, const int32_t* x, const int32_t* d, const int32_t* h, const int32_t* t,
                        int32_t n) {
  int32_t done = 0;
#if ZR_FOURIER_WIDE
  if (ZR_wideAvx512Usable()) done = ZR_noisegateFilterAvx512(out, x, d, h, t, n);
#endif
  ZR_noisegateFilterPlain(out, x, d, h, t, done, n);
}

void ZR_noisegateSplitPlain(int32_t* v, int32_t n, int32_t first) {
  // In ascending order every value is read before it is written.
  const int32_t half = n / 2;
  for (int32_t k = first; k < half; ++k) {
    v[k] = v[2 * k];
    v[n + k] = v[n + 2 * k];
  }
  std::fill(v + half, v + n, 0);
  std::fill(v + n + half, v + 2 * n, 0);
}

void ZR_noisegateSplit(int32_t* v, int32_t n) {
  int32_t done = 0;
#if ZR_FOURIER_WIDE
  if (ZR_wideAvx512Usable()) done = ZR_noisegateSplitAvx512(v, n);
#endif
  ZR_noisegateSplitPlain(v, n, done);
}

void ZR_crossfadePlain(float* out, const int32_t* a, const int32_t* b, int32_t first, int32_t n, double scale) {
  const double length = n;
  for (int32_t d = first; d < n; ++d) {
    const double sum = static_cast<double>(n - d) * a[-2 * d] + static_cast<double>(d) * b[-2 * d];
    out[d] = static_cast<float>(sum / length * scale);
  }
}

void ZR_crossfade(float* out, const int32_t* a, const int32_t* b, int32_t n, double scale) {
  int32_t done = 0;
#if ZR_FOURIER_WIDE
  if (ZR_wideAvx512Usable()) done = ZR_crossfadeAvx512(out, a, b, n, scale);
#endif
  ZR_crossfadePlain(out, a, b, done, n, scale);
}

ZR_Fourier_Noisegate::ZR_Fourier_Noisegate()
    : input(nullptr), delayed(nullptr), source(nullptr), thresholds(nullptr), gains(nullptr), output1(nullptr),
      output2(nullptr), analysis(nullptr), delayedTransform(nullptr), inverse(nullptr), head(nullptr),
      tail(nullptr), delay(nullptr), adapt(0), level(0.0), points_(0) {
  thresholds = newBuffer(0);
  gains = newBuffer(0);
  delayed = newBuffer(0);

  inverse = newTransform();
  ZR_Fourier_Transform::m_i(inverse, ZR_value::ofObject(gains));
  ZR_Fourier_Transform::m_d(inverse, ZR_value::ofText("backward"));
  ZR_Fourier_Transform::m_s(inverse, ZR_value::ofInt(5));

  head = newTransform();
  ZR_Fourier_Transform::m_i(head, ZR_Fourier_Transform::m_w(inverse, ZR_EMPTY));
  tail = newTransform();
  ZR_Fourier_Transform::m_i(tail, ZR_Fourier_Transform::m_w(inverse, ZR_EMPTY));

  analysis = newTransform();
  ZR_Fourier_Transform::m_s(analysis, ZR_value::ofInt(5));
  ZR_Fourier_Transform::m_win(analysis, ZR_value::ofText("sin"));

  delayedTransform = newTransform();
  ZR_Fourier_Transform::m_s(delayedTransform, ZR_value::ofInt(5));
  ZR_Fourier_Transform::m_i(delayedTransform, ZR_value::ofObject(delayed));

  // One group writing into the delayed signal at unity gain, one tap of 512
  // samples at full amplitude: the source delayed by 513 samples.
  delay = new ZR_Effect_Deline;
  delay->descriptor = ZR_Effect_Deline::paramTable;
  ZR_Effect_Deline::m_g(delay, ZR_EMPTY);
  ZR_Effect_Deline::m_ga(delay, ZR_value::ofInt(1));
  ZR_Effect_Deline::m_go(delay, ZR_value::ofObject(delayed));
  ZR_Effect_Deline::m_d(delay, ZR_EMPTY);
  ZR_Effect_Deline::m_da(delay, ZR_value::ofInt(1));
  ZR_Effect_Deline::m_dt(delay, ZR_value::ofInt(DELAY_TAP));
}

ZR_Fourier_Noisegate::~ZR_Fourier_Noisegate() {
  // Reverse order of creation; anything already deleted by a command is
  // left alone.
  ZR_Object* owned[] = {delay, delayedTransform, analysis, tail,  head,
                        inverse,   output2,          output1,  delayed, gains, thresholds};
  for (ZR_Object* o : owned)
    if (ZR_Object::isLive(o)) delete o;
}

bool ZR_Fourier_Noisegate::consistent() const {
  const int32_t n = points_;
  if (n <= 0) return false;
  if (!holdsPoints(input, n) || !holdsPoints(gains, n)) return false;
  if (!thresholds || !thresholds->data) return false;
  const int32_t bins = thresholds->blockLength();
  if (bins < 1 || bins > n) return false;
  return transformOfSize(analysis, n) && transformOfSize(delayedTransform, n) && transformOfSize(inverse, n) &&
         transformOfSize(head, n) && transformOfSize(tail, n) && delay;
}

bool ZR_Fourier_Noisegate::computeGains(int32_t n) {
  // The learn flag and the level are set from other threads: read once per block.
  const ZR_Noisegate_Gains step = {gains->data, thresholds->data, analysis->output->data, thresholds->blockLength(),
                                   n, ZR_relaxedLoad(adapt) != 0, kLevelUnit * ZR_relaxedLoad(level)};
  return ZR_noisegateGains(step);
}
void ZR_Fourier_Noisegate::splitImpulseResponse(int32_t n) { ZR_noisegateSplit(inverse->output->data, n); }

void ZR_Fourier_Noisegate::beginBlock(int32_t n) {
  delayed->useSamples(n);
  delay->prepareNow();
}

void ZR_Fourier_Noisegate::filterInto(int32_t* y, const int32_t* x, bool silent, int32_t n) {
  // Silence filtered by any filter is silence: every product is a zero
  // times a finite double, every sum a zero, every truncation 0.
  if (silent) {
    std::fill(y, y + 2 * n, 0);
    return;
  }
  ZR_noisegateFilter(y, x, delayedTransform->output->data, head->output->data, tail->output->data, n);
}

void ZR_Fourier_Noisegate::reset() {
  ZR_Effect::reset();
  filterKnown_ = false;
}

void ZR_Fourier_Noisegate::makeFilter(int32_t n) {
  // 6. Impulse response h: the backward transform reads all N gain points.
  inverse->process();

  // 7. Split it into its non-negative-time and negative-time halves.
  splitImpulseResponse(n);

  // 8, 9. Their spectra H and T: each half fills a whole history ring.
  head->processRange(0, n);
  tail->processRange(n, n);

  filterKnown_ = true;
}

void ZR_Fourier_Noisegate::process() {
  outputsEqual_ = false;
  if (!consistent()) return;
  const int32_t n = points_;

  // 1. The source delayed by 513 samples.
  if (!delay->ready) delay->prepare();
  if (delay->ready) delay->process();

  // 2. Its spectrum D.
  delayedTransform->process();

  // 3. First output, with the previous block's filter.
  const int32_t* x = samples(input);
  int32_t* y1 = holdsPoints(output1, n) ? samples(output1) : nullptr;
  const bool silent = x && ZR_allZero(x, 2 * n) && ZR_allZero(delayedTransform->output->data, 2 * n);
  if (x && y1) filterInto(y1, x, silent, n);

  // 4, 5. Analysis and gains.
  analysis->process();
  const bool gainsChanged = computeGains(n);

  // 6 to 9: this block's filter, unless the head and tail transforms hold
  // it already: made from the gains as they were, and those did not change.
  const bool kept = reuseFilter && filterKnown_ && !gainsChanged;
  if (!kept) makeFilter(n);

  // 10. Second output, with this block's filter: with the same filter, the
  // first output's bits.
  int32_t* y2 = holdsPoints(output2, n) ? samples(output2) : nullptr;
  if (!x || !y2) return;
  if (kept && y1 && y1 != y2) {
    std::copy(y1, y1 + 2 * n, y2);
    outputsEqual_ = true;
    return;
  }
  filterInto(y2, x, silent, n);
}

// ---------------------------------------------------------------- parameters

ZR_value ZR_Fourier_Noisegate::m_i(ZR_Fourier_Noisegate* self, ZR_value v) {
  if (v.given()) {
    ZR_Buffer* buffer = ZR_liveAs<ZR_Buffer>(v);
    if (!v.data || buffer) {
      self->input = buffer;
      self->points_ = 0;
      const int32_t length = buffer ? ZR_Buffer::m_l(buffer, ZR_EMPTY).asInt() : 0;
      const int32_t bins = length / 4 + 1;
      ZR_Buffer::m_l(self->thresholds, ZR_value::ofInt(bins));
      ZR_Buffer::m_l(self->gains, ZR_value::ofInt(length));
      const int32_t e = significantBits(length) - 3;
      ZR_Fourier_Transform* sized[] = {self->inverse, self->head, self->tail, self->analysis,
                                       self->delayedTransform};
      for (ZR_Fourier_Transform* t : sized) ZR_Fourier_Transform::m_s(t, ZR_value::ofInt(e));
      if (self->thresholds->data)
        for (int32_t j = 0; j < self->thresholds->count; ++j) self->thresholds->data[j] = 0;
      if (self->gains->data)
        for (int32_t j = 0; j + 1 < self->gains->count; j += 2) {
          self->gains->data[j] = UNITY_GAIN;
          self->gains->data[j + 1] = 0;
        }
      // Sizes that the transforms do not take leave the gate idle.
      const ZR_Fourier_Tables* tables = ZR_Fourier_Kernel::setup(e);
      if (tables) self->points_ = tables->points;
      self->filterKnown_ = false;
    }
  }
  return ZR_value::ofObject(self->input);
}

ZR_value ZR_Fourier_Noisegate::outputParam(ZR_Fourier_Noisegate* self, ZR_Buffer*& slot, ZR_value v) {
  if (v.given()) {
    ZR_Buffer* buffer = ZR_liveAs<ZR_Buffer>(v);
    if (!v.data || buffer) slot = buffer;
  } else if (!slot && self->input) {
    slot = newBuffer(ZR_Buffer::m_l(self->input, ZR_EMPTY).asInt());
  }
  return ZR_value::ofObject(slot);
}

ZR_value ZR_Fourier_Noisegate::m_o1(ZR_Fourier_Noisegate* self, ZR_value v) {
  return outputParam(self, self->output1, v);
}

ZR_value ZR_Fourier_Noisegate::m_o2(ZR_Fourier_Noisegate* self, ZR_value v) {
  return outputParam(self, self->output2, v);
}

ZR_value ZR_Fourier_Noisegate::m_s(ZR_Fourier_Noisegate* self, ZR_value v) {
  if (v.given()) {
    ZR_Buffer* buffer = ZR_liveAs<ZR_Buffer>(v);
    if (!v.data || buffer) {
      self->source = buffer;
      ZR_Fourier_Transform::m_i(self->analysis, ZR_value::ofObject(buffer));
      ZR_Buffer::m_l(self->delayed, ZR_value::ofInt(buffer ? buffer->length : 0));
      ZR_Effect_Deline::m_i(self->delay, ZR_value::ofObject(buffer));
    }
  }
  return ZR_value::ofObject(self->source);
}

ZR_value ZR_Fourier_Noisegate::m_a(ZR_Fourier_Noisegate* self, ZR_value v) {
  if (v.given()) ZR_relaxedStore<uint8_t>(self->adapt, v.data != 0 ? 1 : 0);
  return ZR_value::ofInt(ZR_relaxedLoad(self->adapt));
}

ZR_value ZR_Fourier_Noisegate::m_w(ZR_Fourier_Noisegate* self, ZR_value) {
  return ZR_value::ofObject(self->thresholds);
}

const ZR_param ZR_Fourier_Noisegate::paramTable[] = {
    // a gate with its transforms and delay line, not yet sized
    {"", ZR_ctor_of<ZR_Fourier_Noisegate>},
    // the input spectrum; sizes the gate and resets thresholds and gains
    {"i", ZR_handler_of<ZR_Fourier_Noisegate, &ZR_Fourier_Noisegate::m_i>},
    // the output filtered with the previous block's filter (a query creates it)
    {"o1", ZR_handler_of<ZR_Fourier_Noisegate, &ZR_Fourier_Noisegate::m_o1>},
    // the output filtered with this block's filter (a query creates it)
    {"o2", ZR_handler_of<ZR_Fourier_Noisegate, &ZR_Fourier_Noisegate::m_o2>},
    // the source: the time samples the input spectrum was made from
    {"s", ZR_handler_of<ZR_Fourier_Noisegate, &ZR_Fourier_Noisegate::m_s>},
    // adapt: 1 learns the thresholds from the signal, 0 freezes them
    {"a", ZR_handler_of<ZR_Fourier_Noisegate, &ZR_Fourier_Noisegate::m_a>},
    // query: the thresholds buffer, one per bin
    {"w", ZR_handler_of<ZR_Fourier_Noisegate, &ZR_Fourier_Noisegate::m_w>},
    // destroys the gate and what it owns
    {"delete", ZR_handler_of<ZR_Object, &ZR_Object::m_delete>},
    // then the stage parameters
    {nullptr, ZR_Effect::paramTable},
};
