// The meter's band levels, and their hand-over from the audio thread to the
// editor's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "ZR_main_vst.h"
#include "Win/ZR_win.h"
#include "ZR_meter_feed.h"
#include "plugin_host.h"

namespace {

const int kPoints = 1024;
const int kThresholds = 513;
const double kFull = 2147483647.0;

// The meter scale straight from its definition, in double precision.
double modelScale(double mean) {
  if (mean == 0.0) mean = 1e-12;
  const double d = std::max(20.0 * std::log10(mean), -144.0);
  return (d + 144.0) / 144.0;
}

void modelLevels(const std::vector<int32_t>& spectrum, const std::vector<int32_t>& thresholds, double level[8],
                 double reference[8]) {
  for (int b = 0; b < 8; ++b) {
    const int first = b == 0 ? 0 : 1 << (b - 1), end = b == 0 ? 1 : 1 << b;
    double m = 0.0, t = 0.0;
    for (int j = first; j < end; ++j) {
      m += std::hypot(spectrum[2 * j] / kFull, spectrum[2 * j + 1] / kFull);
      t += thresholds[j] / kFull;
    }
    level[b] = modelScale(m / (end - first));
    reference[b] = modelScale(t / (end - first));
  }
}

TEST(MeterLevels, SilenceShowsEveryBarAndReferenceAtZero) {
  std::vector<int32_t> spectrum(2 * kPoints, 0), thresholds(kThresholds, 0);
  ZR_MeterLevels out;
  ZR_meterLevels(spectrum.data(), kPoints, thresholds.data(), kThresholds, true, out);
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(out.level[b], 0.0f) << b;
    EXPECT_EQ(out.reference[b], 0.0f) << b;
  }
  EXPECT_EQ(out.on, 1);
}

TEST(MeterLevels, SineOnBin80LightsOnlyTheTopBar) {
  // A full-scale sine on bin 80 through the analysis window: a quarter of
  // full scale on bin 80, an eighth on each neighbour.
  std::vector<int32_t> spectrum(2 * kPoints, 0), thresholds(kThresholds, 0);
  spectrum[2 * 80] = static_cast<int32_t>(kFull / 4);
  spectrum[2 * 79 + 1] = static_cast<int32_t>(kFull / 8);
  spectrum[2 * 81] = -static_cast<int32_t>(kFull / 8);
  ZR_MeterLevels out;
  ZR_meterLevels(spectrum.data(), kPoints, thresholds.data(), kThresholds, true, out);
  for (int b = 0; b < 7; ++b) EXPECT_EQ(out.level[b], 0.0f) << b;
  // Mean 0.5 / 64: about -42 dB, 0.71 of the bar.
  EXPECT_NEAR(out.level[7], (20.0 * std::log10(0.5 / 64) + 144.0) / 144.0, 1e-6);
  EXPECT_NEAR(out.level[7], 0.7074, 1e-4);
}

TEST(MeterLevels, AgreeWithADoubleModelOnRandomSpectra) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> any(INT32_MIN + 1, INT32_MAX);
  std::uniform_int_distribution<int32_t> positive(0, INT32_MAX);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<int32_t> spectrum(2 * kPoints), thresholds(kThresholds);
    // Every other trial a quiet one, to reach the low end of the scale.
    const int shift = trial % 2 ? 20 : 0;
    for (auto& v : spectrum) v = any(random) >> shift;
    for (auto& v : thresholds) v = positive(random) >> shift;
    double level[8], reference[8];
    modelLevels(spectrum, thresholds, level, reference);
    ZR_MeterLevels out;
    ZR_meterLevels(spectrum.data(), kPoints, thresholds.data(), kThresholds, trial % 3 != 0, out);
    EXPECT_EQ(out.on, trial % 3 != 0 ? 1 : 0);
    for (int b = 0; b < 8; ++b) {
      EXPECT_NEAR(out.level[b], level[b], 1e-6) << trial << " band " << b;
      EXPECT_NEAR(out.reference[b], reference[b], 1e-6) << trial << " band " << b;
    }
  }
}

TEST(MeterLevels, InputsTooShortForEightBandsGiveZeros) {
  std::vector<int32_t> spectrum(2 * kPoints, 1 << 30), thresholds(kThresholds, 1 << 30);
  const struct {
    const int32_t* spectrum;
    int points;
    const int32_t* thresholds;
    int count;
  } cases[] = {{nullptr, kPoints, thresholds.data(), kThresholds},
               {spectrum.data(), 127, thresholds.data(), kThresholds},
               {spectrum.data(), kPoints, nullptr, kThresholds},
               {spectrum.data(), kPoints, thresholds.data(), 100}};
  for (const auto& c : cases) {
    ZR_MeterLevels out;
    ZR_meterLevels(c.spectrum, c.points, c.thresholds, c.count, true, out);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(out.level[b] + out.reference[b], 0.0f);
  }
}

ZR_MeterLevels filled(float v, int32_t on) {
  ZR_MeterLevels l;
  for (int b = 0; b < 8; ++b) l.level[b] = l.reference[b] = v + static_cast<float>(b);
  l.on = on;
  return l;
}

TEST(MeterMailbox, HandsOverTheNewestSnapshotOnce) {
  ZR_MeterMailbox box;
  ZR_MeterLevels got;
  EXPECT_FALSE(box.take(got));
  box.publish(filled(1.0f, 1));
  box.publish(filled(2.0f, 0));
  ASSERT_TRUE(box.take(got));
  EXPECT_EQ(got.level[3], 5.0f);
  EXPECT_EQ(got.reference[7], 9.0f);
  EXPECT_EQ(got.on, 0);
  EXPECT_FALSE(box.take(got));  // nothing new
  box.publish(filled(3.0f, 1));
  ASSERT_TRUE(box.take(got));
  EXPECT_EQ(got.level[0], 3.0f);
}

TEST(MeterMailbox, AReaderNeverSeesAHalfWrittenSnapshot) {
  ZR_MeterMailbox box;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 200000; ++i) box.publish(filled(static_cast<float>(i), i & 1));
    done = true;
  });
  int taken = 0;
  float last = 0.0f;
  while (!done || taken == 0) {
    ZR_MeterLevels got;
    if (!box.take(got)) continue;
    ++taken;
    // Every word of one snapshot comes from the same publish, and
    // snapshots only move forward.
    for (int b = 0; b < 8; ++b) {
      ASSERT_EQ(got.level[b], got.level[0] + static_cast<float>(b));
      ASSERT_EQ(got.reference[b], got.level[b]);
    }
    ASSERT_EQ(got.on, static_cast<int32_t>(got.level[0]) & 1);
    ASSERT_GT(got.level[0], last);
    last = got.level[0];
  }
  writer.join();
  EXPECT_GT(taken, 0);
}

// The application publishes on process calls 8, 16, 24 ... whatever their
// length, from the gate's own analysis of the input.
TEST(MeterFeed, PublishesEveryEighthCallFromTheAnalysis) {
  AEffect* effect = VSTPluginMain(&PluginHost::callback);
  ASSERT_NE(effect, nullptr);
  PluginHost host(effect);
  host.start(44100.0f, 512);
  ZR_Application& app = static_cast<ZR_Main_Vst*>(effect->object)->application();

  // A full-scale sine centred on bin 80 of the 1024-point analysis.
  std::vector<float> in(512 * 8), out0(in.size()), out1(in.size());
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * 80.0 * static_cast<double>(i) / 1024.0));
  ZR_MeterLevels got;
  for (int call = 1; call <= 16; ++call) {
    const size_t at = static_cast<size_t>((call - 1) % 8) * 512;
    float* inputs[1] = {in.data() + at};
    float* outputs[2] = {out0.data() + at, out1.data() + at};
    // An empty call counts too.
    effect->processReplacing(effect, inputs, outputs, call == 3 ? 0 : 512);
    EXPECT_EQ(app.meterLevels.take(got), call % 8 == 0) << call;
  }
  EXPECT_EQ(got.on, 1);
  EXPECT_NEAR(got.level[7], 0.7074, 0.01);
  for (int b = 0; b < 7; ++b) EXPECT_LT(got.level[b], got.level[7] - 0.25f) << b;

  host.setParameter(0, 0.0f);  // State off
  for (int call = 0; call < 8; ++call) host.process(in.data(), out0.data(), out1.data(), 512, 512);
  ASSERT_TRUE(app.meterLevels.take(got));
  EXPECT_EQ(got.on, 0);
  EXPECT_EQ(host.close(), 1);
}

}  // namespace

namespace {

// The editor's thread draws what the audio thread published: bar k of the
// meter (columns 1 + 5k .. 4 + 5k, segment s on row 87 - 2s) lights up to
// its level in the line's colours.
TEST(MeterFeed, TheEditorsThreadDrawsThePublishedLevels) {
  AEffect* effect = VSTPluginMain(&PluginHost::callback);
  ASSERT_NE(effect, nullptr);
  PluginHost host(effect);
  host.start(44100.0f, 512);
  ZR_Application& app = static_cast<ZR_Main_Vst*>(effect->object)->application();
  ZR_Win window(app.editorWidth, app.editorHeight);
  app.attachWindow(&window);

  std::vector<float> in(512), out0(512), out1(512);
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * 80.0 * static_cast<double>(i) / 1024.0));
  for (int call = 0; call < 16; ++call) host.process(in.data(), out0.data(), out1.data(), 512, 512);
  app.showMeterLevels();

  ZR_Pic_Base<ZR_Pix_A32> shown;
  shown.resize(app.editorWidth, app.editorHeight);
  window.composeInto(shown, ZR_Rect{0, 0, app.editorWidth, app.editorHeight});
  const int meterLeft = 46, meterTop = 67;
  auto segment = [&](int bar, int s) { return shown.row(meterTop + 87 - 2 * s)[meterLeft + 2 + 5 * bar]; };
  // 44 segments, level about 0.707: segments 0..30 lit.  Nothing learnt
  // yet, so the threshold is at the bottom and the whole bar shows in the
  // colour above it (0xC0E0FF, one step darker where the blend floors it
  // over the darker panel).
  EXPECT_EQ(app.meterLines[7].rl, 0.0f);
  for (int s : {0, 10, 29}) {
    const ZR_Pix_A32 p = segment(7, s);
    EXPECT_NEAR(p.red, 0xC0, 1) << s;
    EXPECT_NEAR(p.green, 0xE0, 1) << s;
    EXPECT_NEAR(p.blue, 0xFF, 1) << s;
  }
  for (int bar = 0; bar < 7; ++bar) EXPECT_EQ(segment(bar, 10).red, 0) << bar;
  EXPECT_EQ(segment(7, 40).red, 0);
  app.detachWindow(&window);
}

}  // namespace
