// ZR_Fourier_Transform: copies what it transforms (its sample ring, with
// or without the window, or the spectrum it reads) into its output buffer
// in the kernel's input order, then runs the kernel there.  On AVX-512
// processors that copy is folded into the kernel's first butterflies
// (ZR_fourier_first_stages_avx512.cpp).
#include "spectral/ZR_fourier.h"

#include "spectral/ZR_fourier_kernel_wide.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- stage

// Stops at the first stretch that holds anything, so a signal costs next to
// nothing and only silence is read whole.
bool ZR_allZero(const int32_t* v, int32_t count) {
  const int32_t stretch = 64;
  int32_t i = 0;
  for (; i + stretch <= count; i += stretch) {
    int32_t any = 0;
    for (int32_t j = 0; j < stretch; ++j) any |= v[i + j];
    if (any) return false;
  }
  for (; i < count; ++i)
    if (v[i]) return false;
  return true;
}

ZR_Fourier_Transform::ZR_Fourier_Transform()
    : input(nullptr), history(nullptr), output(nullptr), size(UNSET), backward(0), window(0), tables(nullptr) {}

ZR_Fourier_Transform::~ZR_Fourier_Transform() {
  // The buffers are ours; one already deleted by a command is left alone.
  if (ZR_Object::isLive(output)) delete output;
  if (ZR_Object::isLive(history)) delete history;
}

namespace {
// Truncation toward zero of a value known to be within the 32-bit range.
inline int32_t truncated(double v) { return static_cast<int32_t>(v); }

// Window samples i in [begin, end), read from from[i - begin], windowed or
// not, to the points rev[i] of `out` as (v, 0): the plain loop.
template <bool Windowed>
inline void gatherRunPlain(int32_t* out, const uint32_t* rev, const double* w, const int32_t* from, int32_t begin,
                           int32_t end) {
  for (int32_t i = begin; i < end; ++i) {
    int32_t* p = out + 2 * rev[i];
    const int32_t v = from[i - begin];
    p[0] = Windowed ? truncated(static_cast<double>(v) * w[i]) : v;
    p[1] = 0;
  }
}

// The same, by its AVX-512 twin where the processor has it.
template <bool Windowed>
inline void gatherRun(int32_t* out, const uint32_t* rev, const double* w, const int32_t* from, int32_t begin,
                      int32_t end) {
  int32_t done = begin;
#if ZR_FOURIER_WIDE
  if (ZR_wideAvx512Usable()) done = ZR_fourierGatherSamplesAvx512(out, rev, Windowed ? w : nullptr, from, begin, end);
#endif
  gatherRunPlain<Windowed>(out, rev, w, from + (done - begin), done, end);
}

// Points 0..count-1 of `in` to the points rev[i] of `out`, another array.
void gatherPoints(int32_t* out, const uint32_t* rev, const int32_t* in, int32_t count) {
  int32_t i = 0;
#if ZR_FOURIER_WIDE
  if (ZR_wideAvx512Usable()) i = ZR_fourierGatherPointsAvx512(out, rev, in, count);
#endif
  for (; i < count; ++i) {
    int32_t* p = out + 2 * rev[i];
    p[0] = in[2 * i];
    p[1] = in[2 * i + 1];
  }
}
// The transform of silence: every butterfly of zeros gives zeros (the
// products' upper halves, the halvings and the sums are all 0), so its
// output is all zero, in either direction and with or without the window.
void writeSilence(int32_t* out, int32_t n) { std::memset(out, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n)); }

}  // namespace

void ZR_Fourier_Transform::transformSamples(int32_t* out, const int32_t* x, int32_t length) {
  const int32_t n = tables->points;
  const int32_t mask = n - 1;
  int32_t* ring = history->data;
  int32_t pos = history->position & mask;

  // New samples: only the last N of a long block can survive in the ring.
  if (!x) length = 0;
  int32_t from = 0;
  if (length > n) {
    from = length - n;
    pos = (pos + from) & mask;
  }
  // The ring in at most two straight runs, and read back the same way:
  // the oldest sample is at `pos`.
  for (int32_t j = from; j < length;) {
    int32_t run = length - j;
    if (run > n - pos) run = n - pos;
    std::memcpy(ring + pos, x + j, sizeof(int32_t) * static_cast<size_t>(run));
    j += run;
    pos = (pos + run) & mask;
  }
  history->position = pos;
  if (ZR_allZero(ring, n)) return writeSilence(out, n);

  const uint32_t* rev = tables->reversal;
#if ZR_FOURIER_WIDE
  // Gathering, window and first stages in one pass; the rest of the kernel too.
  if (tables->size >= 7 && ZR_wideAvx512Usable()) {
    ZR_fourierAvx512ForwardSamples(out, ring, pos, window ? tables->window : nullptr, rev, tables->size);
    return;
  }
#endif
  const int32_t first = n - pos;  // samples from `pos` to the ring's end
  if (window) {
    const double* w = tables->window;
    gatherRun<true>(out, rev, w, ring + pos, 0, first);
    gatherRun<true>(out, rev, w, ring, first, n);
  } else {
    gatherRun<false>(out, rev, nullptr, ring + pos, 0, first);
    gatherRun<false>(out, rev, nullptr, ring, first, n);
  }
  ZR_Fourier_Kernel::forward(out, tables->size);
}

void ZR_Fourier_Transform::gatherBackward(int32_t* out) {
  const int32_t n = tables->points;
  const uint32_t* rev = tables->reversal;
  const int32_t* in = samples(input);
  // Points the input does not hold count as zero.
  int32_t available = in ? input->count / 2 : 0;
  if (available > n) available = n;
  if (in == out) {
    // The stage's own output as its input: permute in place.
    for (int32_t i = 0; i < n; ++i) {
      uint32_t r = rev[i];
      if (r > static_cast<uint32_t>(i)) {
        int32_t* p = out + 2 * i;
        int32_t* q = out + 2 * r;
        int32_t t0 = p[0], t1 = p[1];
        p[0] = q[0];
        p[1] = q[1];
        q[0] = t0;
        q[1] = t1;
      }
    }
    return;
  }
  gatherPoints(out, rev, in, available);
  for (int32_t i = available; i < n; ++i) {
    int32_t* p = out + 2 * rev[i];
    p[0] = p[1] = 0;
  }
}

void ZR_Fourier_Transform::transformPoints(int32_t* out, int32_t needed) {
  const int32_t* in = samples(input);
  const bool whole = in && in != out && input->count / 2 >= tables->points;
  if (whole && ZR_allZero(in, 2 * tables->points)) return writeSilence(out, tables->points);
#if ZR_FOURIER_WIDE
  // Gathering and first stages in one pass, for an input that holds all N
  // points in a buffer other than the output.
  if (tables->size >= 7 && ZR_wideAvx512Usable() && whole) {
    ZR_fourierAvx512BackwardPoints(out, in, tables->reversal, tables->size, needed);
    return;
  }
#endif
  gatherBackward(out);
  ZR_Fourier_Kernel::backwardPruned(out, tables->size, needed);
}

int32_t* ZR_Fourier_Transform::outputSamples() {
  const ZR_Fourier_Tables* t = tables;
  if (!t || !output || !history) return nullptr;  // no size yet
  const int32_t n = t->points;
  if (output->count < 2 * n || history->count < n) return nullptr;  // buffers lost their samples
  return samples(output);
}

void ZR_Fourier_Transform::process() {
  int32_t* out = outputSamples();
  if (!out) return;
  if (backward) {
    transformPoints(out, tables->points / 2);
  } else {
    const int32_t length = input ? input->blockLength() : 0;
    transformSamples(out, samples(input), length);
  }
}

void ZR_Fourier_Transform::processNeeded(int32_t needed) {
  int32_t* out = outputSamples();
  if (!out || !backward) return process();
  transformPoints(out, std::min(std::max(needed, 1), tables->points / 2));
}

void ZR_Fourier_Transform::processRange(int32_t offset, int32_t length) {
  if (backward) return;
  int32_t* out = outputSamples();
  if (!out) return;
  const int32_t* x = samples(input);
  // Never past the input's allocation.
  const int32_t available = x && offset >= 0 && offset <= input->count ? input->count - offset : 0;
  transformSamples(out, available ? x + offset : nullptr, std::min(std::max(length, 0), available));
}

// ---------------------------------------------------------------- parameters

namespace {
// A buffer the stage owns; it answers "%o -..." commands like one made by
// "ZR_Buffer".
ZR_Buffer* newOwnedBuffer() {
  ZR_Buffer* b = new ZR_Buffer;
  b->descriptor = ZR_Buffer::paramTable;
  return b;
}
}  // namespace

ZR_value ZR_Fourier_Transform::m_i(ZR_Fourier_Transform* self, ZR_value v) {
  if (v.given()) {
    ZR_Buffer* buffer = ZR_liveAs<ZR_Buffer>(v);
    if (!v.data || buffer) self->input = buffer;
  }
  return ZR_value::ofObject(self->input);
}

ZR_value ZR_Fourier_Transform::m_w(ZR_Fourier_Transform* self, ZR_value) {
  return ZR_value::ofObject(self->output);
}

ZR_value ZR_Fourier_Transform::m_d(ZR_Fourier_Transform* self, ZR_value v) {
  if (v.type == ZR_TYPE_TEXT && v.asText()) {
    if (std::strcmp(v.asText(), "forward") == 0) self->backward = 0;
    else if (std::strcmp(v.asText(), "backward") == 0) self->backward = 1;
  }
  return ZR_value::ofText(self->backward ? "backward" : "forward");
}

ZR_value ZR_Fourier_Transform::m_win(ZR_Fourier_Transform* self, ZR_value v) {
  if (v.type == ZR_TYPE_TEXT && v.asText()) {
    if (std::strcmp(v.asText(), "none") == 0) self->window = 0;
    else if (std::strcmp(v.asText(), "sin") == 0) self->window = 1;
  }
  return ZR_value::ofText(self->window ? "sin" : "none");
}

ZR_value ZR_Fourier_Transform::m_s(ZR_Fourier_Transform* self, ZR_value v) {
  if (v.given()) {
    // A size the tables do not cover keeps the old one.
    const ZR_Fourier_Tables* t = ZR_Fourier_Kernel::setup(v.asInt());
    if (t) {
      self->size = t->size;
      ZR_value points = ZR_value::ofInt(2 * t->points);
      ZR_value ring = ZR_value::ofInt(t->points);
      if (!self->output) self->output = newOwnedBuffer();
      ZR_Buffer::m_l(self->output, points);
      if (!self->history) self->history = newOwnedBuffer();
      ZR_Buffer::m_l(self->history, ring);
      self->tables = t;
    }
  }
  return ZR_value::ofInt(self->size);
}

const ZR_param ZR_Fourier_Transform::paramTable[] = {
    // a new transform, no size set yet
    {"", ZR_ctor_of<ZR_Fourier_Transform>},
    // the input: time samples (forward) or a spectrum (backward)
    {"i", ZR_handler_of<ZR_Fourier_Transform, &ZR_Fourier_Transform::m_i>},
    // query: the output buffer of N points
    {"w", ZR_handler_of<ZR_Fourier_Transform, &ZR_Fourier_Transform::m_w>},
    // direction, "forward" or "backward"
    {"d", ZR_handler_of<ZR_Fourier_Transform, &ZR_Fourier_Transform::m_d>},
    // window of the forward input, "none" or "sin"
    {"win", ZR_handler_of<ZR_Fourier_Transform, &ZR_Fourier_Transform::m_win>},
    // size exponent s: N = 2^(s+1) points; sizes the buffers
    {"s", ZR_handler_of<ZR_Fourier_Transform, &ZR_Fourier_Transform::m_s>},
    // destroys the stage and its buffers
    {"delete", ZR_handler_of<ZR_Object, &ZR_Object::m_delete>},
    // then the stage parameters
    {nullptr, ZR_Effect::paramTable},
};
