/*
 * Runs the noise gate's processing side. build sets up the graph, the widgets and the two host
 * parameters, then pushes their first values through changed. process cuts each host call into
 * chunks of at most BLOCK frames and converts the input to the graph's 32-bit fixed point. With
 * State off the input goes straight back out; with State on the graph runs and its crossfade is
 * read back as floats. Param maps a record word to and from the host's 0..1 range by its kind, and
 * its changed hook calls apply, which State and Level override. getState and loadState share one
 * byte layout in stateBlock.
 */
#include "ZR_application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Set to 1 by build while the build lock is held; the wrapper reads it right after to report its
// input count.
int ZR_numInputs = 0;

namespace {

// Multiplying a fixed-point sample by this brings it back to -1..1, e.g. 1073741824 * 2^-31 = 0.5.
const float kToFloat = 4.656612873077393e-10f;  // 2^-31
const ZR_Application::Labels kOnOff = {"On", "Off"};
const ZR_Application::Labels kYesNo = {"Yes", "No"};
const ZR_Application::Labels kNoUnit = {"", ""};

// Float sample to the graph's fixed point: clamped to -1..1 (NaN gives -1),
// scaled by 2^31 in single precision; +1.0 is brought into range.
int32_t toFixedSample(float x) {
  // The negated test also catches a not-a-number, because every comparison with one is false.
  if (x > 1.0f)
    x = 1.0f;
  else if (!(x >= -1.0f))
    x = -1.0f;
  // In single precision 1.0 gives exactly 2147483648, which no int32 can hold, hence the next
  // check; -1.0 gives -2147483648, which fits.
  float y = x * 2147483648.0f;
  if (y >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(y);
}

}  // namespace

// Each path converts a prefix and leaves i at the first sample it did not do, so the three paths
// run in turn over one array. For example, n = 37 on AVX-512: 32 there, 4 in the SSE2 loop, 1 in
// the scalar loop.
void ZR_Application::toFixed(const float* in, int32_t* out, int32_t n) {
  int32_t i = 0;
#if ZR_X86_WIDE
  if (ZR_wideAvx512Usable()) i = ZR_toFixedAvx512(in, out, n);
#endif
#if defined(__SSE2__)
  // Four at a time, the same steps as selections: the comparisons are
  // false for a not-a-number as above; truncation gives 0x80000000 for
  // 2^31, which the all-ones mask of y >= 2^31 turns into 0x7FFFFFFF.
  const __m128 one = _mm_set1_ps(1.0f), minusOne = _mm_set1_ps(-1.0f), scale = _mm_set1_ps(2147483648.0f);
  for (; i + 4 <= n; i += 4) {
    __m128 x = _mm_loadu_ps(in + i);
    const __m128 above = _mm_cmpgt_ps(x, one);
    // Lanes above 1 take 1; the others keep x.
    x = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, x));
    const __m128 inside = _mm_cmpge_ps(x, minusOne);
    // Lanes at least -1 keep x; the rest, including any not-a-number, take -1.
    x = _mm_or_ps(_mm_and_ps(inside, x), _mm_andnot_ps(inside, minusOne));
    const __m128 y = _mm_mul_ps(x, scale);
    const __m128i fixed = _mm_xor_si128(_mm_cvttps_epi32(y), _mm_castps_si128(_mm_cmpge_ps(y, scale)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), fixed);
  }
#endif
  // The scalar tail: whatever the vector loops left, or all of it without SSE2.
  for (; i < n; ++i) out[i] = toFixedSample(in[i]);
}

// ---------------------------------------------------------------- Param

ZR_Application::Param::Param()
    : ZR_value(0, ZR_TYPE_NONE), name(""), labels(kYesNo), widget(nullptr), min(0), max(0), kind(ZR_TYPE_NONE),
      low(0.0f), high(1.0f) {}

// Every change of a parameter record reaches apply with the same data pointer; the base apply does
// nothing.
void ZR_Application::Param::changed(void* data) { apply(data); }
void ZR_Application::Param::apply(void*) {}

void ZR_Application::Param::getName(char* text) { std::sprintf(text, "%s", name); }

// Kinds other than these three leave text unwritten.
void ZR_Application::Param::getDisplay(char* text) {
  switch (kind) {
    case KIND_INT: std::sprintf(text, "%i", intValue()); break;
    case KIND_FLOAT: std::sprintf(text, "%f", static_cast<double>(floatValue())); break;
    case KIND_SWITCH: std::sprintf(text, "%s", intValue() ? "On" : "Off"); break;
    default: break;
  }
}

void ZR_Application::Param::getLabel(char* text) { std::sprintf(text, "%s", labels.on); }

void ZR_Application::Param::fromHost(float x) {
  // Hosts may send anything: NaN changes nothing, the rest is held to 0..1.
  if (std::isnan(x)) return;
  x = std::min(std::max(x, 0.0f), 1.0f);
  switch (kind) {
    case KIND_INT:
      // The product runs from min up to just under max + 1, giving each of the max - min + 1
      // values an equal share of 0..1. For example, min 0, max 3, x = 0.5 gives 1.9999999995. The
      // 0.999999999 rather than 1 keeps x = 1 below max + 1.
      setInt(ZR_truncate((max - min + 0.999999999) * x + min));
      break;
    case KIND_FLOAT: setFloat(low + (high - low) * x); break;
    // A switch turns on only above the midpoint; exactly 0.5 is off.
    case KIND_SWITCH: setInt(x > 0.5f ? 1 : 0); break;
    default: break;
  }
}

float ZR_Application::Param::toHost() const {
  switch (kind) {
    // Each integer maps to the middle of its share, e.g. min 0, max 3, value 1 gives 1.5 / 4 =
    // 0.375. fromHost then turns this into 1.4999999996, inside the same step.
    case KIND_INT: return static_cast<float>((intValue() - min + 0.5) / (max - min + 1.0));
    // Level keeps the constructor's range 0..1, so its float passes through unchanged.
    case KIND_FLOAT: return (floatValue() - low) / (high - low);
    case KIND_SWITCH: return intValue() ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

void ZR_Application::StateParam::apply(void* data) {
  auto* app = static_cast<ZR_Application*>(data);
  app->showStateOnWidgets(intValue());
  app->graph.switchStages(intValue());
}

// The knob is updated even when the graph has no gate; the gate's level only when there is one.
void ZR_Application::LevelParam::apply(void* data) {
  auto* app = static_cast<ZR_Application*>(data);
  app->showLevelOnKnob(static_cast<double>(floatValue()));
  ZR_Noisegate_Graph& graph = app->graph;
  if (graph.gate) graph.gate->setLevel(static_cast<double>(floatValue()));
}

void ZR_Application::LearnValue::changed(void*) {
  if (!app) return;
  app->showLearnOnButton(asInt());
  app->graph.setLearning(asInt());
}

// ---------------------------------------------------------------- application

ZR_Application::ZR_Application() {
  // learn has no other way to reach the application, while the parameters get it as data in
  // changed.
  learn.app = this;
  std::memset(stateBlock, 0, sizeof stateBlock);
}

ZR_Application::~ZR_Application() {}

ZR_error ZR_Application::build() {
  // The lock spans the whole build, so this instance's ZR_numInputs and graph build do not
  // interleave with another instance's.
  ZR_GraphBuildLock lock;
  editorWidth = 180;
  editorHeight = 183;
  ZR_numInputs = 1;
  blockSize = BLOCK;

  // A writable array with static storage, so the tag outlives this call.
  static char tag[] = "zrFTi";
  graph.build(tag);
  // The widgets exist before the parameters are set, so the changed calls below show the first
  // values on them.
  buildWidgets();

  state.name = "State";
  state.labels = kOnOff;
  state.kind = KIND_SWITCH;
  state.type = KIND_SWITCH;
  state.setInt(1);
  level.name = "Level";
  level.labels = kNoUnit;
  level.kind = KIND_FLOAT;
  level.type = KIND_FLOAT;
  level.setFloat(0.0f);
  // Sends State on and Level 0 to the widgets and the graph, as a host change would.
  state.changed(this);
  level.changed(this);
  return ZR_OK;
}

ZR_error ZR_Application::teardown() {
  graph.teardown();
  teardownWidgets();
  return ZR_OK;
}

void ZR_Application::setClock(float rate) {
  clock = ZR_truncate(rate);
  graph.setClock(clock);
}

void ZR_Application::process(float** inputs, float** outputs, int32_t frames) {
  // A host's missing channel reads as silence or is not written; the graph
  // runs all the same, so its timeline stays with the host's.
  const float* in = inputs ? inputs[0] : nullptr;
  float* out0 = outputs ? outputs[0] : nullptr;
  float* out1 = outputs ? outputs[1] : nullptr;
  // Chunks of at most BLOCK frames, e.g. frames = 2 * BLOCK + 5 runs as BLOCK, BLOCK, 5.
  for (int32_t pos = 0; pos < frames; pos += BLOCK) {
    int n = static_cast<int>(std::min<int32_t>(frames - pos, BLOCK));
    processChunk(in ? in + pos : nullptr, out0 ? out0 + pos : nullptr, out1 ? out1 + pos : nullptr, n);
  }
  // Counts host calls, not chunks or frames: the counter wraps through 0..7 and publishes on 0.
  blockCounter = (blockCounter + 1) % 8;
  if (blockCounter == 0) publishMeterLevels();
}

void ZR_Application::publishMeterLevels() {
  // Nothing is published until the graph, its analysis output and the thresholds all exist.
  if (!graph.built() || !graph.gate->analysis || !graph.gate->analysis->output || !graph.thresholds) return;
  const ZR_Buffer* spectrum = graph.gate->analysis->output;
  ZR_MeterLevels levels;
  ZR_meterLevels(spectrum->data, spectrum->count / 2, graph.thresholds->data, graph.thresholds->count,
                 state.intValue() != 0, levels);
  meterLevels.publish(levels);
}

void ZR_Application::processChunk(const float* in, float* out0, float* out1, int n) {
  // Before the graph is built the outputs are left unwritten.
  if (!graph.built()) return;
  // The graph's own input buffer is filled in place, with zeros when the host gave no input.
  int32_t* x = graph.inputSamples();
  if (in)
    toFixed(in, x, n);
  else
    std::memset(x, 0, sizeof(int32_t) * static_cast<size_t>(n));
  // The chunk is written to one output and copied to the other.
  float* out = out0 ? out0 : out1;
  // copy is set only when both outputs exist; with only out1, that one is written and nothing is
  // copied.
  float* copy = out0 ? out1 : nullptr;

  // With State off the graph does not run: the input, already rounded to fixed point, is scaled
  // back by 2^-31.
  if (state.intValue() == 0) {
    if (out)
      for (int i = 0; i < n; ++i) out[i] = static_cast<float>(x[i] * kToFloat);
  } else {
    graph.runChunkForReadout(n);
    if (out) graph.readCrossfadeToFloat(n, out, kToFloat);
  }
  if (out && copy) std::memcpy(copy, out, sizeof(float) * static_cast<size_t>(n));
}

// Layout: count thresholds as 32-bit words, then State as an int32, then Level's raw float bits.
// With 513 thresholds that is 4 * 513 + 8 = 2060 bytes, exactly STATE_BYTES.
ZR_value ZR_Application::getState() {
  const int32_t* thresholds = graph.thresholds ? graph.thresholds->data : nullptr;
  int32_t count = thresholds ? graph.thresholds->blockLength() : 0;
  // The cap keeps the copy inside stateBlock.
  count = std::min<int32_t>(count, THRESHOLDS);
  unsigned char* p = stateBlock;
  if (count) std::memcpy(p, thresholds, 4 * static_cast<size_t>(count));
  p += 4 * count;
  int32_t on = state.intValue();
  uint32_t levelBits = static_cast<uint32_t>(level.word());
  std::memcpy(p, &on, 4);
  std::memcpy(p + 4, &levelBits, 4);
  // The length uses the actual count, which matches what loadState will demand for the same graph.
  return ZR_value(reinterpret_cast<ZR_word>(stateBlock), ZR_TYPE_NONE, 4 * count + 8);
}

// loadState's result is dropped: a refused state just leaves the current one in place.
void ZR_Application::setState(ZR_value value) { loadState(value.asPointer<const void>(), value.length); }

bool ZR_Application::loadState(const void* bytes, int32_t size) {
  if (!graph.thresholds || !graph.thresholds->data) return false;
  int32_t count = graph.thresholds->blockLength();
  // The size must match this graph's threshold count exactly, e.g. 2060 bytes for 513. Null or any
  // other size is refused before a byte is read.
  if (!bytes || size != 4 * count + 8) return false;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  int32_t on;
  uint32_t levelBits;
  std::memcpy(&on, p + 4 * count, 4);
  std::memcpy(&levelBits, p + 4 * count + 4, 4);
  // A state this plug-in could not have saved is refused whole, and the
  // current one kept: State is 0 or 1, Level within its knob's range, and a
  // threshold is a learnt magnitude, never negative.
  float levelValue;
  // Level's bits are read as a float only for the range check; a not-a-number fails both
  // comparisons below.
  std::memcpy(&levelValue, &levelBits, 4);
  if (on != 0 && on != 1) return false;
  if (!(levelValue >= level.low && levelValue <= level.high)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t threshold;
    std::memcpy(&threshold, p + 4 * i, 4);
    if (threshold < 0) return false;
  }
  // Nothing is written until every check has passed, so a refusal changes nothing.
  std::memcpy(graph.thresholds->data, p, 4 * static_cast<size_t>(count));
  state.setInt(on);
  level.setWord(static_cast<ZR_word>(static_cast<int32_t>(levelBits)));
  // Applies the loaded values to the widgets and the graph, as build does.
  state.changed(this);
  level.changed(this);
  return true;
}
