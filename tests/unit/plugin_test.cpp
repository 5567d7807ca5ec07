/*
 * Loads the plug-in through its exported entry with the test host and checks what a host sees: the
 * AEffect fields and texts, the mapping of State and Level, the 2060-byte state chunk, the
 * conversion of input samples to fixed point, the chunking of long buffers, the latency, and
 * threshold learning. Several tests reach past the VST interface into the ZR_Application and its
 * graph to check that a host call reached the right stage. Every fixture test ends by closing the
 * instance and requiring ZR_Object::liveCount() to be zero, so each one also checks that the whole
 * object graph was freed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "spectral/ZR_noisegate.h"
#include "ZR_main_vst.h"
#include "plugin_host.h"

namespace {

// A plug-in loaded through its exported entry, as a host loads it.
class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    AEffect* effect = VSTPluginMain(&PluginHost::callback);
    ASSERT_NE(effect, nullptr);
    host_.reset(new PluginHost(effect));
    host_->start(44100.0f, 512);
  }
  // close must answer 1; once host_ is released, no ZR_Object may remain alive.
  void TearDown() override {
    if (host_) {
      EXPECT_EQ(host_->close(), 1);
    }
    host_.reset();
    EXPECT_EQ(ZR_Object::liveCount(), 0);  // teardown deleted the whole graph
  }
  // The AEffect's object field holds the ZR_Main_Vst; the application and its graph are reached
  // through it.
  ZR_Main_Vst& plugin() { return *static_cast<ZR_Main_Vst*>(host_->effect()->object); }
  ZR_Application& app() { return plugin().application(); }
  // Processes one mono input in blocks of the given size and requires the two outputs to be equal;
  // the second output is copied out only when asked for.
  std::vector<float> run(const std::vector<float>& in, int32_t block, std::vector<float>* second = nullptr) {
    std::vector<float> out0(in.size()), out1(in.size());
    host_->process(in.data(), out0.data(), out1.data(), static_cast<int64_t>(in.size()), block);
    EXPECT_EQ(out0, out1);
    if (second) *second = out1;
    return out0;
  }
  std::unique_ptr<PluginHost> host_;
};

TEST_F(Plugin, WhatTheHostSees) {
  AEffect* e = host_->effect();
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numInputs, 1);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->numPrograms, 1);
  EXPECT_EQ(e->numParams, 2);
  EXPECT_EQ(e->uniqueID, 942750006);
  EXPECT_EQ(e->flags & 0x30, 0x30);  // replacing, program chunks
#if defined(_WIN32)
  EXPECT_EQ(e->flags & 0x1, 1);      // the editor, in a native window
#else
  EXPECT_EQ(e->flags & 0x1, 0);      // no native window, no editor
#endif
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(host_->text(effGetProgramName), "Default program");
  char name[] = "Mine";
  host_->dispatch(effSetProgramName, 0, 0, name);
  // The program name cannot be changed: it reads "Default program" after effSetProgramName.
  EXPECT_EQ(host_->text(effGetProgramName), "Default program");
  EXPECT_EQ(host_->text(effGetEffectName), "Zuver Aduz");
  EXPECT_EQ(host_->text(effGetProductString), std::string(ZR_Main_Vst::kVendor) + " Zuver Aduz");
  EXPECT_EQ(host_->dispatch(effGetVendorVersion), 1000);
  EXPECT_EQ(host_->dispatch(effGetPlugCategory), 1);
  // Any program index gives the same name.
  EXPECT_EQ(host_->text(effGetProgramNameIndexed, 3), "Default program");
}

TEST_F(Plugin, ParameterMappingsAndTexts) {
  const struct {
    int index;
    float hostValue;
    float reported;
    const char* display;
  } cases[] = {
      {0, 0.5f, 0.0f, "Off"},   {0, 0.51f, 1.0f, "On"},      {0, 0.0f, 0.0f, "Off"},
      {0, 0.75f, 1.0f, "On"},   {1, 0.25f, 0.25f, "0.25000"}, {1, 1.0f, 1.0f, "1.00000"},
      {1, 0.0f, 0.0f, "0.00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostValue);
    host_->setParameter(c.index, c.hostValue);
    EXPECT_EQ(host_->parameter(c.index), c.reported);
    EXPECT_EQ(host_->text(effGetParamDisplay, c.index), c.display);
  }
  EXPECT_EQ(host_->text(effGetParamName, 0), "State");
  EXPECT_EQ(host_->text(effGetParamName, 1), "Level");
  EXPECT_EQ(host_->text(effGetParamLabel, 0), "On/Off");
  EXPECT_EQ(host_->text(effGetParamLabel, 1), "");
  host_->setParameter(1, 0.25f);
  // The gate keeps Level as a double; 0.25 is exact in both types, so the equality is exact.
  EXPECT_EQ(app().graph.gate->level, 0.25);
  // Turning State off switches the graph stages off.
  host_->setParameter(0, 0.0f);
  // State off switches both the gate and the forward stage off; State on switches backward2 back
  // on.
  EXPECT_EQ(app().graph.gate->on, 0);
  EXPECT_EQ(app().graph.forward->on, 0);
  host_->setParameter(0, 1.0f);
  EXPECT_EQ(app().graph.backward2->on, 1);
}

TEST_F(Plugin, FreshChunkAndRoundTrip) {
  std::vector<uint8_t> chunk = host_->chunk();
  ASSERT_EQ(chunk.size(), 2060u);
  // A fresh chunk has all thresholds at zero, State 1 and Level bits 0, which is +0.0f.
  for (int i = 0; i < 513 * 4; ++i) ASSERT_EQ(chunk[static_cast<size_t>(i)], 0) << i;
  int32_t on;
  uint32_t levelBits;
  std::memcpy(&on, &chunk[2052], 4);
  std::memcpy(&levelBits, &chunk[2056], 4);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(levelBits, 0u);

  // A state with thresholds, State off and Level 0.5.
  std::vector<uint8_t> saved(2060, 0);
  for (int32_t j = 0; j < 513; ++j) {
    // Threshold j is 1000j + 7, so the last, j = 512, is 512007; State at byte 2052 stays 0, which
    // is Off.
    int32_t t = j * 1000 + 7;
    std::memcpy(&saved[static_cast<size_t>(4 * j)], &t, 4);
  }
  float half = 0.5f;
  std::memcpy(&saved[2056], &half, 4);
  EXPECT_TRUE(host_->setChunk(saved));
  EXPECT_EQ(host_->chunk(), saved);
  EXPECT_EQ(host_->parameter(0), 0.0f);
  EXPECT_EQ(host_->parameter(1), 0.5f);
  EXPECT_EQ(app().graph.gate->on, 0);
  EXPECT_EQ(app().graph.gate->level, 0.5);

  // Wrong sizes are refused and leave the state alone.
  for (size_t size : {size_t(0), size_t(2056), size_t(2064), size_t(4)}) {
    // Sizes one word short, one word long, empty and one word, each filled with 0xAB, must all
    // return 0.
    std::vector<uint8_t> bad(size, 0xAB);
    EXPECT_EQ(host_->dispatch(effSetChunk, 0, static_cast<intptr_t>(bad.size()), bad.data()), 0) << size;
  }
  EXPECT_EQ(host_->chunk(), saved);
}

TEST_F(Plugin, StateOffPassesTheInputThroughConverted) {
  host_->setParameter(0, 0.0f);
  std::vector<float> in = {0.25f, -2.0f, 0.5f, NAN, 1.0f, 3.0f, -1.0f, 1e-12f};
  std::vector<float> out = run(in, 512);
  // Each sample goes to fixed point and back: -2 clamps to -1, NaN becomes -1, 3 clamps to 1, and
  // 1e-12 times 2^31 is about 0.00215, which truncates to 0.
  std::vector<float> want = {0.25f, -1.0f, 0.5f, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f};
  EXPECT_EQ(out, want);
  // -1 becomes INT32_MIN and 0.5 becomes 2^30; +1.0 would be 2^31, one past the range, so it
  // becomes INT32_MAX.
  EXPECT_EQ(app().graph.input->data[1], INT32_MIN);
  EXPECT_EQ(app().graph.input->data[2], 1073741824);
  EXPECT_EQ(app().graph.input->data[4], INT32_MAX);
}

// The input conversion, four samples at a time where the build has SSE2,
// against the definition one sample at a time: the clamps (a not-a-number
// gives -1), the single-precision scaling, truncation, +1.0 brought into
// range.  Special values, then random bit patterns of every kind (NaNs,
// infinities, subnormals), at every offset and odd lengths.
int32_t toFixedModel(float x) {
  if (x > 1.0f) x = 1.0f;
  // Written as a negated comparison so that NaN, for which every comparison is false, is caught
  // here along with values below -1.
  if (!(x >= -1.0f)) x = -1.0f;
  const float y = x * 2147483648.0f;
  // Only x = 1.0 reaches 2^31 after scaling; every other value truncates toward zero, for example
  // -1 to exactly INT32_MIN.
  return y >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(y);
}

TEST(PluginConversion, BlockConversionIsTheSampleDefinition) {
  std::vector<float> in = {0.0f,   -0.0f,     1.0f,       -1.0f,     0.5f,        -0.5f,       NAN,      -NAN,
                           INFINITY, -INFINITY, 1.0000001f, -1.0000001f, 0.99999994f, -0.99999994f, 1e-45f,   -1e-45f,
                           3e38f,  -3e38f,    4.6566e-10f, -4.6566e-10f, 0.25f,     1e-12f,      -2.0f,    2.0f};
  uint32_t lcg = 17;
  for (int i = 0; i < 200000; ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    uint32_t bits = lcg;
    // On odd steps the sign and mantissa stay random and the exponent field becomes 126, 127 or
    // 128, giving magnitudes in [0.5, 1), [1, 2) or [2, 4).
    if (i % 2) bits = (bits & 0x807FFFFFu) | ((126u + (lcg >> 28) % 3) << 23);  // near -1..1
    float x;
    std::memcpy(&x, &bits, 4);
    in.push_back(x);
  }
  for (int offset = 0; offset < 4; ++offset) {
    // 200024 samples: offsets 0 to 3 shift the start against groups of four, and with the extra 2
    // at offset 3 the lengths 200024, 200023, 200022 and 200019 leave tails of 0, 3, 2 and 3
    // samples.
    const int32_t n = static_cast<int32_t>(in.size()) - offset - (offset == 3 ? 2 : 0);
    // One guard word past the end, which the conversion must not write.
    std::vector<int32_t> out(static_cast<size_t>(n) + 1, 0x5A5A5A5A);
    ZR_Application::toFixed(in.data() + offset, out.data(), n);
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(out[i], toFixedModel(in[static_cast<size_t>(i + offset)])) << "sample " << i + offset;
    EXPECT_EQ(out[static_cast<size_t>(n)], 0x5A5A5A5A);
  }
}

TEST_F(Plugin, ChunkingAndMeterCounter) {
  host_->setParameter(0, 0.0f);
  std::vector<float> in(1300, 0.125f);
  int before = app().blockCounter;
  std::vector<float> out0(1300), out1(1300);
  float* inputs[1] = {in.data()};
  float* outputs[2] = {out0.data(), out1.data()};
  host_->effect()->processReplacing(host_->effect(), inputs, outputs, 1300);
  // The counter counts processReplacing calls modulo 8, not blocks, so 1300 samples in one call
  // advance it once, and so does a call with 0 samples.
  EXPECT_EQ(app().blockCounter, (before + 1) % 8);
  // With State off, 0.125 (2^-3) survives the round trip through fixed point exactly.
  EXPECT_EQ(out0, in);
  host_->effect()->processReplacing(host_->effect(), inputs, outputs, 0);
  EXPECT_EQ(app().blockCounter, (before + 2) % 8);
}

TEST_F(Plugin, ImpulseThroughZeroThresholdsComesOut511Later) {
  for (int32_t block : {512, 441, 32}) {
    SCOPED_TRACE(block);
    // Each pass begins with effOpen, as all three block sizes run on one instance.
    host_->dispatch(effOpen);
    std::vector<float> in(6000, 0.0f);
    const size_t at = 2100;
    in[at] = 0.5f;
    std::vector<float> out = run(in, block);
    // The impulse at 2100 must appear only at 2611, within 5e-6 of 0.5.
    EXPECT_NEAR(out[at + 511], 0.5f, 5e-6f);  // the fixed-point scale of the transforms
    for (size_t i = 0; i < out.size(); ++i)
      if (i != at + 511) {
        ASSERT_LT(std::fabs(out[i]), 1e-6f) << i;
      }
  }
}

TEST_F(Plugin, ShortChunksDelayTheSignalBy513Samples) {
  // The gate's delayed signal must hold, for each chunk of n samples, the
  // n input samples from 513 earlier, whatever the host's block size.
  for (int32_t block : {441, 100, 32}) {
    SCOPED_TRACE(block);
    host_->dispatch(effOpen);
    std::vector<float> in(5 * 441 + 37);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 37) % 1000) / 1024.0f;
    run(in, block);
    const size_t total = in.size();
    // The size of the last chunk: 2242 samples leave 37 for blocks of 441, 42 for 100 and 2 for
    // 32; with no remainder it is a whole block.
    const size_t n = total % static_cast<size_t>(block) ? total % static_cast<size_t>(block) : static_cast<size_t>(block);
    ASSERT_EQ(app().graph.gate->delayed->blockLength(), static_cast<int32_t>(n));
    for (size_t j = 0; j < n; ++j) {
      // The delay line's tap (amplitude 2^31 - 1) and group gain (2^23 - 1),
      // each rounding toward minus infinity.
      int64_t x = static_cast<int64_t>(in[total - n + j - 513] * 2147483648.0f);
      // Example: an input of 0.5 gives x = 2^30, which the tap turns into 2^30 - 1.
      int64_t tap = (x * 2147483647) >> 31;
      ASSERT_EQ(app().graph.gate->delayed->data[j], static_cast<int32_t>((tap * 8388607) >> 23)) << j;
    }
  }
}

TEST_F(Plugin, LearningRaisesThresholdsAndOpenClearsThem) {
  EXPECT_EQ(host_->dispatch(effVendorSpecific, ZR_Main_Vst::LEARN_SELECTOR, 1), 1);
  EXPECT_EQ(app().graph.gate->adapt, 1);
  std::vector<float> noise(44100);
  uint32_t seed = 12345;
  for (float& s : noise) {
    seed = seed * 1664525u + 1013904223u;
    // Noise of amplitude up to 0.05, one second of it at 44100 Hz, learnt in 512-sample blocks.
    s = (static_cast<int32_t>(seed) / 2147483648.0f) * 0.05f;
  }
  run(noise, 512);
  std::vector<uint8_t> learnt = host_->chunk();
  int nonzero = 0;
  for (int j = 0; j < 513; ++j) {
    int32_t t;
    std::memcpy(&t, &learnt[static_cast<size_t>(4 * j)], 4);
    if (t > 0) ++nonzero;
  }
  // More than 500 of the 513 thresholds must have risen above zero.
  EXPECT_GT(nonzero, 500);
  // Learnt noise is gated: the same noise comes out much quieter.
  EXPECT_EQ(host_->dispatch(effVendorSpecific, ZR_Main_Vst::LEARN_SELECTOR, 0), 1);
  EXPECT_EQ(app().graph.gate->adapt, 0);
  std::vector<float> out = run(noise, 512);
  double inEnergy = 0, outEnergy = 0;
  // Energies are summed over the last half second only.
  for (size_t i = 22050; i < noise.size(); ++i) {
    inEnergy += noise[i] * noise[i];
    outEnergy += out[i] * out[i];
  }
  EXPECT_LT(outEnergy, inEnergy * 0.1);

  host_->dispatch(effOpen);
  std::vector<uint8_t> cleared = host_->chunk();
  // effOpen zeroes the 2052 threshold bytes; State and Level are not compared.
  EXPECT_EQ(std::vector<uint8_t>(cleared.begin(), cleared.begin() + 2052), std::vector<uint8_t>(2052, 0));
  // A state restored after opening survives.
  EXPECT_TRUE(host_->setChunk(learnt));
  EXPECT_EQ(host_->chunk(), learnt);
}

TEST_F(Plugin, RestoringStateKeepsTheLearnSwitch) {
  host_->dispatch(effVendorSpecific, ZR_Main_Vst::LEARN_SELECTOR, 1);
  std::vector<uint8_t> state = host_->chunk();
  // The learn switch is not part of the chunk: restoring it leaves both the gate's adapt flag and
  // the learn value at 1.
  EXPECT_TRUE(host_->setChunk(state));
  EXPECT_EQ(app().graph.gate->adapt, 1);
  EXPECT_EQ(app().learn.asInt(), 1);
}

TEST(PluginEntry, RefusesAHostThatDoesNotAnswer) {
  struct Silent {
    // A host callback that answers 0 to every request; VSTPluginMain must return null and leave no
    // object alive.
    static intptr_t VSTCALLBACK callback(AEffect*, int32_t, int32_t, intptr_t, void*, float) { return 0; }
  };
  EXPECT_EQ(VSTPluginMain(&Silent::callback), nullptr);
  EXPECT_EQ(ZR_Object::liveCount(), 0);
}

TEST(PluginClock, SampleRateReachesEveryStage) {
  AEffect* effect = VSTPluginMain(&PluginHost::callback);
  ASSERT_NE(effect, nullptr);
  PluginHost host(effect);
  // Sent before start; the 48000.9 Hz rate becomes the whole number 48000 in the application and
  // in every stage.
  host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.9f);
  ZR_Application& app = static_cast<ZR_Main_Vst*>(effect->object)->application();
  EXPECT_EQ(app.clock, 48000);
  int stages = 0;
  ZR_CHAIN_FOR(ZR_Effect, stage, app.graph.pipe->stages) {
    EXPECT_EQ(stage->clock, 48000);
    ++stages;
  }
  EXPECT_EQ(stages, 10);  // 4 of the application, 6 inside the gate
  testing::internal::CaptureStdout();
  EXPECT_EQ(host.close(), 1);
  // close must print nothing to standard output.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
