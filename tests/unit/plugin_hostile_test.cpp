// What a careless or hostile host may send: parameter values out of range,
// chunks this plug-in could not have saved, null pointers.  Nothing may
// crash, and the plug-in's state must stay one it could have reached.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ZR_main_vst.h"
#include "plugin_host.h"

namespace {

// Values a host may send that a clamp written as two comparisons would let through: any comparison
// with NaN is false, so NaN needs its own test.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Each test gets a fresh instance from the exported entry, started at 44100 Hz with 512-sample
// blocks, so its thresholds begin at zero.
class HostilePlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    AEffect* effect = VSTPluginMain(&PluginHost::callback);
    ASSERT_NE(effect, nullptr);
    host_.reset(new PluginHost(effect));
    host_->start(44100.0f, 512);
  }
  AEffect* effect() { return host_->effect(); }

  // The peak of the output over 40 blocks of a steady noise at 0.3.
  float peakOfNoise() {
    // The seed starts at 3 on every call, so every call feeds the same noise; only the first
    // output is measured.
    std::vector<float> in(512), out0(512), out1(512);
    uint32_t seed = 3;
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block) {
      for (float& s : in) {
        // A linear congruential step; its word read as signed and divided by 2^31 lies in [-1, 1),
        // so samples stay within ±0.3. From seed 3 the first word is 1018897798, giving 0.47446
        // and a sample of about 0.1423.
        seed = seed * 1664525u + 1013904223u;
        s = 0.3f * (static_cast<int32_t>(seed) / 2147483648.0f);
      }
      host_->process(in.data(), out0.data(), out1.data(), 512, 512);
      for (float v : out0) peak = std::fmax(peak, std::fabs(v));
      if (!std::isfinite(peak)) return peak;
    }
    return peak;
  }

  std::unique_ptr<PluginHost> host_;
};

// One row of the Level table: the value sent, the value parameter() must read back, and the text
// effGetParamDisplay must give.
struct LevelCase {
  float sent;
  float reported;  // what the host reads back afterwards
  const char* display;
};

TEST_F(HostilePlugin, LevelIsHeldToItsRangeAndNaNIsIgnored) {
  // The rows run in order on one instance: NaN follows 0.25 and must leave 0.25 in place. -0.0
  // passes EXPECT_EQ against 0.0 because the two compare equal, so only its display text tells
  // them apart. The last row leaves 0.75 for the chunk check.
  const LevelCase cases[] = {
      {0.25f, 0.25f, "0.25000"}, {kNaN, 0.25f, "0.25000"}, {kInf, 1.0f, "1.00000"},
      {-kInf, 0.0f, "0.00000"},  {1e30f, 1.0f, "1.00000"}, {-1.0f, 0.0f, "0.00000"},
      {2.0f, 1.0f, "1.00000"},   {-0.0f, 0.0f, "0.00000"}, {0.75f, 0.75f, "0.75000"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.sent);
    host_->setParameter(1, c.sent);
    EXPECT_EQ(host_->parameter(1), c.reported);
    EXPECT_EQ(host_->text(effGetParamDisplay, 1), c.display);
  }
  // The state saved afterwards holds the clamped level.
  std::vector<uint8_t> chunk = host_->chunk();
  // 2060 bytes are 513 four-byte thresholds (bytes 0 to 2051), then State as an int32 at byte 2052
  // and Level as a float at byte 2056.
  ASSERT_EQ(chunk.size(), 2060u);
  float saved;
  std::memcpy(&saved, &chunk[2056], 4);
  EXPECT_EQ(saved, 0.75f);
}

TEST_F(HostilePlugin, StateIgnoresNaNAndSwitchesOnlyAboveOneHalf) {
  // Run in order: each NaN must keep the value before it (0 after 0, then 1 after 1e30), while
  // ±infinity must land on 0 or 1.
  const float sent[] = {0.0f, kNaN, 1e30f, kNaN, -kInf, kInf};
  const float reported[] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 6; ++i) {
    host_->setParameter(0, sent[i]);
    EXPECT_EQ(host_->parameter(0), reported[i]) << i;
  }
}

// Thresholds at zero: even at the highest Level the noise passes.
TEST_F(HostilePlugin, NoLevelAHostSendsSilencesTheGate) {
  // One instance takes all four values in turn; with thresholds at zero the noise of up to 0.3
  // must still come out above 0.1 and finite.
  for (float sent : {kNaN, kInf, 1e30f, -kInf}) {
    SCOPED_TRACE(sent);
    host_->setParameter(1, sent);
    float peak = peakOfNoise();
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_GT(peak, 0.1f);
  }
}

// One corrupted chunk: threshold0 goes to byte 400, the 101st threshold, state to byte 2052 and
// level to byte 2056.
struct ChunkCase {
  const char* what;
  int32_t threshold0;
  int32_t state;
  float level;
};

TEST_F(HostilePlugin, ChunksOutOfRangeAreRefusedAndTheStateKept) {
  const ChunkCase refused[] = {
      {"State 5", 0, 5, 0.5f},
      {"State -1", 0, -1, 0.5f},
      {"Level NaN", 0, 1, kNaN},
      {"Level +Inf", 0, 1, kInf},
      {"Level -Inf", 0, 1, -kInf},
      {"Level 2", 0, 1, 2.0f},
      {"Level -0.5", 0, 1, -0.5f},
      {"Level 1e30", 0, 1, 1e30f},
      {"threshold -1", -1, 1, 0.5f},
      {"threshold -2^31", INT_MIN, 1, 0.5f},
  };
  // Level is moved off its default first, so the reference state is not simply the fresh one.
  host_->setParameter(1, 0.25f);
  const std::vector<uint8_t> before = host_->chunk();
  for (const ChunkCase& c : refused) {
    SCOPED_TRACE(c.what);
    // Every case starts from a copy of the reference and corrupts one field, so the other fields
    // stay valid (threshold 0, State 1, Level 0.5) and a refusal can only come from the corrupted
    // one.
    std::vector<uint8_t> chunk = before;
    std::memcpy(&chunk[400], &c.threshold0, 4);
    std::memcpy(&chunk[2052], &c.state, 4);
    std::memcpy(&chunk[2056], &c.level, 4);
    // A refusal is a return of 0; the chunk read back must be byte-for-byte the reference.
    EXPECT_EQ(host_->dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data()), 0);
    EXPECT_EQ(host_->chunk(), before);
  }

  // The edges of the ranges are this plug-in's own states and are taken.
  const ChunkCase accepted[] = {{"Level 1, State 0", INT_MAX, 0, 1.0f}, {"Level 0, State 1", 0, 1, 0.0f}};
  for (const ChunkCase& c : accepted) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> chunk = before;
    std::memcpy(&chunk[400], &c.threshold0, 4);
    std::memcpy(&chunk[2052], &c.state, 4);
    std::memcpy(&chunk[2056], &c.level, 4);
    // An accepted chunk is answered with its size, 2060, and must read back unchanged.
    EXPECT_EQ(host_->dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data()), 2060);
    EXPECT_EQ(host_->chunk(), chunk);
  }
}

TEST_F(HostilePlugin, NegativeThresholdsCannotAmplifyNoise) {
  std::vector<uint8_t> chunk = host_->chunk();
  const int32_t lowest = INT_MIN;
  // Overwrites all 513 thresholds (bytes 0 to 2051) with INT_MIN and leaves State and Level; the
  // result of effSetChunk is not checked, so the test holds whether the chunk is refused or taken.
  for (int i = 0; i < 513; ++i) std::memcpy(&chunk[4 * i], &lowest, 4);
  host_->dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data());
  // The noise peaks near 0.3, so a peak below 0.5 means no gain was applied.
  EXPECT_LT(peakOfNoise(), 0.5f);
}

TEST_F(HostilePlugin, NullPointersAreAnsweredWithoutACrash) {
  const int32_t opcodes[] = {effSetProgramName,   effGetProgramName,   effGetParamLabel,
                             effGetParamDisplay,  effGetParamName,     effGetChunk,
                             effSetChunk,         effGetProgramNameIndexed, effGetInputProperties,
                             effGetOutputProperties, effGetEffectName, effGetVendorString,
                             effGetProductString, effCanDo,            effGetParameterProperties,
                             effGetMidiKeyName,   effShellGetNextPlugin, effEditGetRect};
  for (int32_t opcode : opcodes) {
    SCOPED_TRACE(opcode);
    // The value 2060 is the real chunk size, so a refusal of effSetChunk here cannot come from the
    // size alone.
    EXPECT_EQ(host_->dispatch(opcode, 0, 2060, nullptr), 0);
  }
  // The state is untouched by the refused null chunk.
  EXPECT_EQ(host_->chunk().size(), 2060u);
}

TEST_F(HostilePlugin, MissingChannelsAreSilenceOrNotWritten) {
  for (float state : {1.0f, 0.0f}) {
    SCOPED_TRACE(state);
    host_->setParameter(0, state);
    // Outputs are filled with 9.0 first, so any sample written shows as a change.
    std::vector<float> in(700, 0.25f), out0(700, 9.0f), out1(700, 9.0f);
    float* inputs[1] = {in.data()};
    float* noInput[1] = {nullptr};
    float* onlyFirst[2] = {out0.data(), nullptr};
    float* onlySecond[2] = {nullptr, out1.data()};
    float* none[2] = {nullptr, nullptr};
    effect()->processReplacing(effect(), inputs, onlyFirst, 700);
    EXPECT_NE(out0[0], 9.0f);
    effect()->processReplacing(effect(), inputs, onlySecond, 700);
    EXPECT_NE(out1[0], 9.0f);
    // With no output, or no inputs at all, the only requirement is that the call returns.
    effect()->processReplacing(effect(), inputs, none, 700);
    effect()->processReplacing(effect(), nullptr, nullptr, 700);
    effect()->processReplacing(effect(), inputs, nullptr, 700);
    // No input: silence goes through.
    float* both[2] = {out0.data(), out1.data()};
    // Four calls of 700 samples each, 2800 in all, with a null input channel; afterwards both
    // outputs must be exactly zero everywhere, so nothing left from the earlier 0.25 input may
    // remain.
    for (int i = 0; i < 4; ++i) effect()->processReplacing(effect(), noInput, both, 700);
    for (int i = 0; i < 700; ++i) {
      ASSERT_EQ(out0[i], 0.0f) << i;
      ASSERT_EQ(out1[i], 0.0f) << i;
    }
    // A negative count must do no harm; the outputs are not checked afterwards.
    effect()->processReplacing(effect(), inputs, both, -5);  // nothing to do
  }
}

}  // namespace
