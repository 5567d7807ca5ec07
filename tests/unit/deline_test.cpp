/*
 * Checks a delay-line stage, driven through the spcpp command interpreter, against integer
 * reference arithmetic, hand-traced values and a plain sample-by-sample Model. Each test builds a
 * pipe with an input buffer and a delay line, makes output buffers, ends the pipe, then adds
 * groups and taps, fills the input and calls process. Most parameter changes reach the stage on
 * the next block, while compiled delay and amplitude words change at once. The Model keeps the
 * same 65536-word memory and backward-moving write position as the stage, so outputs, write
 * position and memory can be compared word for word.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "graph/ZR_deline.h"

namespace {

// ---------------------------------------------------------------- reference arithmetic
//
// Written from the definitions with plain integer division, independent of
// the shifts the stage uses.

int32_t wrap(int64_t v) {
  // Keeps the low 32 bits and reads them as two's complement by explicit arithmetic rather than a
  // narrowing cast of an out-of-range value; for example 2^31 becomes 2^31 - 2^32 = INT32_MIN, and
  // 2^32 + 5 becomes 5.
  uint64_t u = static_cast<uint64_t>(v) & 0xffffffffu;
  return u >= 0x80000000u ? static_cast<int32_t>(static_cast<int64_t>(u) - 0x100000000LL) : static_cast<int32_t>(u);
}

// floor(a * b / 2^k), reduced to 32 bits.
int32_t floorMul(int32_t a, int32_t b, int k) {
  // The 64-bit product cannot overflow, since both factors are at most 2^31 in size. C++ division
  // truncates toward zero, so a negative inexact quotient is lowered by one to floor it: a = -1, b
  // = 1, k = 1 gives p = -1, q = 0, remainder -1, so q becomes -1.
  int64_t p = static_cast<int64_t>(a) * b;
  int64_t d = int64_t{1} << k;
  int64_t q = p / d;
  if (p % d != 0 && p < 0) --q;
  return wrap(q);
}

// Works in 64 bits and wraps once at the end, so "add" of INT32_MIN and -1 gives INT32_MAX and
// "stn" of INT32_MIN gives INT32_MIN. "set" ignores the old output, and any mode not named here is
// treated as "sbn".
int32_t combine(const std::string& mode, int32_t o, int32_t r) {
  int64_t O = o, R = r;
  if (mode == "set") return r;
  if (mode == "add") return wrap(O + R);
  if (mode == "sub") return wrap(O - R);
  if (mode == "stn") return wrap(-R);
  if (mode == "adn") return wrap(-(O + R));
  return wrap(R - O);  // "sbn"
}

// Raw fixed-point values as the handlers derive them from a float.
int32_t rawGain(double v) { return static_cast<int32_t>(std::trunc(static_cast<double>(static_cast<float>(v)) * 8388607.0)); }
// Same as rawGain with scale 2^31 - 1: 0.5 gives 1073741823, and 0.1 as a float, about
// 0.1000000015, gives 214748367.
int32_t rawAmplitude(double v) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(static_cast<float>(v)) * 2147483647.0));
}

// A plain delay line: memory, write position, groups of taps.
struct ModelTap {
  int delay;
  int32_t amplitude;
};
// Gain and feedback are fixed point with 2^23 as one; taps are summed before either is applied.
struct ModelGroup {
  std::vector<ModelTap> taps;
  int32_t gain;
  int32_t feedback;
  int output;  // index into the outputs, or -1
};
// The memory is circular, and pos moves backward by one word per sample, so a word written k
// samples ago sits at pos + k.
struct Model {
  std::vector<int32_t> memory = std::vector<int32_t>(65536, 0);
  int pos = 0;
  std::vector<ModelGroup> groups;
  std::string mode = "set";

  // For each input sample every group reads its taps before the sample is written, so delay d
  // returns the input from d + 1 samples back. The floored tap products are summed in 64 bits and
  // wrapped, then scaled by gain into the output and by feedback into the memory. Feedback from
  // all groups is added to the one input word.
  void run(const std::vector<int32_t>& in, std::vector<std::vector<int32_t>>& outputs) {
    for (size_t j = 0; j < in.size(); ++j) {
      int64_t acc = in[j];
      for (const ModelGroup& g : groups) {
        int64_t sum = 0;
        // With pos = 0 and delay 0 this reads memory[1], written on the previous sample when pos
        // was 1.
        for (const ModelTap& t : g.taps) sum += floorMul(memory[(pos + t.delay + 1) % 65536], t.amplitude, 31);
        int32_t s = wrap(sum);
        int32_t y = floorMul(s, g.gain, 23);
        if (g.output >= 0) outputs[g.output][j] = combine(mode, outputs[g.output][j], y);
        acc += floorMul(s, g.feedback, 23);
      }
      memory[pos] = wrap(acc);
      // Adding 65535 steps back by one without a negative remainder: pos 0 goes to 65535.
      pos = (pos + 65535) % 65536;
    }
  }
};

// ---------------------------------------------------------------- fixture

class Deline : public ::testing::Test {
 protected:
  // Handles filled in by the creation commands in build and cleared only by deleteAll.
  ZR_Soundpipe* pipe = nullptr;
  ZR_Buffer* in = nullptr;
  ZR_Effect_Deline* line = nullptr;
  // A list, because spcpp gets a pointer into each string, and list nodes stay at the same address
  // when later strings are appended.
  std::list<std::string> lines;  // objects keep the line that created them

  // Deletes every object, then checks that no pipe is left current.
  void TearDown() override {
    ZR_Object::deleteAll();
    EXPECT_EQ(ZR_currentpipe, nullptr);
  }

  // Stores the command first and passes a writable pointer to its characters, so the string
  // outlives the call.
  template <class... A>
  ZR_error run(const char* command, A... args) {
    lines.emplace_back(command);
    return spcpp(&lines.back()[0], args...);
  }

  // A pipe of n samples per block with an input buffer and a delay line on it.
  void build(int n, bool withInput = true) {
    // Buffers and the delay line are made between this begin and endPipe; callers must call
    // endPipe before adding groups.
    int32_t began = -1;
    ASSERT_EQ(run("ZR_Soundpipe -bl %i -b", &pipe, n, &began), ZR_OK);
    in = makeBuffer();
    // Without an input the line is created but never processed;
    // WithoutInputTheLineIsNeverProcessed relies on this.
    if (withInput) ASSERT_EQ(run("ZR_Effect_Deline -i %o", &line, in), ZR_OK);
    else ASSERT_EQ(run("ZR_Effect_Deline", &line), ZR_OK);
    ASSERT_NE(line, nullptr);
  }
  void endPipe() {
    int32_t ended = -1;
    ASSERT_EQ(run("%o -e", pipe, &ended), ZR_OK);
    EXPECT_EQ(ended, 1);
  }
  ZR_Buffer* makeBuffer() {
    ZR_Buffer* b = nullptr;
    EXPECT_EQ(run("ZR_Buffer", &b), ZR_OK);
    return b;
  }
  ZR_Buffer* makeFixedBuffer(int length) {
    ZR_Buffer* b = nullptr;
    EXPECT_EQ(run("ZR_Buffer -l %i", &b, length), ZR_OK);
    return b;
  }
  // "-g" makes a group, writes its handle and makes it current; "-go" then sets that group's
  // output, and nullptr leaves it without one.
  ZR_word addGroup(ZR_Buffer* out) {
    ZR_word g = 0;
    EXPECT_EQ(run("%o -g -go %o", line, &g, out), ZR_OK);
    EXPECT_NE(g, 0);
    return g;
  }
  // An integer delay is taken as samples and a float as seconds; the tap becomes the current
  // group's current tap.
  ZR_word addTap(int delay, double amplitude) {
    ZR_word t = 0;
    EXPECT_EQ(run("%o -d -dt %i -da %f", line, &t, delay, amplitude), ZR_OK);
    EXPECT_NE(t, 0);
    return t;
  }
  // Each query starts from 12345, so a handler that writes nothing shows up as a mismatch rather
  // than as a plausible value.
  int32_t queryInt(const char* command) {
    int32_t r = 12345;
    EXPECT_EQ(run(command, line, &r), ZR_OK);
    return r;
  }
  // The delay query writes float bits through an integer slot; memcpy reads them back as a float.
  float queryFloat(const char* command) {
    int32_t bits = 12345;
    EXPECT_EQ(run(command, line, &bits), ZR_OK);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  ZR_word queryObject(const char* command) {
    ZR_word r = 12345;
    EXPECT_EQ(run(command, line, &r), ZR_OK);
    return r;
  }
  // Requires a vector of exactly the block length, then copies it into the input buffer.
  void feed(const std::vector<int32_t>& x) {
    ASSERT_EQ(static_cast<int>(x.size()), in->blockLength());
    std::copy(x.begin(), x.end(), in->data);
  }
  static std::vector<int32_t> contents(const ZR_Buffer* b) { return std::vector<int32_t>(b->data, b->data + b->blockLength()); }
};

// ---------------------------------------------------------------- golden cases

TEST_F(Deline, OneSampleDelayRoundsTowardMinusInfinityAtBothSteps) {
  // Tap delay 0 is a one-sample delay, amplitude one is 2^31 - 1 and the default gain is 2^23 - 1,
  // so every sample is floored twice.
  build(8);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  addTap(0, 1.0);
  // A new group starts with gain 2^23 - 1 and feedback 0.
  EXPECT_EQ(queryInt("%o -ga"), 8388607);
  EXPECT_EQ(queryInt("%o -gf"), 0);

  const std::vector<int32_t> x = {1 << 30, -(1 << 30), 12345, -1, 1, INT32_MAX, INT32_MIN, -12345};
  feed(x);
  pipe->process();
  std::vector<int32_t> y = contents(out);
  // Sample j is input j - 1 times (2^31-1)/2^31, then (2^23-1)/2^23, each floored.
  const std::vector<int32_t> golden = {0, 1073741695, -1073741696, 12343, -1, 0, 2147483390, -2147483392};
  EXPECT_EQ(y, golden);
  for (size_t j = 1; j < x.size(); ++j)
    EXPECT_EQ(y[j], floorMul(floorMul(x[j - 1], INT32_MAX, 31), 8388607, 23)) << j;

  // The last input of the block comes out first in the next one.
  feed(std::vector<int32_t>(8, 0));
  pipe->process();
  EXPECT_EQ(out->data[0], -12345);
  for (int j = 1; j < 8; ++j) EXPECT_EQ(out->data[j], 0);
}

// Each parameter is checked through the raw field of the current group or tap and, for gain and
// feedback, through its query.
TEST_F(Deline, FixedPointParametersScaleAndTruncateTowardZero) {
  build(4);
  endPipe();
  addGroup(nullptr);
  addTap(0, 0.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* param;  // "ga", "gf" or "da"
    double value;
    int32_t raw;
  } cases[] = {
      {"ga", 0.5, 4194303},     {"ga", -1.0, -8388607},          {"ga", -0.3, -2516582},
      {"ga", 1e30, INT32_MAX},  {"ga", -1e30, INT32_MIN},        {"gf", 0.5, 4194303},
      {"gf", 0.5000001192092896, 4194304},                       {"gf", -0.25, -2097151},
      {"gf", nan, 0},           {"da", 0.5, 1073741823},         {"da", -1.0, -2147483647},
      {"da", 0.1, 214748367},   {"da", 2.0, INT32_MAX},          {"da", -0.3, -644245119},
  };
  for (const Case& c : cases) {
    const std::string param = c.param;
    ASSERT_EQ(run(("%o -" + param + " %f").c_str(), line, c.value), ZR_OK);
    ZR_Effect_Deline_Group* g = line->currentGroup;
    int32_t raw = param == "ga" ? g->gain : param == "gf" ? g->feedback : g->currentTap->amplitude;
    EXPECT_EQ(raw, c.raw) << param << " " << c.value;
    // Outside [-1, 1] the expected raw value is the clamped one from the table, which the
    // reference helpers do not produce, so only the table is checked there.
    if (std::isfinite(c.value) && std::fabs(c.value) <= 1.0) {
      EXPECT_EQ(raw, param == "da" ? rawAmplitude(c.value) : rawGain(c.value)) << param << " " << c.value;
    }
    // Amplitude is not queried here, since its query sets the amplitude to zero.
    if (param != "da") {
      EXPECT_EQ(queryInt(("%o -" + param).c_str()), c.raw);
    }
  }
  // Integers are numbers, converted and scaled like floats.
  struct IntCase {
    const char* param;
    int value;
    int32_t raw;
  } ints[] = {{"ga", 1, 8388607}, {"ga", 2, 16777214}, {"gf", -1, -8388607}, {"da", 1, INT32_MAX}, {"da", -1, -INT32_MAX}};
  for (const IntCase& c : ints) {
    const std::string param = c.param;
    ASSERT_EQ(run(("%o -" + param + " %i").c_str(), line, c.value), ZR_OK);
    ZR_Effect_Deline_Group* g = line->currentGroup;
    EXPECT_EQ(param == "ga" ? g->gain : param == "gf" ? g->feedback : g->currentTap->amplitude, c.raw) << param;
  }
}

// ---------------------------------------------------------------- delays

TEST_F(Deline, DelayWordsFromSecondsOrSamplesAreTruncatedAndClamped) {
  // Only one tap exists at a time, so its delay word is always program[0].
  build(4);
  endPipe();
  addGroup(nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    bool seconds;
    double value;
    int clock;
    int32_t word;
  } cases[] = {
      {true, 0.5, 44100, 22050},    {false, 22050, 44100, 22050}, {false, 22050, 8000, 22050},
      {true, 0.5, 8000, 4000},      {true, 0.00999, 44100, 440},  {false, 0, 44100, 0},
      {false, -5, 44100, 0},        {false, 100000, 44100, 65534}, {false, 65534, 0, 65534},
      {false, 65535, 0, 65534},     {true, -0.25, 44100, 0},      {true, nan, 44100, 0},
      {true, 1e9, 44100, 65534},    {true, 1.5, 0, 0},            {true, 1.48, 44100, 65268},
  };
  for (const Case& c : cases) {
    // "-gc" removes the previous case's tap before the clock for this case is set.
    ASSERT_EQ(run("%o -gc -clock %i", line, c.clock), ZR_OK);
    ZR_word tap = 0;
    if (c.seconds) ASSERT_EQ(run("%o -d -dt %f", line, &tap, c.value), ZR_OK);
    else ASSERT_EQ(run("%o -d -dt %i", line, &tap, static_cast<int>(c.value)), ZR_OK);
    auto* t = reinterpret_cast<ZR_Effect_Deline_Group_Delay*>(tap);
    // inSamples records whether the delay came as an integer, which decides whether the clock
    // scales it.
    EXPECT_EQ(t->inSamples, c.seconds ? 0 : 1);
    // The query gives the delay as it was set, not the compiled word.
    float given = queryFloat("%o -dt");
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(given));
    } else {
      EXPECT_EQ(given, static_cast<float>(c.seconds ? c.value : static_cast<int>(c.value)));
    }
    // Compiling happens in process; before that the tap has no slot in the program.
    pipe->process();
    ASSERT_EQ(t->delaySlot, &line->program[0]);
    EXPECT_EQ(line->program[0], c.word) << c.value << " at " << c.clock;
    // Seconds are multiplied by the clock after narrowing to float, then clamped to [0, 65534] and
    // truncated: 0.00999 at 44100 is 440.559, giving 440, and 1.48 at 44100 is 65268.0008, giving
    // 65268. Sample counts ignore the clock, and 65535 clamps to 65534.
    double expected = c.seconds ? static_cast<double>(c.clock) * static_cast<float>(c.value) : static_cast<int>(c.value);
    if (!std::isnan(expected)) {
      EXPECT_EQ(line->program[0], std::trunc(std::min(65534.0, std::max(0.0, expected))));
    }
  }
}

// The impulse appears at delay + 1: 0.5 s at 44100 is 22050 samples, so sample 22051, and delay 0
// gives sample 1.
TEST_F(Deline, ImpulseComesOutDelayPlusOneSamplesLater) {
  struct Case {
    bool seconds;
    double value;
    int clock;
    int at;
  } cases[] = {{true, 0.5, 44100, 22051}, {false, 22050, 8000, 22051}, {false, 65534, 44100, 65535}, {false, 0, 0, 1}};
  for (const Case& c : cases) {
    ZR_Object::deleteAll();
    build(512);
    ZR_Buffer* out = makeBuffer();
    endPipe();
    addGroup(out);
    ASSERT_EQ(run("%o -clock %i", line, c.clock), ZR_OK);
    ZR_word tap = 0;
    if (c.seconds) ASSERT_EQ(run("%o -d -dt %f -da %f", line, &tap, c.value, 1.0), ZR_OK);
    else ASSERT_EQ(run("%o -d -dt %i -da %f", line, &tap, static_cast<int>(c.value), 1.0), ZR_OK);
    std::vector<int32_t> heard;
    // Runs whole blocks until the block holding sample at has passed, and checks every other
    // sample stays zero.
    for (int block = 0; block * 512 <= c.at + 512; ++block) {
      std::vector<int32_t> x(512, 0);
      // 2^30 through amplitude and gain one comes out as 1073741695, as in the one-sample case.
      if (block == 0) x[0] = 1 << 30;
      feed(x);
      pipe->process();
      std::vector<int32_t> y = contents(out);
      heard.insert(heard.end(), y.begin(), y.end());
    }
    for (size_t j = 0; j < heard.size(); ++j)
      ASSERT_EQ(heard[j], static_cast<int>(j) == c.at ? 1073741695 : 0) << "sample " << j << ", delay " << c.value;
  }
}

// One tap is in seconds and one in samples, each in its own group and output, so only the first
// moves when the clock changes.
TEST_F(Deline, ClockChangeRecompilesSecondsDelaysBeforeTheNextBlock) {
  build(16);
  ZR_Buffer* a = makeBuffer();
  ZR_Buffer* b = makeBuffer();
  endPipe();
  ASSERT_EQ(run("%o -clock %i", line, 4000), ZR_OK);
  addGroup(a);
  ZR_word tap = 0;
  // 0.001 s at 4000 Hz is 4 samples, so output at sample 5; at 8000 Hz it is 8 samples, sample 9.
  ASSERT_EQ(run("%o -d -dt %f -da %f", line, &tap, 0.001, 1.0), ZR_OK);  // 4 samples at 4000 Hz
  addGroup(b);
  addTap(6, 1.0);  // samples: independent of the clock

  auto impulseBlock = [&] {
    std::vector<int32_t> x(16, 0);
    x[0] = 1 << 30;
    feed(x);
    pipe->process();
  };
  auto only = [](int at) {
    std::vector<int32_t> v(16, 0);
    v[at] = 1073741695;
    return v;
  };
  impulseBlock();
  EXPECT_EQ(contents(a), only(5));
  EXPECT_EQ(contents(b), only(7));

  ASSERT_EQ(run("%o -clock %i", line, 8000), ZR_OK);
  // Setting the clock clears ready, so the next process compiles again before running.
  EXPECT_EQ(line->ready, 0);
  impulseBlock();
  EXPECT_EQ(contents(a), only(9));
  EXPECT_EQ(contents(b), only(7));
  EXPECT_EQ(line->program[0], 8);
}

// Once compiled, a tap keeps pointers to its delay and amplitude words, so later settings rewrite
// the program without waiting for process.
TEST_F(Deline, DelayAndAmplitudeSettingsReachTheCompiledProgramAtOnce) {
  build(4);
  endPipe();
  ASSERT_EQ(run("%o -clock %i", line, 4000), ZR_OK);
  addGroup(nullptr);
  ZR_word tap = addTap(3, 0.5);
  auto* t = reinterpret_cast<ZR_Effect_Deline_Group_Delay*>(tap);
  EXPECT_EQ(t->delaySlot, nullptr);  // not compiled yet
  pipe->process();
  ASSERT_EQ(t->delaySlot, &line->program[0]);
  ASSERT_EQ(t->amplitudeSlot, &line->program[1]);
  EXPECT_EQ(line->program[0], 3);
  // 0.5 x (2^31 - 1) truncates to 1073741823.
  EXPECT_EQ(line->program[1], 1073741823);
  struct Step {
    const char* command;
    double value;
    bool isInt;
    ZR_word delayWord, amplitudeWord;
  } steps[] = {
      {"%o -dt %i", 9, true, 9, 1073741823},        {"%o -dt %f", 0.002, false, 8, 1073741823},
      {"%o -dt %i", 70000, true, 65534, 1073741823}, {"%o -da %f", -0.3, false, 65534, -644245119},
      {"%o -da", 0, false, 65534, 0},
  };
  for (const Step& s : steps) {
    if (std::string(s.command) == "%o -da") EXPECT_EQ(queryInt(s.command), 0);
    else if (s.isInt) ASSERT_EQ(run(s.command, line, static_cast<int>(s.value)), ZR_OK);
    else ASSERT_EQ(run(s.command, line, s.value), ZR_OK);
    EXPECT_EQ(line->program[0], s.delayWord) << s.command << " " << s.value;
    EXPECT_EQ(line->program[1], s.amplitudeWord) << s.command << " " << s.value;
  }
}

// ---------------------------------------------------------------- feedback, modes, taps

TEST_F(Deline, FeedbackReturnsTheImpulseEveryDelayPlusOneSamplesHalved) {
  build(64);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  ASSERT_EQ(run("%o -gf %f", line, 0.5000001192092896), ZR_OK);
  ASSERT_EQ(queryInt("%o -gf"), 4194304);  // exactly one half
  addTap(3, 1.0);
  std::vector<int32_t> x(64, 0);
  x[0] = 1 << 24;
  feed(x);
  pipe->process();
  // Each return is the tap sum (memory x (2^31-1)/2^31, floored) times the
  // gain; the memory then receives half of that sum, floored.
  const int32_t golden[15] = {16777213, 8388605, 4194301, 2097149, 1048573, 524285, 262141, 131069,
                              65533,    32765,   16381,   8189,    4093,    2045,    1021};
  std::vector<int32_t> expected(64, 0);
  // Returns land at samples 4, 8, ..., 60, and the block of 64 holds fifteen of them.
  for (int k = 0; k < 15; ++k) expected[4 * (k + 1)] = golden[k];
  EXPECT_EQ(contents(out), expected);
  // The same from the definition.
  int32_t m = 1 << 24;
  for (int k = 0; k < 15; ++k) {
    int32_t sum = floorMul(m, INT32_MAX, 31);
    EXPECT_EQ(golden[k], floorMul(sum, 8388607, 23));
    m = floorMul(sum, 4194304, 23);
  }
}

// The output is prefilled with o, so each mode's combination of old output and group result is
// visible per sample.
TEST_F(Deline, EveryModeCombinesEachGroupResultIntoItsOutput) {
  const std::vector<int32_t> x = {1 << 30, -(1 << 30), 12345, -1, 1, INT32_MAX, INT32_MIN, -12345};
  const std::vector<int32_t> o = {7, INT32_MAX, -5, 1000, INT32_MIN, -7, 300, -300};
  // y is the one-tap, delay-0 result for x, from the one-sample golden case.
  const std::vector<int32_t> y = {0, 1073741695, -1073741696, 12343, -1, 0, 2147483390, -2147483392};
  struct Case {
    const char* mode;
    std::vector<int32_t> golden;  // empty: checked against the definition only
  } cases[] = {
      {"set", y},
      {"add", {7, -1073741954, -1073741701, 13343, 2147483647, -7, -2147483606, 2147483604}},
      {"sub", {}},
      {"stn", {0, -1073741695, 1073741696, -12343, 1, 0, -2147483390, 2147483392}},
      {"adn", {}},
      {"sbn", {}},
  };
  for (const Case& c : cases) {
    ZR_Object::deleteAll();
    build(8);
    ZR_Buffer* out = makeBuffer();
    endPipe();
    // The mode belongs to the line and is set before the group is made.
    ASSERT_EQ(run("%o -mode %s", line, c.mode), ZR_OK);
    addGroup(out);
    addTap(0, 1.0);
    std::copy(o.begin(), o.end(), out->data);
    feed(x);
    pipe->process();
    std::vector<int32_t> got = contents(out);
    for (size_t j = 0; j < o.size(); ++j) EXPECT_EQ(got[j], combine(c.mode, o[j], y[j])) << c.mode << " " << j;
    if (!c.golden.empty()) {
      EXPECT_EQ(got, c.golden) << c.mode;
    }
  }
}

TEST_F(Deline, ClearingTapsLeavesAnEmptySumWithGainAndFeedback) {
  build(8);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  ASSERT_EQ(run("%o -gf %f", line, 0.5), ZR_OK);
  addTap(0, 1.0);
  addTap(1, 0.5);
  addTap(2, 0.25);
  // A group takes 4 words and each tap 2, so three taps give 4 + 3 x 2 = 10.
  EXPECT_EQ(line->programLength, 10);
  const std::vector<int32_t> x = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
  feed(x);
  pipe->process();
  EXPECT_NE(contents(out), std::vector<int32_t>(8, 0));

  // "gc" gives the empty value, so it takes no argument from the line.
  int32_t gain = 0;
  ASSERT_EQ(run("%o -gc -ga", line, &gain), ZR_OK);
  EXPECT_EQ(gain, 8388607);
  EXPECT_EQ(line->programLength, 4);
  EXPECT_EQ(line->currentGroup->taps.count, 0);
  EXPECT_EQ(line->currentGroup->currentTap, nullptr);

  std::fill(out->data, out->data + 8, 777);
  feed(x);
  pipe->process();
  // An empty sum times the gain is 0, and mode "set" writes that 0 over the 777s.
  EXPECT_EQ(contents(out), std::vector<int32_t>(8, 0));
  EXPECT_EQ(line->compiledLength, 4);
  // Without taps the group's words are -1, gain, an output word and feedback 4194303 at
  // program[3].
  EXPECT_EQ(line->program[0], -1);
  EXPECT_EQ(line->program[1], 8388607);
  EXPECT_EQ(line->program[3], 4194303);
  // The memory holds the input alone: the feedback of an empty sum is 0.
  for (int j = 0; j < 8; ++j) EXPECT_EQ(line->memory[65536 - 8 - j], x[j]) << j;
  // The first block wrote positions 0 down to 65529, so the second wrote 65528 down to 65521 and
  // left writePos at 65536 - 16.
  EXPECT_EQ(line->writePos, 65536 - 16);
}

// The "-da" query writes 0 and also sets the current tap's amplitude to 0, so the next block
// outputs nothing though the memory still holds the input.
TEST_F(Deline, AmplitudeQueryWithoutValueSilencesTheTap) {
  build(4);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  addTap(0, 1.0);
  feed({1 << 20, 1 << 20, 1 << 20, 1 << 20});
  pipe->process();
  EXPECT_EQ(out->data[1], floorMul(floorMul(1 << 20, INT32_MAX, 31), 8388607, 23));
  EXPECT_EQ(queryInt("%o -da"), 0);
  EXPECT_EQ(line->currentGroup->currentTap->amplitude, 0);
  feed({1 << 20, 1 << 20, 1 << 20, 1 << 20});
  pipe->process();
  EXPECT_EQ(contents(out), std::vector<int32_t>(4, 0));
}

// ---------------------------------------------------------------- input and lifecycle

TEST_F(Deline, WithoutInputTheLineIsNeverProcessed) {
  build(8, false);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  addTap(0, 1.0);
  // An object that is not a buffer is refused as input.
  EXPECT_EQ(run("%o -i %o", line, pipe), ZR_OK);
  EXPECT_EQ(queryObject("%o -i"), 0);
  std::fill(out->data, out->data + 8, 55);
  feed(std::vector<int32_t>(8, 1 << 20));
  // Unprocessed blocks leave the line uncompiled, the write position at 0 and the output as it
  // was.
  for (int block = 0; block < 2; ++block) {
    pipe->process();
    EXPECT_EQ(line->ready, 0);
    EXPECT_EQ(line->writePos, 0);
    EXPECT_EQ(line->compiledLength, 0);
    EXPECT_EQ(contents(out), std::vector<int32_t>(8, 55));
  }
  ASSERT_EQ(run("%o -i %o", line, in), ZR_OK);
  EXPECT_EQ(queryObject("%o -i"), reinterpret_cast<ZR_word>(in));
  pipe->process();
  // Once a buffer input is set, one block of 8 moves writePos from 0 to 65528.
  EXPECT_EQ(line->writePos, 65536 - 8);
  EXPECT_EQ(out->data[1], floorMul(floorMul(1 << 20, INT32_MAX, 31), 8388607, 23));
}

// Delay 10 would bring the sample-0 impulse out at sample 11, sample 3 of the next block, so
// clearing the memory must silence it.
TEST_F(Deline, ResetClearsTheMemoryAndKeepsTheWritePosition) {
  build(8);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  addTap(10, 1.0);  // the impulse would come out at sample 3 of the next block
  feed({1 << 20, 0, 0, 0, 0, 0, 0, 0});
  pipe->process();
  EXPECT_EQ(line->memory[0], 1 << 20);
  pipe->clear();
  EXPECT_EQ(line->writePos, 65536 - 8);
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(line->memory[i], 0) << i;
  feed(std::vector<int32_t>(8, 0));
  pipe->process();
  EXPECT_EQ(contents(out), std::vector<int32_t>(8, 0));
}

// After "-on 0", the next block writes to the output's shadow and marks it fading with -1; the
// block after that is skipped.
TEST_F(Deline, SwitchingOffWritesTheShadowOfTheOutputThenResets) {
  build(4);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  addTap(0, 1.0);
  feed({1 << 20, 2 << 20, 3 << 20, 4 << 20});
  pipe->process();
  ASSERT_EQ(run("%o -on %i", line, 0), ZR_OK);
  std::fill(out->data, out->data + 4, 5);
  feed({1 << 20, 2 << 20, 3 << 20, 4 << 20});
  pipe->process();
  EXPECT_EQ(out->fade, -1);
  EXPECT_EQ(contents(out), std::vector<int32_t>(4, 5));  // no later reader: main untouched
  auto y = [](int32_t v) { return floorMul(floorMul(v, INT32_MAX, 31), 8388607, 23); };
  const std::vector<int32_t> shadow(out->shadow, out->shadow + 4);
  // The shadow starts with the last input of the previous block, delayed by one sample, then
  // samples 0 to 2 of this block.
  EXPECT_EQ(shadow, (std::vector<int32_t>{y(4 << 20), y(1 << 20), y(2 << 20), y(3 << 20)}));
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(line->memory[i], 0) << i;  // reset after going off
  const int32_t pos = line->writePos;
  pipe->process();  // off and was off: not processed
  EXPECT_EQ(line->writePos, pos);
}

// Deleting the line removes its stage from the pipe, and the pipe still processes afterwards
// without it.
TEST_F(Deline, DeleteLeavesThePipe) {
  build(4);
  endPipe();
  addGroup(nullptr);
  addTap(1, 0.5);
  addTap(2, 0.5);
  addGroup(nullptr);
  addTap(3, 0.5);
  ASSERT_EQ(pipe->stages.count, 1);
  const int live = ZR_Object::liveCount();
  ASSERT_EQ(run("%o -delete", line), ZR_OK);
  EXPECT_EQ(pipe->stages.count, 0);
  EXPECT_EQ(ZR_Object::liveCount(), live - 1);  // groups and taps are not objects of their own
  pipe->process();
}

// ---------------------------------------------------------------- addressing groups and taps

TEST_F(Deline, ParametersWithoutCurrentGroupOrTapAreIgnored) {
  // Before any group exists, queries write a zero of their type and setters change nothing.
  build(4);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  // Queries give a zero of their type, so each still takes its argument.
  struct Query {
    const char* command;
  } queries[] = {{"%o -go"}, {"%o -ga"}, {"%o -gf"}, {"%o -d"}, {"%o -da"}, {"%o -dt"}};
  for (const Query& q : queries) {
    ZR_word r = 12345;
    ASSERT_EQ(run(q.command, line, &r), ZR_OK) << q.command;
    EXPECT_EQ(static_cast<int32_t>(r), 0) << q.command;
  }
  int32_t ga = 1, gf = 1;
  ASSERT_EQ(run("%o -ga -gf", line, &ga, &gf), ZR_OK);
  EXPECT_EQ(ga, 0);
  EXPECT_EQ(gf, 0);
  // A whole chain of setters with no current group leaves the line with no groups and an empty
  // program.
  ASSERT_EQ(run("%o -go %o -ga %f -gf %f -gc -dt %i -da %f", line, out, 0.5, 0.5, 7, 0.5), ZR_OK);
  EXPECT_EQ(line->groups.count, 0);
  EXPECT_EQ(line->programLength, 0);
  pipe->process();
  EXPECT_EQ(line->compiledLength, 0);

  // A group but no tap: the tap parameters are still ignored.
  addGroup(out);
  ASSERT_EQ(run("%o -dt %i -da %f", line, 7, 0.5), ZR_OK);
  // With a group but no tap, the delay query gives 0.0f and no tap is made.
  EXPECT_EQ(queryFloat("%o -dt"), 0.0f);
  EXPECT_EQ(line->currentGroup->taps.count, 0);
  // The empty group alone accounts for its 4 program words.
  EXPECT_EQ(line->programLength, 4);
}

// Only groups and taps created by this line are accepted; another line's handles, a buffer or a
// wrong-kind handle leave the current one unchanged, and 0 selects none.
TEST_F(Deline, SelectingGroupsAndTapsAcceptsOnlyTheLinesOwn) {
  build(4);
  ZR_Buffer* a = makeBuffer();
  ZR_Effect_Deline* other = nullptr;
  ASSERT_EQ(run("ZR_Effect_Deline -i %o", &other, in), ZR_OK);
  endPipe();
  ZR_word foreignGroup = 0, foreignTap = 0;
  ASSERT_EQ(run("%o -g -d", other, &foreignGroup, &foreignTap), ZR_OK);

  ZR_word g1 = addGroup(a);
  ZR_word t1 = addTap(1, 0.5);
  ZR_word t2 = addTap(2, 0.5);
  ZR_word g2 = addGroup(nullptr);
  struct Case {
    const char* command;
    ZR_word value;
    ZR_word group;  // current group afterwards
  } groups[] = {
      {"%o -g %o", g1, g1}, {"%o -g %o", foreignGroup, g1}, {"%o -g %o", reinterpret_cast<ZR_word>(a), g1},
      {"%o -g %o", t1, g1}, {"%o -g %o", g2, g2},           {"%o -g %o", 0, 0},
  };
  for (const Case& c : groups) {
    ASSERT_EQ(run(c.command, line, reinterpret_cast<void*>(c.value)), ZR_OK);
    EXPECT_EQ(reinterpret_cast<ZR_word>(line->currentGroup), c.group) << &c - groups;
  }
  EXPECT_EQ(line->groups.count, 2);
  ASSERT_EQ(run("%o -g %o -ga %f", line, reinterpret_cast<void*>(g1), 0.25), ZR_OK);
  // 0.25 x (2^23 - 1) truncates to 2097151, while the other group keeps its default.
  EXPECT_EQ(reinterpret_cast<ZR_Effect_Deline_Group*>(g1)->gain, 2097151);
  EXPECT_EQ(reinterpret_cast<ZR_Effect_Deline_Group*>(g2)->gain, 8388607);

  struct TapCase {
    ZR_word value;
    ZR_word tap;
  } taps[] = {{t1, t1}, {foreignTap, t1}, {g1, t1}, {t2, t2}, {0, 0}, {t1, t1}};
  for (const TapCase& c : taps) {
    ASSERT_EQ(run("%o -d %o", line, reinterpret_cast<void*>(c.value)), ZR_OK);
    EXPECT_EQ(reinterpret_cast<ZR_word>(line->currentGroup->currentTap), c.tap) << &c - taps;
  }
  EXPECT_EQ(line->currentGroup->taps.count, 2);
  // "-dt" applies only to the current tap t1, so t2 keeps delay 2.
  ASSERT_EQ(run("%o -dt %i", line, 40), ZR_OK);
  EXPECT_EQ(reinterpret_cast<ZR_Effect_Deline_Group_Delay*>(t1)->delay, 40.0f);
  EXPECT_EQ(reinterpret_cast<ZR_Effect_Deline_Group_Delay*>(t2)->delay, 2.0f);
  // A tap of another group of the same line is not the current group's.
  ASSERT_EQ(run("%o -g %o -d %o", line, reinterpret_cast<void*>(g2), reinterpret_cast<void*>(t1)), ZR_OK);
  EXPECT_EQ(reinterpret_cast<ZR_Effect_Deline_Group*>(g2)->currentTap, nullptr);
}

// Each action starts from a freshly prepared line. Every setter, the creation queries and the go,
// dt and da queries clear ready; only the gain and feedback queries keep it.
TEST_F(Deline, ChangesLeaveTheLineToBeCompiledAgain) {
  build(4);
  ZR_Buffer* out = makeBuffer();
  endPipe();
  addGroup(out);
  addTap(1, 0.5);
  struct Case {
    const char* what;
    std::function<void()> action;
    int ready;
  } cases[] = {
      {"go query", [&] { queryObject("%o -go"); }, 0},
      {"go set", [&] { run("%o -go %o", line, out); }, 0},
      {"ga set", [&] { run("%o -ga %f", line, 0.5); }, 0},
      {"gf set", [&] { run("%o -gf %f", line, 0.5); }, 0},
      {"dt query", [&] { queryFloat("%o -dt"); }, 0},
      {"dt set", [&] { run("%o -dt %i", line, 3); }, 0},
      {"da set", [&] { run("%o -da %f", line, 0.5); }, 0},
      {"da query", [&] { queryInt("%o -da"); }, 0},
      {"clock", [&] { run("%o -clock %i", line, 48000); }, 0},
      {"i", [&] { run("%o -i %o", line, in); }, 0},
      {"d new", [&] { queryObject("%o -d"); }, 0},
      {"g new", [&] { queryObject("%o -g"); }, 0},
      {"gc", [&] { run("%o -gc", line); }, 0},
      {"ga query", [&] { queryInt("%o -ga"); }, 1},
      {"gf query", [&] { queryInt("%o -gf"); }, 1},
  };
  for (const Case& c : cases) {
    line->prepare();
    ASSERT_EQ(line->ready, 1);
    c.action();
    EXPECT_EQ(line->ready, c.ready) << c.what;
  }
}

// ---------------------------------------------------------------- limits

TEST_F(Deline, FullProgramRefusesNewGroupsAndTaps) {
  build(4);
  ZR_Buffer* out = makeBuffer();
  ZR_Effect_Deline* wide = nullptr;
  ASSERT_EQ(run("ZR_Effect_Deline -i %o", &wide, in), ZR_OK);
  endPipe();

  // Groups: 4096 of 4 words fill the program.
  ZR_word first = 0;
  for (int i = 0; i < 4096; ++i) {
    ZR_word g = queryObject("%o -g");
    ASSERT_NE(g, 0) << i;
    if (i == 0) first = g;
  }
  EXPECT_EQ(line->programLength, 16384);
  // A refused group leaves no current group, so the following gain setting changes none of the
  // 4096.
  EXPECT_EQ(queryObject("%o -g"), 0);
  EXPECT_EQ(line->currentGroup, nullptr);  // what follows cannot alter another group
  EXPECT_EQ(line->groups.count, 4096);
  EXPECT_EQ(line->programLength, 16384);
  ASSERT_EQ(run("%o -ga %f", line, 0.5), ZR_OK);
  ZR_CHAIN_FOR(ZR_Effect_Deline_Group, g, line->groups) {
    ASSERT_EQ(g->gain, 8388607);
  }
  ASSERT_EQ(run("%o -g %o", line, reinterpret_cast<void*>(first)), ZR_OK);
  // Re-selecting a full line's group still leaves no room for its first tap.
  EXPECT_EQ(queryObject("%o -d"), 0);  // no room for a tap either
  EXPECT_EQ(line->programLength, 16384);
  pipe->process();
  EXPECT_EQ(line->compiledLength, 16384);

  // Taps: one group and 8190 taps fill it.
  ZR_Effect_Deline* keep = line;
  line = wide;
  addGroup(out);
  // 4 + 8190 x 2 = 16384 words.
  for (int i = 0; i < 8190; ++i) ASSERT_NE(queryObject("%o -d"), 0) << i;
  EXPECT_EQ(line->programLength, 16384);
  EXPECT_EQ(queryObject("%o -d"), 0);
  EXPECT_EQ(line->currentGroup->currentTap, nullptr);
  EXPECT_EQ(line->currentGroup->taps.count, 8190);
  EXPECT_EQ(queryObject("%o -g"), 0);
  // Selects the group again, since the refused "-g" just before left none current.
  ASSERT_EQ(run("%o -g %o", line, line->groups.first()->data), ZR_OK);
  ASSERT_EQ(run("%o -da %f", line, 1.0), ZR_OK);  // no current tap: ignored
  pipe->process();
  EXPECT_EQ(line->compiledLength, 16384);
  // The word after the last tap pair is the -1 that ends the taps.
  EXPECT_EQ(line->program[16380], -1);
  // Clearing the taps makes room again.
  ASSERT_EQ(run("%o -gc", line), ZR_OK);
  EXPECT_EQ(line->programLength, 4);
  EXPECT_NE(queryObject("%o -d"), 0);
  // After clearing, the group takes 4 words and the new tap 2 more.
  EXPECT_EQ(line->programLength, 6);
  (void)keep;
}

// One line runs for all cases, so the Model must keep its state across outputs of every length.
TEST_F(Deline, GroupOutputShorterThanTheBlockIsLeftAlone) {
  build(8);
  endPipe();
  addGroup(nullptr);
  addTap(0, 1.0);
  Model model;
  // Group output index 0, delay 0, amplitude 2^31 - 1, gain 2^23 - 1 and no feedback, matching the
  // stage's group.
  model.groups.push_back({{{0, INT32_MAX}}, 8388607, 0, 0});
  struct Case {
    int length;   // fixed length of the output, 0: no samples
    int written;  // samples written at its end
  } cases[] = {{4, 0}, {7, 0}, {8, 8}, {16, 8}, {0, 0}, {9, 8}};
  int block = 0;
  for (const Case& c : cases) {
    ZR_Buffer* out = makeFixedBuffer(c.length);
    ASSERT_EQ(run("%o -go %o", line, out), ZR_OK);
    std::fill(out->data, out->data + out->count, 99);
    std::vector<int32_t> x(8);
    // Each block's input differs ((block x 8 + j + 1) x 2^16), so a wrong block would show.
    for (int j = 0; j < 8; ++j) x[j] = (block * 8 + j + 1) << 16;
    ++block;
    feed(x);
    std::vector<std::vector<int32_t>> y(1, std::vector<int32_t>(8, 0));
    model.run(x, y);
    pipe->process();
    // With a single tap the output word is program[4]; it holds the end of the output's data when
    // the block is written, else 0.
    EXPECT_EQ(line->program[4], c.written ? reinterpret_cast<ZR_word>(out->data + c.length) : 0) << c.length;
    for (int i = 0; i < out->count; ++i) {
      int fromEnd = out->count - i;
      // Written samples fill the end of the buffer: length 16 takes the block in samples 8 to 15
      // and leaves 0 to 7 at 99.
      int32_t want = fromEnd <= c.written ? y[0][8 - fromEnd] : 99;
      EXPECT_EQ(out->data[i], want) << "length " << c.length << " sample " << i;
    }
  }
}

// ---------------------------------------------------------------- against the model

class DelineModel : public Deline {
 protected:
  // Random gains from -1.5 to 1.5 go beyond one, and outputs are refilled with random values each
  // block so every mode has an old output to combine with.
  void check(const std::string& mode, int n, int blocks, uint32_t seed) {
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto delay = [&](int hi) { return std::uniform_int_distribution<int>(0, hi)(rng); };

    build(n);
    ZR_Buffer* outputs[2] = {makeBuffer(), makeBuffer()};
    endPipe();
    ASSERT_EQ(run("%o -mode %s", line, mode.c_str()), ZR_OK);

    Model model;
    model.mode = mode;
    // Group 0: two taps into output 0.  Group 1: the longest delay, a short
    // one and delay 0 into output 1.  Group 2: no taps, also into output 0.
    // Group 3: one tap, feedback only.
    struct Plan {
      int output;
      std::vector<int> delays;
    } plans[] = {{0, {delay(300), delay(300)}}, {1, {65534, delay(2000), 0}}, {0, {}}, {-1, {delay(5000)}}};
    for (const Plan& p : plans) {
      double gain = uniform(-1.5, 1.5), feedback = uniform(-0.3, 0.3);
      ZR_word g = 0;
      // Each group is made with its output, gain and feedback in one command, and its model twin
      // uses the same raw conversions.
      ASSERT_EQ(run("%o -g -go %o -ga %f -gf %f", line, &g, p.output >= 0 ? outputs[p.output] : nullptr, gain,
                    feedback),
                ZR_OK);
      ModelGroup mg{{}, rawGain(gain), rawGain(feedback), p.output};
      for (int d : p.delays) {
        double amplitude = uniform(-1.0, 1.0);
        addTap(d, amplitude);
        mg.taps.push_back({d, rawAmplitude(amplitude)});
      }
      model.groups.push_back(mg);
    }

    std::uniform_int_distribution<int32_t> sample(INT32_MIN, INT32_MAX);
    std::vector<std::vector<int32_t>> expected(2, std::vector<int32_t>(static_cast<size_t>(n)));
    for (int b = 0; b < blocks; ++b) {
      std::vector<int32_t> x(static_cast<size_t>(n));
      // Every third block uses the full 32-bit range; the others are shifted down 4 bits.
      for (int32_t& v : x) v = sample(rng) >> (b % 3 == 0 ? 0 : 4);
      feed(x);
      for (int k = 0; k < 2; ++k) {
        for (int32_t& v : expected[k]) v = sample(rng);
        std::copy(expected[k].begin(), expected[k].end(), outputs[k]->data);
      }
      model.run(x, expected);
      pipe->process();
      for (int k = 0; k < 2; ++k) ASSERT_EQ(contents(outputs[k]), expected[k]) << mode << " block " << b << " output " << k;
      // The model and the stage must move the write position by the same amount each block.
      ASSERT_EQ(line->writePos, model.pos);
    }
    // After the last block the whole memory must match, including feedback from groups with no
    // output.
    ASSERT_TRUE(std::equal(model.memory.begin(), model.memory.end(), line->memory));
  }
};

// One group holding one tap, the gate's plain delay: its own loop, which
// runs sixteen samples at a time where it can (mode "set").
class DelineOneTap : public Deline {
 protected:
  // A single group and tap with gain 0.75 and amplitude -0.9; withOutput false leaves only
  // feedback into the memory.
  void check(const std::string& mode, int delay, double feedback, bool withOutput, int n, int blocks, uint32_t seed) {
    std::mt19937 rng(seed);
    build(n);
    ZR_Buffer* output = makeBuffer();
    endPipe();
    ASSERT_EQ(run("%o -mode %s", line, mode.c_str()), ZR_OK);
    const double gain = 0.75, amplitude = -0.9;
    ZR_word g = 0;
    ASSERT_EQ(run("%o -g -go %o -ga %f -gf %f", line, &g, withOutput ? output : nullptr, gain, feedback), ZR_OK);
    addTap(delay, amplitude);
    Model model;
    model.mode = mode;
    model.groups.push_back({{{delay, rawAmplitude(amplitude)}}, rawGain(gain), rawGain(feedback), withOutput ? 0 : -1});

    std::uniform_int_distribution<int32_t> sample(INT32_MIN, INT32_MAX);
    std::vector<std::vector<int32_t>> expected(1, std::vector<int32_t>(static_cast<size_t>(n)));
    for (int b = 0; b < blocks; ++b) {
      std::vector<int32_t> x(static_cast<size_t>(n));
      // Inputs are shifted by 0, 1 or 2 bits in turn, so blocks differ in range.
      for (int32_t& v : x) v = sample(rng) >> (b % 3);
      feed(x);
      for (int32_t& v : expected[0]) v = sample(rng);
      std::copy(expected[0].begin(), expected[0].end(), output->data);
      model.run(x, expected);
      pipe->process();
      ASSERT_EQ(contents(output), expected[0]) << mode << " delay " << delay << " block " << b;
      ASSERT_EQ(line->writePos, model.pos) << "delay " << delay << " block " << b;
    }
    ASSERT_TRUE(std::equal(model.memory.begin(), model.memory.end(), line->memory)) << "delay " << delay;
  }
};

// Delays whose reads meet the same sixteen samples' writes (1..14), the
// first that do not, the gate's, and the longest; with and without feedback
// and output; odd block lengths, so that vectors start anywhere.
TEST_F(DelineOneTap, MatchesThePlainModelForEveryDelay) {
  uint32_t seed = 40;
  for (int delay : {0, 1, 7, 14, 15, 16, 17, 512, 4099, 65534, 65535}) {
    // Variant 0 uses feedback 0.4 and blocks of 37; variant 1 has no feedback; variant 2 has no
    // output; the last two use blocks of 512.
    for (int variant = 0; variant < 3; ++variant) {
      ZR_Object::deleteAll();
      check("set", delay, variant == 1 ? 0.0 : 0.4, variant != 2, variant == 0 ? 37 : 512, 12, seed++);
    }
  }
  ZR_Object::deleteAll();
  // One run in "add" mode with block length 100.
  check("add", 512, 0.25, true, 100, 12, seed++);
}

// Long enough for the write position to go round the memory more than once:
// the vectors that would cross its end.
TEST_F(DelineOneTap, LongRunAcrossTheMemoryWrapMatchesThePlainModel) { check("set", 512, 0.1, true, 509, 300, 7); }

// Each mode gets fresh objects, 60 blocks of 37 and its own seed, starting at 11.
TEST_F(DelineModel, EveryModeMatchesThePlainModel) {
  const char* modes[] = {"set", "add", "sub", "stn", "adn", "sbn"};
  uint32_t seed = 11;
  for (const char* m : modes) {
    ZR_Object::deleteAll();
    check(m, 37, 60, seed++);
  }
}

// 1023 x 70 = 71610 samples, once round the memory.
TEST_F(DelineModel, LongRunAcrossTheMemoryWrapMatchesThePlainModel) { check("add", 1023, 70, 5); }
}  // namespace
