// The denoising protocol shared by zuver-aduz and zrhost must call the
// plug-in as a host with a fixed block size does: every call `block` frames
// long but the last, however long the signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZR_main_vst.h"
#include "denoise_session.h"
#include "plugin_host.h"

namespace {

// A plug-in that passes its input through and records the length of every
// processing call.
struct RecordingEffect {
  static inline std::vector<int32_t> calls;
  static inline AEffect record;
  static inline uint8_t chunk[8];

  static intptr_t VSTCALLBACK dispatcher(AEffect*, int32_t opcode, int32_t, intptr_t value, void* ptr, float) {
    if (opcode == effGetChunk) {
      *static_cast<void**>(ptr) = chunk;
      return sizeof chunk;
    }
    if (opcode == effSetChunk) return value;
    return 0;
  }
  static void VSTCALLBACK process(AEffect*, float** inputs, float** outputs, int32_t frames) {
    calls.push_back(frames);
    std::memcpy(outputs[0], inputs[0], sizeof(float) * static_cast<size_t>(frames));
    std::memcpy(outputs[1], inputs[0], sizeof(float) * static_cast<size_t>(frames));
  }
  static void VSTCALLBACK setParameter(AEffect*, int32_t, float) {}
  static float VSTCALLBACK getParameter(AEffect*, int32_t) { return 0.0f; }
  static AEffect* VSTCALLBACK entry(audioMasterCallback) {
    std::memset(&record, 0, sizeof record);
    record.magic = kEffectMagic;
    record.dispatcher = dispatcher;
    record.setParameter = setParameter;
    record.getParameter = getParameter;
    record.processReplacing = process;
    record.numInputs = 1;
    record.numOutputs = 2;
    return &record;
  }
};

const int64_t kLongSignal = (int64_t(1) << 17) + 1234;

std::vector<float> testSignal(int64_t frames) {
  std::vector<float> signal(static_cast<size_t>(frames));
  uint32_t seed = 99;
  for (float& s : signal) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int32_t>(seed) / 8589934592.0f;  // +-0.25
  }
  return signal;
}

TEST(DenoiseSession, EveryCallIsOneBlockButTheLast) {
  const std::vector<float> signal = testSignal(kLongSignal);
  for (int32_t block : {1, 100, 441, 511, 512, 513, 1300, 4096, 65536, 100000}) {
    SCOPED_TRACE(block);
    DenoiseSettings settings;
    settings.block = block;
    for (bool compensate : {true, false}) {
      settings.compensate = compensate;
      RecordingEffect::calls.clear();
      std::vector<float> out = renderWithProfile(&RecordingEffect::entry, signal,
                                                 std::vector<uint8_t>(8), false, settings, nullptr);
      const int64_t total = kLongSignal + ZR_HostContract::LATENCY;  // the tail is always flushed
      const std::vector<int32_t>& calls = RecordingEffect::calls;
      ASSERT_EQ(static_cast<int64_t>(calls.size()), (total + block - 1) / block);
      for (size_t i = 0; i + 1 < calls.size(); ++i) ASSERT_EQ(calls[i], block) << "call " << i;
      EXPECT_EQ(calls.back(), total - static_cast<int64_t>(calls.size() - 1) * block);
      ASSERT_EQ(static_cast<int64_t>(out.size()), compensate ? kLongSignal : total);
    }

    RecordingEffect::calls.clear();
    learnProfile(&RecordingEffect::entry, signal, 1000, kLongSignal, settings, nullptr);
    for (size_t i = 0; i + 1 < RecordingEffect::calls.size(); ++i) ASSERT_EQ(RecordingEffect::calls[i], block);
  }
}

// The render as a stream, its signal handed over in stretches of every
// kind of length, gives what the plug-in gives when a host hands it the
// signal and the silence after it in calls of `block` frames: the same
// calls, so the same bits.  Signals longer and shorter than the delay.
TEST(DenoiseSession, StreamedInAnyStretchesGivesTheHostsResult) {
  const int64_t stretches[] = {1, 7, 511, 512, 513, 5000, 3, 100000};
  for (int64_t length : {int64_t(30000), int64_t(300)}) {
    const std::vector<float> signal = testSignal(length);
    for (int32_t block : {100, 441, 512, 4096}) {
      DenoiseSettings settings;
      settings.block = block;
      const std::vector<uint8_t> profile = learnProfile(&VSTPluginMain, signal, 0, length, settings, nullptr);
      for (bool compensate : {true, false}) {
        SCOPED_TRACE(testing::Message() << length << " frames, block " << block << ", compensate " << compensate);
        settings.compensate = compensate;
        // The host's way: signal and silence in calls of `block`.
        PluginHost host(VSTPluginMain(&PluginHost::callback));
        host.start(settings.sampleRate, block);
        ASSERT_TRUE(host.setChunk(profile));
        host.setParameter(1, settings.level);
        std::vector<float> padded(signal), out0, out1;
        padded.resize(padded.size() + ZR_HostContract::LATENCY, 0.0f);
        out0.resize(padded.size());
        out1.resize(padded.size());
        host.process(padded.data(), out0.data(), out1.data(), static_cast<int64_t>(padded.size()), block);
        const std::vector<float> expected(out0.begin() + (compensate ? ZR_HostContract::LATENCY : 0), out0.end());

        DenoiseStream stream(&VSTPluginMain, profile, false, settings, nullptr);
        std::vector<float> got(expected.size() + static_cast<size_t>(block), -9.0f);
        int64_t at = 0, written = 0;
        for (size_t i = 0; at < length; ++i) {
          const int64_t n = std::min(stretches[i % 8], length - at);
          const int64_t w = stream.push(signal.data() + at, n, got.data() + written);
          ASSERT_LE(w, n + block - 1);
          written += w;
          at += n;
        }
        const int64_t w = stream.finish(got.data() + written);
        ASSERT_LE(w, block + ZR_HostContract::LATENCY);
        written += w;
        ASSERT_EQ(written, static_cast<int64_t>(expected.size()));
        got.resize(expected.size());
        ASSERT_EQ(got, expected);
      }
    }
  }
}

// Without compensation nothing is lost: the output is the compensated one
// preceded by the plug-in's delay.
TEST(DenoiseSession, UncompensatedOutputKeepsTheTail) {
  const std::vector<float> signal = testSignal(30000);
  DenoiseSettings settings;
  settings.block = 441;
  std::vector<uint8_t> profile = learnProfile(&VSTPluginMain, signal, 0, 20000, settings, nullptr);
  std::vector<float> compensated = renderWithProfile(&VSTPluginMain, signal, profile, false, settings, nullptr);
  settings.compensate = false;
  std::vector<float> whole = renderWithProfile(&VSTPluginMain, signal, profile, false, settings, nullptr);
  ASSERT_EQ(whole.size(), signal.size() + ZR_HostContract::LATENCY);
  EXPECT_TRUE(std::equal(compensated.begin(), compensated.end(), whole.begin() + ZR_HostContract::LATENCY));
}

TEST(DenoiseSession, PlayBackAndForthTurnsAtTheEnds) {
  const std::vector<float> signal = {9, 1, 2, 3, 9};
  EXPECT_EQ(playBackAndForth(signal, 1, 4, 10), (std::vector<float>{1, 2, 3, 3, 2, 1, 1, 2, 3, 3}));
  EXPECT_EQ(playBackAndForth(signal, 1, 4, 2), (std::vector<float>{1, 2, 3}));  // a longer span stays whole
  EXPECT_EQ(playBackAndForth(signal, 2, 3, 4), (std::vector<float>{2, 2, 2, 2}));
  EXPECT_TRUE(playBackAndForth(signal, 3, 3, 4).empty());
}

// The plain model of a host: one instance, the profile loaded, the level
// set, then calls of exactly `block` frames from the first sample on, with
// the plug-in's delay flushed by silence and cut from the front.
std::vector<float> plainHostRender(const std::vector<float>& signal, const std::vector<uint8_t>& profile,
                                   float level, int32_t block) {
  PluginHost host(VSTPluginMain(&PluginHost::callback));
  host.start(44100.0f, block);
  EXPECT_TRUE(host.setChunk(profile));
  host.setParameter(1, level);
  std::vector<float> in(signal);
  in.resize(signal.size() + ZR_HostContract::LATENCY, 0.0f);
  std::vector<float> out0(in.size()), out1(in.size());
  for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(block)) {
    size_t n = std::min(in.size() - pos, static_cast<size_t>(block));
    float* inputs[1] = {&in[pos]};
    float* outputs[2] = {&out0[pos], &out1[pos]};
    host.effect()->processReplacing(host.effect(), inputs, outputs, static_cast<int32_t>(n));
  }
  return std::vector<float>(out0.begin() + ZR_HostContract::LATENCY, out0.end());
}

// The real plug-in over more than 2^17 samples, at block sizes that do not
// divide 65536, learnt on the signal's first 20000 samples.
TEST(DenoiseSession, RenderEqualsAHostCallingWithFixedBlocks) {
  const std::vector<float> signal = testSignal(kLongSignal);
  for (int32_t block : {100, 441, 513, 1300}) {
    SCOPED_TRACE(block);
    DenoiseSettings settings;
    settings.block = block;
    settings.level = 0.3f;
    std::vector<uint8_t> profile = learnProfile(&VSTPluginMain, signal, 0, 20000, settings, nullptr);
    ASSERT_EQ(profile.size(), 2060u);
    std::vector<float> rendered = renderWithProfile(&VSTPluginMain, signal, profile, false, settings, nullptr);
    std::vector<float> model = plainHostRender(signal, profile, settings.level, block);
    ASSERT_EQ(rendered.size(), model.size());
    size_t firstDifference = rendered.size();
    for (size_t i = 0; i < rendered.size() && firstDifference == rendered.size(); ++i)
      if (std::memcmp(&rendered[i], &model[i], sizeof(float)) != 0) firstDifference = i;
    EXPECT_EQ(firstDifference, rendered.size()) << "first different sample";
  }
}

}  // namespace
