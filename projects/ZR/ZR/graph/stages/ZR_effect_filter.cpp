/*
 * Implements the filter stages: one-pole low-pass and high-pass sharing a coefficient and state, a
 * two-pole band-pass with four samples of memory, and an envelope detector that can also write the
 * rectified input. Each process() works on the shorter of its buffers, returns without writing
 * when a needed buffer has no samples, runs a kernel on local copies of the state and stores the
 * final state back, so each block continues from the one before. The low-pass, band-pass and
 * envelope kernels are picked per mode through ZR_modeTable. Frequency handlers recompute
 * coefficients at once, and recalc() does the same when the clock changes.
 */
#include "graph/stages/ZR_effect_filter.h"

#include "math/ZR_pi.h"

namespace {

// Negates in unsigned arithmetic, so -2^31 gives 2^31 instead of overflowing.
inline uint32_t magnitude(int32_t x) { return x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x); }

// One step of s = s + a (x - s): the difference is offset by 2^31 so that it
// is an unsigned fraction, and the bias that adds is taken off again.
inline int32_t onepoleStep(int32_t s, int32_t x, uint32_t c, int32_t bias) {
  // Wraps to an unsigned fraction where 2^31 means no difference: with x equal to s, d is 2^31,
  // the step is about c / 2, and the bias c >> 1 cancels it.
  uint32_t d = static_cast<uint32_t>(x) - static_cast<uint32_t>(s) + 0x80000000u;
  int32_t step = static_cast<int32_t>(ZR_upperWordUnsigned(d, c));
  return ZR_wrapAdd(s, ZR_wrapSub(step, bias));
}

template <int M>
struct LopassKernel {
  static int32_t run(int32_t* out, const int32_t* in, int n, uint32_t c, int32_t s) {
    const int32_t bias = static_cast<int32_t>(c >> 1);
    for (int j = 0; j < n; ++j) {
      s = onepoleStep(s, in[j], c, bias);
      // Unlike the high-pass, combines the smoothed value with what the output already holds, by
      // the mode.
      out[j] = ZR_combineSample<M>(out[j], s);
    }
    return s;
  }
};

int32_t hipassKernel(int32_t* out, const int32_t* in, int n, uint32_t c, int32_t s) {
  const int32_t bias = static_cast<int32_t>(c >> 1);
  for (int j = 0; j < n; ++j) {
    int32_t x = in[j];
    s = onepoleStep(s, x, c, bias);
    // Overwrites the output with input minus the smoothed value, wrapping.
    out[j] = ZR_wrapSub(x, s);
  }
  return s;
}

struct BapassMemory {
  int32_t x1, x2, y1, y2;
};

template <int M>
struct BapassKernel {
  static void run(int32_t* out, const int32_t* in, int n, int32_t c1, int32_t c2, int32_t c3, BapassMemory& m) {
    // Works on locals and writes them back after the loop, so the memory carries into the next
    // block.
    int32_t x1 = m.x1, x2 = m.x2, y1 = m.y1, y2 = m.y2;
    for (int j = 0; j < n; ++j) {
      int32_t x = in[j];
      int32_t t1 = ZR_mulQ31(y1, c1);
      // c1 holds its fraction at 2^30 and c2, c3 at 2^31, so doubling t1 puts it on the same scale
      // as the other terms.
      int32_t y = ZR_wrapSub(ZR_wrapAdd(y1, y1), ZR_wrapAdd(t1, t1));
      y = ZR_wrapSub(y, y2);
      y = ZR_wrapAdd(y, ZR_mulQ31(y2, c2));
      y = ZR_wrapAdd(y, ZR_mulQ31(ZR_wrapSub(x, x2), c3));
      // The delays shift only after y is formed, because y needs the previous x2 and y2.
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      out[j] = ZR_combineSample<M>(out[j], y);
    }
    m.x1 = x1;
    m.x2 = x2;
    m.y1 = y1;
    m.y2 = y2;
  }
};

void rectifyKernel(int32_t* out, const int32_t* in, int n) {
  // Overwrites the output whatever the mode.
  for (int j = 0; j < n; ++j) out[j] = static_cast<int32_t>(magnitude(in[j]));
}

// The envelope is handled as an unsigned magnitude and the step is formed in
// 64 bits, so following the magnitude 2^31 of -2^31 cannot flip its sign.
template <int M>
struct EnvelopeKernel {
  static int32_t run(int32_t* out, const int32_t* in, int n, int32_t attack, int32_t release, int32_t envelope) {
    uint32_t e = static_cast<uint32_t>(envelope);
    for (int j = 0; j < n; ++j) {
      uint32_t a = magnitude(in[j]);
      // A falling input uses release; a rising or equal one uses attack.
      int64_t c = a < e ? release : attack;
      int64_t diff = static_cast<int64_t>(a) - static_cast<int64_t>(e);
      // The difference spans about ±2^32 and c is below 2^31, so the product fits in 64 bits.
      // Example: e = 0, a = 1000, c = 2^30 gives e = 500.
      e = static_cast<uint32_t>(static_cast<int64_t>(e) + ((diff * c) >> 31));
      out[j] = ZR_combineSample<M>(out[j], static_cast<int32_t>(e));
    }
    return static_cast<int32_t>(e);
  }
};

}  // namespace

// ------------------------------------------------------------ one pole

uint32_t ZR_Effect_Onepole::coefficientOf(int32_t frequency, int32_t clock) {
  long double pf = ZR_PI_LONG * frequency;
  // Example: when pi f equals clock / 2 the fraction is one half, so the coefficient is 2^31.
  return ZR_lowBits(4294967296.0L * pf / (pf + clock / 2.0L));
}

void ZR_Effect_Onepole::recalc() {
  // A zero frequency or clock leaves the previous coefficient in place.
  if (frequency != 0 && clock != 0) coefficient = coefficientOf(frequency, clock);
}

// Only the state is cleared; the coefficient stays.
void ZR_Effect_Onepole::reset() { state = 0; }

ZR_value ZR_Effect_Onepole::m_i(ZR_Effect_Onepole* self, ZR_value v) { return ZR_bufferParam(self->input, v); }
ZR_value ZR_Effect_Onepole::m_o(ZR_Effect_Onepole* self, ZR_value v) { return ZR_bufferParam(self->output, v); }

ZR_value ZR_Effect_Onepole::m_f(ZR_Effect_Onepole* self, ZR_value v) {
  if (v.given()) {
    // The frequency is truncated to whole Hz and the coefficient follows at once; with no value
    // given this only reports the frequency.
    self->frequency = v.asIntTruncated();
    self->recalc();
  }
  return ZR_value::ofInt(self->frequency);
}

void ZR_Effect_Lopass::process() {
  int n = std::min(ZR_stageLength(input), ZR_stageLength(output));
  int32_t* out = samples(output);
  const int32_t* in = samples(input);
  if (!out || !in) return;
  // The kernel returns its last smoothed value, which becomes the state for the next block.
  state = ZR_modeTable<LopassKernel>::table[ZR_modeIndex(mode)](out, in, n, coefficient, state);
}

void ZR_Effect_Hipass::process() {
  int n = std::min(ZR_stageLength(input), ZR_stageLength(output));
  int32_t* out = samples(output);
  const int32_t* in = samples(input);
  if (!out || !in) return;
  state = hipassKernel(out, in, n, coefficient, state);
}

// Both one-pole tables use the base class handlers, and the last entry chains to the common stage
// parameters.
const ZR_param ZR_Effect_Hipass::paramTable[] = {
    // a one-pole high-pass filter
    {"", ZR_ctor_of<ZR_Effect_Hipass>},
    // the input buffer
    {"i", ZR_handler_of<ZR_Effect_Onepole, &ZR_Effect_Onepole::m_i>},
    // the output buffer
    {"o", ZR_handler_of<ZR_Effect_Onepole, &ZR_Effect_Onepole::m_o>},
    // cut-off frequency in whole Hz
    {"f", ZR_handler_of<ZR_Effect_Onepole, &ZR_Effect_Onepole::m_f>},
    // then the stage parameters
    {nullptr, ZR_Effect::paramTable},
};

const ZR_param ZR_Effect_Lopass::paramTable[] = {
    // a one-pole low-pass filter
    {"", ZR_ctor_of<ZR_Effect_Lopass>},
    // the input buffer
    {"i", ZR_handler_of<ZR_Effect_Onepole, &ZR_Effect_Onepole::m_i>},
    // the output buffer
    {"o", ZR_handler_of<ZR_Effect_Onepole, &ZR_Effect_Onepole::m_o>},
    // cut-off frequency in whole Hz
    {"f", ZR_handler_of<ZR_Effect_Onepole, &ZR_Effect_Onepole::m_f>},
    // then the stage parameters
    {nullptr, ZR_Effect::paramTable},
};

// ------------------------------------------------------------ band-pass

void ZR_Effect_Bapass::process() {
  int n = std::min(ZR_stageLength(input), ZR_stageLength(output));
  int32_t* out = samples(output);
  const int32_t* in = samples(input);
  if (!out || !in) return;
  // Bundled so every mode's kernel shares one signature in the mode table.
  BapassMemory m = {x1, x2, y1, y2};
  ZR_modeTable<BapassKernel>::table[ZR_modeIndex(mode)](out, in, n, c1, c2, c3, m);
  x1 = m.x1;
  x2 = m.x2;
  y1 = m.y1;
  y2 = m.y2;
}

void ZR_Effect_Bapass::recalc() {
  // Returns before dividing by zero: q of 0, a zero frequency and a zero clock would each do so. q
  // of 1 makes the edges coincide. The old coefficients stay in use.
  if (q == 0.0f || q == 1.0f || frequency == 0.0f || clock == 0) return;
  const double twoPi = 6.283185307179586476925286766559;
  // Example: f = 1000 and q = 0.5 give edges at 500 Hz and 2000 Hz.
  double wl = twoPi * frequency * q;
  double wh = twoPi * frequency / q;
  long double k = clock;
  long double g = k * ((static_cast<long double>(wh) - wl) / (static_cast<long double>(wh) * wl)) / 2;
  long double h = k * k / (static_cast<long double>(wh) * wl);
  long double d = g + h;
  // c1 is scaled by 2^30, not 2^31, because (2g + 1) / d can reach about 2, which would not fit at
  // 2^31; the kernel doubles its product back.
  c1 = static_cast<int32_t>(ZR_lowBits((2 * g + 1) / d * 1073741824.0L));
  c2 = static_cast<int32_t>(ZR_lowBits(2 * g / d * 2147483648.0L));
  c3 = static_cast<int32_t>(ZR_lowBits(g / d * 2147483648.0L));
}

void ZR_Effect_Bapass::reset() { x1 = x2 = y1 = y2 = 0; }

ZR_value ZR_Effect_Bapass::m_i(ZR_Effect_Bapass* self, ZR_value v) { return ZR_bufferParam(self->input, v); }
ZR_value ZR_Effect_Bapass::m_o(ZR_Effect_Bapass* self, ZR_value v) { return ZR_bufferParam(self->output, v); }

ZR_value ZR_Effect_Bapass::m_f(ZR_Effect_Bapass* self, ZR_value v) {
  if (v.given()) {
    self->frequency = v.asNumber();
    self->recalc();
  }
  return ZR_value::ofFloat(self->frequency);
}

ZR_value ZR_Effect_Bapass::m_q(ZR_Effect_Bapass* self, ZR_value v) {
  if (v.given()) {
    self->q = v.asFloat();  // the word is a float's bits, whatever the type
    self->recalc();
  }
  return ZR_value::ofFloat(self->q);
}

const ZR_param ZR_Effect_Bapass::paramTable[] = {
    // a band-pass filter
    {"", ZR_ctor_of<ZR_Effect_Bapass>},
    // the input buffer
    {"i", ZR_handler_of<ZR_Effect_Bapass, &ZR_Effect_Bapass::m_i>},
    // the output buffer
    {"o", ZR_handler_of<ZR_Effect_Bapass, &ZR_Effect_Bapass::m_o>},
    // centre frequency in Hz
    {"f", ZR_handler_of<ZR_Effect_Bapass, &ZR_Effect_Bapass::m_f>},
    // width: the band's edges are f * q and f / q
    {"q", ZR_handler_of<ZR_Effect_Bapass, &ZR_Effect_Bapass::m_q>},
    // then the stage parameters
    {nullptr, ZR_Effect::paramTable},
};

// ------------------------------------------------------------ envelope

int32_t ZR_Effect_Ampdet::coefficientOf(float frequency, int32_t clock) {
  // A zero frequency gives the largest coefficient, so the envelope jumps to the input, where the
  // formula would give 0 and never move.
  if (frequency == 0.0f) return INT32_MAX;
  long double pf = ZR_PI_LONG * frequency;
  // Half the one-pole scale, since the envelope kernel shifts its product right by 31.
  return static_cast<int32_t>(ZR_lowBits(2147483648.0L * pf / (pf + clock / 2.0L)));
}

void ZR_Effect_Ampdet::process() {
  // An unset output counts as INT32_MAX so it does not shorten the block.
  int n = std::min(ZR_stageLength(input), std::min(output ? ZR_stageLength(output) : INT32_MAX,
                                                   absOutput ? ZR_stageLength(absOutput) : INT32_MAX));
  int32_t* out = samples(output);
  int32_t* rectified = samples(absOutput);
  const int32_t* in = samples(input);
  // A buffer that is set must have samples; an unset output is simply not written.
  if (!in || (output && !out) || (absOutput && !rectified)) return;
  // The rectified copy is written whether or not the envelope output is set.
  if (rectified) rectifyKernel(rectified, in, n);
  // With no envelope output the envelope is not advanced and keeps its value across blocks.
  if (out)
    envelope = ZR_modeTable<EnvelopeKernel>::table[ZR_modeIndex(mode)](out, in, n, attackCoefficient,
                                                                        releaseCoefficient, envelope);
}

void ZR_Effect_Ampdet::recalc() {
  // Without a clock the coefficients keep their old values; the attack and release handlers apply
  // the same rule to one coefficient each.
  if (clock == 0) return;
  attackCoefficient = coefficientOf(attack, clock);
  releaseCoefficient = coefficientOf(release, clock);
}

// Only the envelope is cleared; coefficients and frequencies stay.
void ZR_Effect_Ampdet::reset() { envelope = 0; }

ZR_value ZR_Effect_Ampdet::m_i(ZR_Effect_Ampdet* self, ZR_value v) { return ZR_bufferParam(self->input, v); }
ZR_value ZR_Effect_Ampdet::m_o(ZR_Effect_Ampdet* self, ZR_value v) { return ZR_bufferParam(self->output, v); }
ZR_value ZR_Effect_Ampdet::m_a(ZR_Effect_Ampdet* self, ZR_value v) { return ZR_bufferParam(self->absOutput, v); }

ZR_value ZR_Effect_Ampdet::m_f1(ZR_Effect_Ampdet* self, ZR_value v) {
  if (v.given()) {
    self->attack = v.asNumber();
    if (self->clock != 0) self->attackCoefficient = coefficientOf(self->attack, self->clock);
  }
  return ZR_value::ofFloat(self->attack);
}

ZR_value ZR_Effect_Ampdet::m_f2(ZR_Effect_Ampdet* self, ZR_value v) {
  if (v.given()) {
    self->release = v.asNumber();
    if (self->clock != 0) self->releaseCoefficient = coefficientOf(self->release, self->clock);
  }
  return ZR_value::ofFloat(self->release);
}

const ZR_param ZR_Effect_Ampdet::paramTable[] = {
    // an envelope detector
    {"", ZR_ctor_of<ZR_Effect_Ampdet>},
    // the input buffer
    {"i", ZR_handler_of<ZR_Effect_Ampdet, &ZR_Effect_Ampdet::m_i>},
    // the envelope's buffer
    {"o", ZR_handler_of<ZR_Effect_Ampdet, &ZR_Effect_Ampdet::m_o>},
    // the rectified input's buffer
    {"a", ZR_handler_of<ZR_Effect_Ampdet, &ZR_Effect_Ampdet::m_a>},
    // attack: how fast a rising envelope follows, in Hz
    {"f1", ZR_handler_of<ZR_Effect_Ampdet, &ZR_Effect_Ampdet::m_f1>},
    // release: how fast a falling envelope follows, in Hz
    {"f2", ZR_handler_of<ZR_Effect_Ampdet, &ZR_Effect_Ampdet::m_f2>},
    // then the stage parameters
    {nullptr, ZR_Effect::paramTable},
};
