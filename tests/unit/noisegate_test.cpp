// ZR_Fourier_Noisegate: construction and parameters, the per-block
// steps as seen from outside (gains, learning, level), its net effect as a
// filter against a double-precision model, and a reference file of its
// outputs that every build must reproduce.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "reference_file.h"
#include "spectral/ZR_noisegate_loops.h"
#include "spectral/ZR_noisegate_graph.h"

namespace {

const double kPi = 3.141592653589793;
const int kN = 1024;     // points of every transform here
const int kBlock = 512;  // largest block

// The graph the plug-in builds and runs: input -> forward transform ->
// gate -> two backward transforms.
class NoisegateTest : public CommandTest {
 protected:
  ZR_Noisegate_Graph graph;
  ZR_Soundpipe* pipe = nullptr;
  ZR_Buffer* input = nullptr;
  ZR_Fourier_Transform* forward = nullptr;
  ZR_Fourier_Noisegate* gate = nullptr;
  ZR_Buffer* out1 = nullptr;
  ZR_Buffer* out2 = nullptr;
  ZR_Fourier_Transform* backward1 = nullptr;
  ZR_Fourier_Transform* backward2 = nullptr;
  std::vector<int32_t> history;  // every input sample so far

  void build() {
    static char tag[] = "zrFTi";
    graph.build(tag);
    ASSERT_TRUE(graph.built());
    pipe = graph.pipe;
    input = graph.input;
    forward = graph.forward;
    gate = graph.gate;
    out1 = graph.output1;
    out2 = graph.output2;
    backward1 = graph.backward1;
    backward2 = graph.backward2;
    ASSERT_EQ(ZR_currentpipe, nullptr);  // the pipe is closed again
  }

  // One chunk of n samples through the graph.
  void block(const int32_t* x, int n) {
    std::copy(x, x + n, graph.inputSamples());
    history.insert(history.end(), x, x + n);
    graph.runChunk(n);
  }
  void block(const std::vector<int32_t>& x) { block(x.data(), static_cast<int>(x.size())); }

  // The filtered samples of the last chunk of n in a backward result.
  static std::vector<double> readout(const ZR_Fourier_Transform* b, int n) {
    std::vector<double> y(static_cast<size_t>(n));
    for (int d = 0; d < n; ++d) y[d] = ZR_Noisegate_Graph::chunkSample(b->output, d, n);
    return y;
  }

  // The plug-in's output for the last chunk: from the previous filter to
  // the current one across the chunk.
  std::vector<double> crossfaded(int n) const {
    std::vector<double> y(static_cast<size_t>(n));
    graph.readCrossfade(n, [&y](int32_t d, double v) { y[static_cast<size_t>(d)] = v; });
    return y;
  }
};

// ---------------------------------------------------------------- construction and parameters

TEST_F(NoisegateTest, ConstructionBuildsTransformsAndDelayLine) {
  ZR_Fourier_Noisegate* g = nullptr;
  ASSERT_EQ(cmd("ZR_Fourier_Noisegate", &g), ZR_OK);
  EXPECT_EQ(g->input, nullptr);
  EXPECT_EQ(g->source, nullptr);
  EXPECT_EQ(g->output1, nullptr);
  EXPECT_EQ(g->output2, nullptr);
  EXPECT_EQ(g->adapt, 0);
  EXPECT_EQ(g->level, 0.0);
  EXPECT_EQ(g->points(), 0);
  for (ZR_Buffer* b : {g->thresholds, g->gains, g->delayed}) {
    ASSERT_TRUE(ZR_Object::isLive(b));
    EXPECT_EQ(b->length, 0);
    EXPECT_EQ(b->data, nullptr);
  }
  // The transforms and how they are wired.
  EXPECT_EQ(g->inverse->backward, 1);
  EXPECT_EQ(g->inverse->input, g->gains);
  EXPECT_EQ(g->inverse->size, 5);
  EXPECT_EQ(g->head->input, g->inverse->output);
  EXPECT_EQ(g->tail->input, g->inverse->output);
  EXPECT_EQ(g->head->backward, 0);
  EXPECT_EQ(g->tail->backward, 0);
  EXPECT_EQ(g->analysis->window, 1);
  EXPECT_EQ(g->analysis->size, 5);
  EXPECT_EQ(g->delayedTransform->input, g->delayed);
  EXPECT_EQ(g->delayedTransform->window, 0);
  EXPECT_EQ(g->delayedTransform->size, 5);
  // The delay line: one group into the delayed signal, one tap of 512
  // samples at full amplitude, unity gain, no feedback.
  ZR_Effect_Deline* d = g->delay;
  ASSERT_EQ(d->groups.count, 1);
  auto* group = static_cast<ZR_Effect_Deline_Group*>(d->groups.first()->data);
  EXPECT_EQ(group->gain, 8388607);
  EXPECT_EQ(group->feedback, 0);
  EXPECT_EQ(group->output, g->delayed);
  ASSERT_EQ(group->taps.count, 1);
  auto* tap = static_cast<ZR_Effect_Deline_Group_Delay*>(group->taps.first()->data);
  EXPECT_EQ(tap->amplitude, 2147483647);
  EXPECT_EQ(tap->delay, 512.0f);
  EXPECT_EQ(tap->inSamples, 1);
  EXPECT_EQ(d->input, nullptr);
  // The inner stages answer commands.
  int32_t s = 0;
  ASSERT_EQ(cmd("%o -s", g->analysis, &s), ZR_OK);
  EXPECT_EQ(s, 5);
  g->process();  // nothing sized yet: nothing to do
}

TEST_F(NoisegateTest, InputSizesEverything) {
  build();
  EXPECT_EQ(gate->points(), 1024);
  EXPECT_EQ(gate->thresholds->count, 513);
  for (int j = 0; j < 513; ++j) ASSERT_EQ(gate->thresholds->data[j], 0);
  ASSERT_EQ(gate->gains->count, 2048);
  for (int k = 0; k < 1024; ++k) {
    ASSERT_EQ(gate->gains->data[2 * k], 2097151);
    ASSERT_EQ(gate->gains->data[2 * k + 1], 0);
  }
  for (ZR_Fourier_Transform* t :
       {gate->inverse, gate->head, gate->tail, gate->analysis, gate->delayedTransform})
    EXPECT_EQ(t->size, 9);
  // The source: the analysis input, the delay line's input, and the block
  // length the delayed signal follows.
  EXPECT_EQ(gate->source, input);
  EXPECT_EQ(gate->analysis->input, input);
  EXPECT_EQ(gate->delay->input, input);
  EXPECT_EQ(gate->delayed->length, ZR_Buffer::FOLLOW_PIPE);
  EXPECT_EQ(gate->delayed->count, 512);
  pipe->blockLength = 100;
  EXPECT_EQ(gate->delayed->blockLength(), 100);
  // Outputs made by a query take the input's length and stay.
  EXPECT_EQ(out1->count, 2048);
  EXPECT_EQ(out2->count, 2048);
  ZR_Buffer* again = nullptr;
  ASSERT_EQ(cmd("%o -o1", gate, &again), ZR_OK);
  EXPECT_EQ(again, out1);
  ZR_Buffer* w = nullptr;
  ASSERT_EQ(cmd("%o -w", gate, &w), ZR_OK);
  EXPECT_EQ(w, gate->thresholds);
}

TEST_F(NoisegateTest, InputLengthsGiveSizes) {
  struct Case {
    int length;
    int bins;
    int size;    // given to the five transforms; -1: refused by them
    int points;  // 0: the gate stays idle
  } cases[] = {{2048, 513, 9, 1024}, {4096, 1025, 10, 2048}, {1024, 257, 8, 512},
               {3000, 751, 9, 1024}, {4, 2, 0, 2},          {2, 1, -1, 0}};
  for (const Case& c : cases) {
    ZR_Buffer* spectrum = nullptr;
    ZR_Fourier_Noisegate* g = nullptr;
    ASSERT_EQ(cmd("ZR_Buffer -l %i", &spectrum, c.length), ZR_OK);
    ASSERT_EQ(cmd("ZR_Fourier_Noisegate -i %o", &g, spectrum), ZR_OK);
    EXPECT_EQ(g->thresholds->count, c.bins) << c.length;
    EXPECT_EQ(g->gains->count, c.length) << c.length;
    EXPECT_EQ(g->points(), c.points) << c.length;
    if (c.size >= 0) {
      for (ZR_Fourier_Transform* t : {g->inverse, g->head, g->tail, g->analysis, g->delayedTransform}) {
        EXPECT_EQ(t->size, c.size) << c.length;
      }
    }
    g->process();  // without a source: silence in, nothing broken
  }
}

TEST_F(NoisegateTest, ParametersKeepOldValuesForNonBuffers) {
  build();
  int local = 0;
  struct Case {
    const char* param;
  } cases[] = {{"i"}, {"o1"}, {"o2"}, {"s"}};
  for (const Case& c : cases) {
    ZR_Buffer* before = nullptr;
    ZR_Buffer* after = nullptr;
    std::string query = std::string("%o -") + c.param;
    std::string set = query + " %o -" + c.param;
    ASSERT_EQ(cmd(query.c_str(), gate, &before), ZR_OK);
    ASSERT_EQ(cmd(set.c_str(), gate, &local, &after), ZR_OK);  // not an object
    EXPECT_EQ(after, before) << c.param;
    ASSERT_EQ(cmd(set.c_str(), gate, forward, &after), ZR_OK);  // not a buffer
    EXPECT_EQ(after, before) << c.param;
  }
  struct AdaptCase {
    int value;
    int32_t reported;
  } adapts[] = {{1, 1}, {0, 0}, {7, 1}, {-1, 1}, {0, 0}};
  for (const AdaptCase& a : adapts) {
    int32_t r = -1;
    ASSERT_EQ(cmd("%o -a %i -a", gate, a.value, &r), ZR_OK);
    EXPECT_EQ(r, a.reported) << a.value;
  }
  // "-on" reaches the stage base.
  int32_t on = -1;
  ASSERT_EQ(cmd("%o -on", gate, &on), ZR_OK);
  EXPECT_EQ(on, 1);
}

TEST_F(NoisegateTest, DeleteTakesEverythingItOwns) {
  int before = ZR_Object::liveCount();
  ZR_Buffer* spectrum = nullptr;
  ZR_Buffer* source = nullptr;
  ASSERT_EQ(cmd("ZR_Buffer -l 2048", &spectrum), ZR_OK);
  ASSERT_EQ(cmd("ZR_Buffer -l 512", &source), ZR_OK);
  ZR_Fourier_Noisegate* g = nullptr;
  ZR_Buffer* o1 = nullptr;
  ASSERT_EQ(cmd("ZR_Fourier_Noisegate -i %o -s %o -o1", &g, spectrum, source, &o1), ZR_OK);
  ASSERT_NE(o1, nullptr);
  ASSERT_EQ(cmd("%o -delete", g), ZR_OK);
  EXPECT_FALSE(ZR_Object::isLive(o1));
  EXPECT_TRUE(ZR_Object::isLive(spectrum));
  EXPECT_TRUE(ZR_Object::isLive(source));
  EXPECT_EQ(ZR_Object::liveCount(), before + 2);
}

// ---------------------------------------------------------------- per-block behaviour

TEST_F(NoisegateTest, TemporaryViewsAreRestored) {
  build();
  int32_t* gainData = gate->gains->data;
  int32_t* responseData = gate->inverse->output->data;
  block(randomSamples(512, 1, 1 << 28));
  EXPECT_EQ(gate->gains->data, gainData);
  EXPECT_EQ(gate->gains->length, 2048);
  EXPECT_EQ(gate->gains->count, 2048);
  EXPECT_EQ(gate->inverse->output->data, responseData);
  EXPECT_EQ(gate->inverse->output->length, 2048);
  EXPECT_EQ(gate->inverse->output->count, 2048);
  // The split left each half zero-padded.
  for (int k = 512; k < 1024; ++k) {
    ASSERT_EQ(responseData[k], 0) << k;
    ASSERT_EQ(responseData[1024 + k], 0) << k;
  }
}

TEST_F(NoisegateTest, ImpulseResponseIsSplitIntoZeroPaddedHalves) {
  // The inverse transform turns the whole gain spectrum into h; the split
  // keeps the real parts of points 0..N/2-1 and N/2..N-1, each followed by
  // zeros.  Compared with a separate backward transform of the same gains.
  // A thresholds buffer cut short changes only how many bins get new gains.
  struct Case {
    int bins;  // thresholds in use
  } cases[] = {{513}, {40}, {1}};
  for (const Case& c : cases) {
    build();
    ZR_Buffer* thresholds = nullptr;
    ASSERT_EQ(cmd("%o -w", gate, &thresholds), ZR_OK);
    ASSERT_EQ(cmd("%o -l %i", thresholds, c.bins), ZR_OK);
    for (int j = 0; j < c.bins; ++j) thresholds->data[j] = 3000000 + 20000 * (j % 13);
    for (int b = 0; b < 3; ++b) block(randomSamples(512, 50 + b, 1 << 28));

    ZR_Buffer* gains = nullptr;
    ZR_Fourier_Transform* reference = nullptr;
    ASSERT_EQ(cmd("ZR_Buffer -l 2048", &gains), ZR_OK);
    std::copy(gate->gains->data, gate->gains->data + 2048, gains->data);
    ASSERT_EQ(cmd("ZR_Fourier_Transform -i %o -s 9 -d backward", &reference, gains), ZR_OK);
    reference->process();
    const int32_t* h = gate->inverse->output->data;
    const int32_t* r = reference->output->data;
    for (int k = 0; k < 512; ++k) {
      ASSERT_EQ(h[k], r[2 * k]) << c.bins << " " << k;
      ASSERT_EQ(h[1024 + k], r[2 * (512 + k)]) << c.bins << " " << k;
      ASSERT_EQ(h[512 + k], 0);
      ASSERT_EQ(h[1536 + k], 0);
    }
    // Bins past the shortened thresholds keep unity gain.
    for (int j = c.bins; j <= 512; ++j) ASSERT_EQ(gate->gains->data[2 * j], 2097151) << c.bins << " " << j;
    if (c.bins > 1) {
      EXPECT_LT(gate->gains->data[2], 2097151);
    }
    TearDown();
    history.clear();
  }
}

TEST_F(NoisegateTest, FirstOutputOfTheFirstBlockIsSilent) {
  build();
  block(randomSamples(512, 2, 1 << 30));
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(out1->data[i], 0) << i;
  bool any = false;
  for (int i = 0; i < 2048; ++i) any = any || out2->data[i] != 0;
  EXPECT_TRUE(any);
}

TEST_F(NoisegateTest, ZeroThresholdsPassAnImpulse511SamplesLater) {
  build();
  const int blocks = 8, at = 3 * kBlock + 100;
  std::vector<int32_t> x(static_cast<size_t>(blocks * kBlock), 0);
  x[at] = 1 << 30;
  std::vector<double> y;
  for (int b = 0; b < blocks; ++b) {
    block(x.data() + b * kBlock, kBlock);
    std::vector<double> part = crossfaded(kBlock);
    y.insert(y.end(), part.begin(), part.end());
  }
  // Unity gain is 2097151/2097152; each transform floors on the way.
  double offPeak = 0.0;
  for (size_t t = 0; t < y.size(); ++t)
    if (static_cast<int>(t) != at + 511) offPeak = std::max(offPeak, std::abs(y[t]));
  // The spectra's floor rounding leaves about 2e-6 of the impulse off at
  // its place and under 1e-6 of it elsewhere.
  EXPECT_NEAR(y[at + 511], (1 << 30) * (2097151.0 / 2097152.0), 4096.0);
  EXPECT_LE(offPeak, 1024.0);
  EXPECT_GT(y[at + 511], 1e9);
}

TEST_F(NoisegateTest, GainIsZeroAtTheThresholdAndHalfAtTwice) {
  build();
  // A constant source: its windowed spectrum has a real point 0 whose
  // magnitude is an integer, the same every block once the history is full.
  std::vector<int32_t> x(512, 0);
  int32_t m0 = 0;
  for (int32_t c = 100000000; m0 == 0 || m0 % 2; ++c) {
    std::fill(x.begin(), x.end(), c);
    block(x);
    block(x);
    ASSERT_EQ(gate->analysis->output->data[1], 0);
    m0 = std::abs(gate->analysis->output->data[0]);
  }
  int32_t* threshold = gate->thresholds->data;
  const int32_t* gain = gate->gains->data;
  struct Case {
    int32_t threshold;
    double level;
    int32_t gain;  // of point 0
  } cases[] = {
      {0, 0.0, 2097151},                                  // no threshold: unity
      {m0, 0.0, 0},                                        // at the threshold
      {m0 / 2, 0.0, 1048575},                              // at twice the threshold
      {m0 - 8000, 1.0, 0},                                 // level 1.0 adds 8000
      {m0 / 2 - 4000, 0.5, 1048575},                       // level 0.5 adds 4000
      {m0 - 8000, 0.0, static_cast<int32_t>(8000.0 / m0 * 2147483647.0 * 0.0009765625)},
      {m0 + 1, 0.0, 0},                                    // above the magnitude
      {0, -0.5, static_cast<int32_t>((m0 + 4000.0) / m0 * 2147483647.0 * 0.0009765625)},
  };
  for (const Case& c : cases) {
    threshold[0] = c.threshold;
    gate->level = c.level;
    block(x);
    EXPECT_EQ(gain[0], c.gain) << c.threshold << " " << c.level;
    EXPECT_EQ(gain[1], 0);
    EXPECT_EQ(threshold[0], c.threshold);  // the level never changes what is stored
  }
}

TEST_F(NoisegateTest, SilenceGivesUnityGainUnlessThresholded) {
  build();
  std::vector<int32_t> x(512, 0);
  block(x);
  block(x);
  for (int k = 0; k < 1024; ++k) ASSERT_EQ(gate->gains->data[2 * k], 2097151) << k;
  gate->level = 1.0;
  block(x);
  for (int k = 0; k < 1024; ++k) ASSERT_EQ(gate->gains->data[2 * k], 0) << k;
}

TEST_F(NoisegateTest, GainsAreMirrored) {
  build();
  for (int i = 0; i < 3; ++i) block(randomSamples(512, 10 + i, 1 << 29));
  for (int j = 0; j < 513; ++j) gate->thresholds->data[j] = 200000 + 1000 * (j % 7);
  block(randomSamples(512, 20, 1 << 29));
  const int32_t* g = gate->gains->data;
  int between = 0;
  for (int j = 1; j < 512; ++j) {
    ASSERT_EQ(g[2 * (1024 - j)], g[2 * j]) << j;
    ASSERT_EQ(g[2 * (1024 - j) + 1], 0);
    if (g[2 * j] > 0 && g[2 * j] < 2097151) ++between;
  }
  EXPECT_GT(between, 100);  // the thresholds sit inside the noise's range
}

TEST_F(NoisegateTest, LearningApproachesTheMagnitudeGeometrically) {
  build();
  // Steady noise: the same 512 samples every block, so once the history is
  // full the windowed magnitudes repeat exactly.
  std::vector<int32_t> x = randomSamples(512, 3, 1 << 29);
  block(x);
  block(x);
  const int32_t* a = gate->analysis->output->data;
  std::vector<double> m(513);
  for (int j = 0; j < 513; ++j) m[j] = std::sqrt(double(a[2 * j]) * a[2 * j] + double(a[2 * j + 1]) * a[2 * j + 1]);

  ASSERT_EQ(cmd("%o -a 1", gate), ZR_OK);
  std::vector<std::vector<int32_t>> steps;
  for (int b = 0; b < 22; ++b) {
    // The gains of a learning block use the thresholds from before it.
    std::vector<int32_t> before(gate->thresholds->data, gate->thresholds->data + 513);
    block(x);
    if (b == 0) {
      for (int j = 0; j < 513; ++j) {
        if (m[j] > 0) {
          ASSERT_EQ(gate->gains->data[2 * j], 2097151) << j;
        }
      }
    }
    steps.emplace_back(gate->thresholds->data, gate->thresholds->data + 513);
    for (int j = 0; j < 513; ++j) {
      // t' = trunc(t + 0.1 (m - t)): the remaining distance shrinks by 0.9.
      double expected = std::trunc(before[j] + 0.1 * (m[j] - before[j]));
      ASSERT_NEAR(steps.back()[j], expected, 1.0) << b << " " << j;
      ASSERT_GE(steps.back()[j], before[j]);
    }
  }
  int checked = 0;
  for (int j = 0; j < 513; ++j) {
    if (m[j] < 1e5) continue;
    EXPECT_NEAR(steps[0][j] / m[j], 0.1, 1e-4) << j;
    EXPECT_NEAR(steps[21][j] / m[j], 1.0 - std::pow(0.9, 22), 1e-3) << j;  // about 90 %
    ++checked;
  }
  EXPECT_GT(checked, 400);

  // Rising stops under 10 units below the magnitude.
  for (int b = 0; b < 300; ++b) block(x);
  for (int j = 0; j < 513; ++j) {
    ASSERT_LE(gate->thresholds->data[j], m[j]) << j;
    ASSERT_GT(gate->thresholds->data[j], m[j] - 10.0) << j;
  }
  // From above, a threshold falls until it is no longer above.
  for (int j = 0; j < 513; ++j) gate->thresholds->data[j] = static_cast<int32_t>(m[j] + 5000.0);
  for (int b = 0; b < 300; ++b) block(x);
  for (int j = 0; j < 513; ++j) ASSERT_EQ(gate->thresholds->data[j], static_cast<int32_t>(std::floor(m[j]))) << j;

  // Frozen once learning is off.
  ASSERT_EQ(cmd("%o -a 0", gate), ZR_OK);
  gate->thresholds->data[5] = 1234;
  block(randomSamples(512, 99, 1 << 30));
  EXPECT_EQ(gate->thresholds->data[5], 1234);
}

// ---------------------------------------------------------------- net effect

// The gate as a filter, in double precision: the gains from the windowed
// spectrum of the latest N samples against the thresholds, their impulse
// response h (real and even), the non-negative-time half applied to the
// current window and the negative-time half to the window 513 samples back.
class GateModel {
 public:
  // Gains for the window of N samples ending at `end` (exclusive).
  GateModel() : cos_(kN), sin_(kN), window_(kN) {
    for (int m = 0; m < kN; ++m) {
      cos_[m] = std::cos(2.0 * kPi * m / kN);
      sin_[m] = std::sin(2.0 * kPi * m / kN);
      window_[m] = std::pow(std::sin(kPi * m / kN), 2);
    }
  }

  void update(const std::vector<int32_t>& x, size_t end, const int32_t* thresholds, double level) {
    std::vector<double> g(kN), v(kN);
    for (int i = 0; i < kN; ++i) {
      long idx = static_cast<long>(end) - kN + i;
      v[i] = (idx >= 0 ? x[static_cast<size_t>(idx)] : 0.0) * window_[i];
    }
    for (int j = 0; j <= kN / 2; ++j) {
      std::complex<double> sum = 0.0;
      for (int i = 0; i < kN; ++i) {
        int m = (i * j) % kN;
        sum += v[i] * std::complex<double>(cos_[m], sin_[m]);
      }
      double m = std::abs(sum) / kN;
      double e = 8000.0 * level + thresholds[j];
      double gain = m > 0.0 ? std::max(0.0, (m - e) / m) : (e > 0.0 ? 0.0 : 1.0);
      // Gains are carried with 21 fraction bits, unity 2097151.
      gain = std::trunc(gain * 2147483647.0 / 1024.0) / 2097152.0;
      g[j] = gain;
      g[(kN - j) % kN] = gain;
    }
    h_.assign(kN, 0.0);
    for (int n = 0; n < kN; ++n) {
      double sum = 0.0;
      for (int k = 0; k < kN; ++k) sum += g[k] * cos_[(k * n) % kN];
      h_[n] = sum / kN;
    }
  }

  double at(const std::vector<int32_t>& x, long t) const {
    auto sample = [&](long i) { return i >= 0 && i < static_cast<long>(x.size()) ? double(x[i]) : 0.0; };
    double y = 0.0;
    for (int m = 0; m < kN / 2; ++m) y += h_[m] * sample(t - 511 + m);
    for (int l = 1; l <= kN / 2; ++l) y += h_[l] * sample(t - 512 - l);
    return y;
  }

 private:
  std::vector<double> cos_, sin_, window_;
  std::vector<double> h_;
};

TEST_F(NoisegateTest, FiltersLikeTheDoubleModel) {
  build();
  // Noise with two tones; thresholds learnt on the noise alone, then frozen.
  std::vector<int32_t> stream = randomSamples(512 * 12, 7, 1 << 27);
  for (size_t i = 0; i < stream.size(); ++i)
    if (i >= 512 * 4)
      stream[i] += static_cast<int32_t>(4e8 * std::sin(2.0 * kPi * 40.5 * i / kN) +
                                        2e8 * std::sin(2.0 * kPi * 170.25 * i / kN));
  ASSERT_EQ(cmd("%o -a 1", gate), ZR_OK);
  for (int b = 0; b < 4; ++b) block(stream.data() + 512 * b, 512);
  ASSERT_EQ(cmd("%o -a 0", gate), ZR_OK);
  gate->level = 20.0;
  const std::vector<int32_t> thresholds(gate->thresholds->data, gate->thresholds->data + 513);

  GateModel previous, current;
  double worst1 = 0.0, worst2 = 0.0, peak = 0.0;
  int zeroGains = 0;
  for (int b = 4; b < 12; ++b) {
    // Blocks of 512 and shorter ones: the model does not care.
    const int n = b == 7 ? 300 : (b == 9 ? 212 : 512);
    const size_t start = history.size();
    block(stream.data() + start, n);
    const size_t end = start + n;
    current.update(history, end, thresholds.data(), gate->level);
    for (int j = 0; j < 513; ++j) zeroGains += gate->gains->data[2 * j] == 0;
    std::vector<double> y2 = readout(backward2, n), y1 = readout(backward1, n);
    for (int d = 0; d < n; ++d) {
      double expected = current.at(history, static_cast<long>(start) + d);
      peak = std::max(peak, std::abs(expected));
      worst2 = std::max(worst2, std::abs(y2[d] - expected));
      if (b > 4) worst1 = std::max(worst1, std::abs(y1[d] - previous.at(history, static_cast<long>(start) + d)));
    }
    previous = current;
  }
  // The filter really removes something, and the signal is large.
  EXPECT_GT(zeroGains, 500);
  EXPECT_GT(peak, 3e8);
  // The spectra carry 1/N: a unit of them is worth N = 1024 units of the
  // signal, and the flooring stages leave them a few units off, so the
  // result agrees to within 8 N (4e-6 of full scale).  An index off by one
  // in either half of the filter would leave errors of 1e8 here.
  RecordProperty("worst_first", std::to_string(worst1));
  RecordProperty("worst_second", std::to_string(worst2));
  EXPECT_LT(worst2, 8192.0);
  EXPECT_LT(worst1, 8192.0);
}

// ---------------------------------------------------------------- the same bits everywhere

// The outputs a reference records of each block: both filtered spectra, the
// second backward transform's result and the thresholds.
const char* const kOutputNames[] = {"out1", "out2", "response", "thresholds"};
const int kOutputs = 4;

// Several hundred blocks of integer-generated input (no library random
// numbers or sines, whose values may differ between runtimes), with
// learning, level changes and blocks of several lengths.  `record` sees
// each block's index and length and the four outputs after it.
class NoisegateReferenceTest : public NoisegateTest {
 public:
  template <class Record>
  void session(Record record) {
    build();
    uint32_t lcg = 12345;
    const int lengths[] = {512, 512, 300, 512, 128, 512, 1, 512, 511, 2};
    std::vector<int32_t> x(512);
    for (int b = 0; b < kBlocks; ++b) {
      const int n = lengths[b % 10];
      for (int i = 0; i < n; ++i) {
        lcg = lcg * 1664525u + 1013904223u;
        int32_t noiseSample = static_cast<int32_t>(lcg) >> 4;  // about 2^27
        int64_t t = static_cast<int64_t>(history.size()) + i;
        int32_t tone = (t / 37) % 2 ? 300000000 : -300000000;  // a square wave
        int32_t burst = b >= 200 && b < 260 ? static_cast<int32_t>((t % 101) * 9000000) - 450000000 : 0;
        x[i] = noiseSample + (b >= 100 ? tone : 0) + burst;
      }
      if (b == 20) {
        ASSERT_EQ(cmd("%o -a 1", gate), ZR_OK);
      }
      if (b == 90) {
        ASSERT_EQ(cmd("%o -a 0", gate), ZR_OK);
      }
      if (b == 150) gate->level = 0.75;
      if (b == 300) gate->level = 2.5;
      block(x.data(), n);
      const Output outputs[kOutputs] = {{out1->data, 2048},
                                        {out2->data, 2048},
                                        {backward2->output->data, 2048},
                                        {gate->thresholds->data, 513}};
      record(b, n, outputs);
    }
  }

  struct Output {
    const int32_t* data;
    size_t count;
  };
  static const int kBlocks = 400;
};

// The reference file: per block its length and an FNV-1a digest of each
// output, and every output whole for every 50th block and the last.  In
// 32-bit words: a header (magic, blocks, spacing of whole blocks), per block
// n and four digests as (low, high) words, then each whole block's index
// and its four outputs.
struct GateReference {
  enum : uint32_t { MAGIC = 0x5A52474E, WHOLE_EVERY = 50 };
  struct Block {
    uint32_t n;
    uint64_t digest[kOutputs];
  };
  struct Whole {
    uint32_t block;
    std::vector<int32_t> values[kOutputs];
  };
  std::vector<Block> blocks;
  std::vector<Whole> wholes;

  static bool keptWhole(int b, int blocks) { return b % WHOLE_EVERY == 0 || b == blocks - 1; }

  void add(int b, int n, const NoisegateReferenceTest::Output* outputs, int total) {
    Block block{static_cast<uint32_t>(n), {}};
    for (int o = 0; o < kOutputs; ++o)
      block.digest[o] = reference::fnv1a(reference::kFnvOffset, outputs[o].data, outputs[o].count);
    blocks.push_back(block);
    if (!keptWhole(b, total)) return;
    Whole whole;
    whole.block = static_cast<uint32_t>(b);
    for (int o = 0; o < kOutputs; ++o) whole.values[o].assign(outputs[o].data, outputs[o].data + outputs[o].count);
    wholes.push_back(whole);
  }

  std::vector<uint32_t> words() const {
    std::vector<uint32_t> w = {MAGIC, static_cast<uint32_t>(blocks.size()), WHOLE_EVERY};
    for (const Block& b : blocks) {
      w.push_back(b.n);
      for (uint64_t d : b.digest) {
        w.push_back(static_cast<uint32_t>(d));
        w.push_back(static_cast<uint32_t>(d >> 32));
      }
    }
    for (const Whole& whole : wholes) {
      w.push_back(whole.block);
      for (const std::vector<int32_t>& v : whole.values)
        for (int32_t x : v) w.push_back(static_cast<uint32_t>(x));
    }
    return w;
  }

  // Reads what `words` wrote, with the outputs' sizes taken from `shape`
  // (a run of this build); false when the words do not fit that shape.
  bool read(const std::vector<uint32_t>& w, const GateReference& shape) {
    size_t at = 3;
    if (w.size() < 3 || w[0] != MAGIC || w[1] != shape.blocks.size() || w[2] != WHOLE_EVERY) return false;
    for (size_t b = 0; b < shape.blocks.size(); ++b) {
      if (at + 1 + 2 * kOutputs > w.size()) return false;
      Block block{w[at++], {}};
      for (uint64_t& d : block.digest) {
        d = w[at] | static_cast<uint64_t>(w[at + 1]) << 32;
        at += 2;
      }
      blocks.push_back(block);
    }
    for (const Whole& like : shape.wholes) {
      Whole whole;
      if (at >= w.size()) return false;
      whole.block = w[at++];
      for (int o = 0; o < kOutputs; ++o) {
        const size_t count = like.values[o].size();
        if (at + count > w.size()) return false;
        for (size_t i = 0; i < count; ++i) whole.values[o].push_back(static_cast<int32_t>(w[at + i]));
        at += count;
      }
      wholes.push_back(whole);
    }
    return at == w.size();
  }

  const Whole* wholeOf(uint32_t b) const {
    for (const Whole& whole : wholes)
      if (whole.block == b) return &whole;
    return nullptr;
  }

  // The first place where `got` differs from this expected reference, as
  // "block B, OUTPUT, index I: expected E, got G", or "" where they agree.
  // A block kept only as digests is named with its output; the first
  // whole block that differs after it then gives the values.
  std::string firstDifference(const GateReference& got) const {
    std::string report;
    for (size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].n != got.blocks[b].n)
        return "block " + std::to_string(b) + ": length expected " + std::to_string(blocks[b].n) + ", got " +
               std::to_string(got.blocks[b].n);
      const Whole* expected = wholeOf(static_cast<uint32_t>(b));
      const Whole* actual = got.wholeOf(static_cast<uint32_t>(b));
      for (int o = 0; o < kOutputs; ++o) {
        if (expected && actual) {
          const std::vector<int32_t>& e = expected->values[o];
          const std::vector<int32_t>& g = actual->values[o];
          for (size_t i = 0; i < e.size(); ++i)
            if (e[i] != g[i])
              return report + "block " + std::to_string(b) + ", " + kOutputNames[o] + ", index " +
                     std::to_string(i) + ": expected " + std::to_string(e[i]) + ", got " + std::to_string(g[i]);
        }
        if (report.empty() && blocks[b].digest[o] != got.blocks[b].digest[o])
          report = "block " + std::to_string(b) + ", " + kOutputNames[o] +
                   ": digest differs (values are kept for every " + std::to_string(WHOLE_EVERY) +
                   "th block); first kept block that differs: ";
      }
    }
    return report.empty() ? "" : report + "none";
  }
};

TEST_F(NoisegateReferenceTest, OutputsMatchTheReferenceFileInEveryBuild) {
  // The 64-bit, 32-bit and Windows builds must all reproduce the file.
  GateReference got;
  session([&](int b, int n, const Output* outputs) { got.add(b, n, outputs, kBlocks); });
  const std::string path = reference::dataPath("noisegate_reference.bin");
  if (reference::regenerating()) {
    ASSERT_TRUE(reference::writeWords(path, got.words())) << path;
    GTEST_SKIP() << "wrote " << path << " (ZR_REGENERATE_REFERENCES=1): compare it by running again without";
  }
  std::vector<uint32_t> words;
  ASSERT_TRUE(reference::readWords(path, words))
      << path << " cannot be read; ZR_REGENERATE_REFERENCES=1 writes it from this build";
  GateReference expected;
  ASSERT_TRUE(expected.read(words, got)) << path << " does not hold this session's blocks";
  const std::string difference = expected.firstDifference(got);
  EXPECT_EQ(difference, "") << "first difference from " << path;
}

TEST(GateReference, ReportsTheFirstDifferenceWithBlockOutputAndIndex) {
  std::vector<int32_t> a(2048, 7), t(513, 3);
  NoisegateReferenceTest::Output outputs[kOutputs] = {{a.data(), 2048}, {a.data(), 2048}, {a.data(), 2048},
                                                      {t.data(), 513}};
  GateReference expected, got;
  for (int b = 0; b < 60; ++b) expected.add(b, 512, outputs, 60);
  for (int b = 0; b < 60; ++b) {
    if (b == 50) a[1000] = 8;
    if (b == 52) t[4] = 5;
    got.add(b, 512, outputs, 60);
  }
  EXPECT_EQ(expected.firstDifference(expected), "");
  EXPECT_EQ(expected.firstDifference(got), "block 50, out1, index 1000: expected 7, got 8");
  // A difference in a block kept only as digests names the block and output.
  GateReference later;
  a[1000] = 7;
  t[4] = 3;
  for (int b = 0; b < 60; ++b) {
    if (b == 52) t[4] = 6;
    later.add(b, 512, outputs, 60);
  }
  EXPECT_EQ(expected.firstDifference(later).rfind("block 52, thresholds: digest differs", 0), 0u)
      << expected.firstDifference(later);
  // The file's words read back as they were written.
  GateReference again;
  ASSERT_TRUE(again.read(got.words(), got));
  EXPECT_EQ(got.firstDifference(again), "");
}

}  // namespace

// ---------------------------------------------------------------- the pruned run

// The plug-in runs its chunks for the crossfade alone, skipping the
// backward transforms' work for points it does not read.  Two graphs, one
// run whole and one pruned, on the same input in chunks of every kind of
// length (with learning and level changes) give the same crossfade, bit for
// bit, and the same thresholds.
TEST_F(CommandTest, PrunedChunksGiveTheWholeRunsCrossfade) {
  static char tag[] = "zrFTi";
  ZR_Noisegate_Graph whole, pruned;
  whole.build(tag);
  pruned.build(tag);
  ASSERT_TRUE(whole.built() && pruned.built());
  const int lengths[] = {512, 1, 2, 7, 8, 9, 32, 100, 255, 256, 257, 300, 511, 512, 64, 3, 128, 129};
  uint32_t lcg = 99;
  std::vector<double> a, b;
  for (int c = 0; c < 180; ++c) {
    const int n = lengths[c % (sizeof lengths / sizeof lengths[0])];
    if (c == 10) {
      whole.setLearning(1);
      pruned.setLearning(1);
    }
    if (c == 60) {
      whole.setLearning(0);
      pruned.setLearning(0);
    }
    if (c == 90) whole.gate->setLevel(1.5), pruned.gate->setLevel(1.5);
    for (int i = 0; i < n; ++i) {
      lcg = lcg * 1664525u + 1013904223u;
      const int32_t v = static_cast<int32_t>(lcg) >> (c < 120 ? 5 : 1);
      whole.inputSamples()[i] = v;
      pruned.inputSamples()[i] = v;
    }
    whole.runChunk(n);
    pruned.runChunkForReadout(n);
    a.assign(static_cast<size_t>(n), 0.0);
    b.assign(static_cast<size_t>(n), 1.0);
    whole.readCrossfade(n, [&a](int32_t d, double v) { a[static_cast<size_t>(d)] = v; });
    pruned.readCrossfade(n, [&b](int32_t d, double v) { b[static_cast<size_t>(d)] = v; });
    for (int d = 0; d < n; ++d) ASSERT_EQ(a[d], b[d]) << "chunk " << c << " of " << n << ", sample " << d;
    for (int j = 0; j < 513; ++j) ASSERT_EQ(whole.thresholds->data[j], pruned.thresholds->data[j]) << c;
  }
}

// ---------------------------------------------------------------- the kept filter

// A block whose gains repeat keeps its filter, and its second output (and
// that one's backward transform) is a copy of the first.  Three graphs on
// the same chunks: one that makes every filter again (the reference), one
// that keeps them, run whole, and one that keeps them, run for the
// crossfade alone.  The session holds silence, unity gains (no thresholds
// yet), learning, a level that gates everything, loud bursts and a pipe
// clear; every buffer either output holds agrees bit for bit.
TEST_F(CommandTest, KeptFiltersGiveTheBitsOfFiltersMadeAgain) {
  static char tag[] = "zrFTi";
  ZR_Noisegate_Graph fresh, kept, keptPruned;
  ZR_Noisegate_Graph* graphs[] = {&fresh, &kept, &keptPruned};
  for (ZR_Noisegate_Graph* g : graphs) {
    g->build(tag);
    ASSERT_TRUE(g->built());
  }
  fresh.gate->reuseFilter = false;
  const int lengths[] = {512, 32, 1, 300, 128, 511, 64};
  uint32_t lcg = 7;
  int keptBlocks = 0, madeBlocks = 0;
  std::vector<double> expected, got;
  for (int c = 0; c < 200; ++c) {
    const int n = lengths[c % 7];
    if (c == 60)
      for (ZR_Noisegate_Graph* g : graphs) g->setLearning(1);
    if (c == 100)
      for (ZR_Noisegate_Graph* g : graphs) g->setLearning(0), g->gate->setLevel(1e5);  // all gated
    if (c == 130)
      for (ZR_Noisegate_Graph* g : graphs) g->gate->setLevel(0.5);
    if (c == 45 || c == 160)  // the first while the unity filter is kept
      for (ZR_Noisegate_Graph* g : graphs) g->clear();
    for (int i = 0; i < n; ++i) {
      lcg = lcg * 1664525u + 1013904223u;
      const int32_t noise = static_cast<int32_t>(lcg) >> 6;
      const bool silent = c < 30 || (c >= 160 && c < 180);
      const int32_t burst = c >= 130 && c < 160 && (c / 3) % 2 ? ((i / 20) % 2 ? 1 : -1) * 900000000 : 0;
      for (ZR_Noisegate_Graph* g : graphs) g->inputSamples()[i] = silent ? 0 : noise + burst;
    }
    fresh.runChunk(n);
    kept.runChunk(n);
    keptPruned.runChunkForReadout(n);
    (kept.gate->outputsEqual() ? keptBlocks : madeBlocks)++;
    ASSERT_EQ(keptPruned.gate->outputsEqual(), kept.gate->outputsEqual()) << c;
    ASSERT_FALSE(fresh.gate->outputsEqual());

    const ZR_Buffer* compared[][2] = {{fresh.output1, kept.output1},
                                      {fresh.output2, kept.output2},
                                      {fresh.filtered1, kept.filtered1},
                                      {fresh.filtered2, kept.filtered2},
                                      {fresh.gate->inverse->output, kept.gate->inverse->output},
                                      {fresh.gate->head->output, kept.gate->head->output},
                                      {fresh.gate->tail->output, kept.gate->tail->output},
                                      {fresh.thresholds, kept.thresholds},
                                      {fresh.thresholds, keptPruned.thresholds}};
    for (const auto& pair : compared)
      ASSERT_TRUE(std::equal(pair[0]->data, pair[0]->data + pair[0]->count, pair[1]->data))
          << "chunk " << c << ", buffer " << (&pair - compared);
    for (ZR_Noisegate_Graph* g : {&fresh, &keptPruned}) {
      std::vector<double>& y = g == &fresh ? expected : got;
      y.assign(static_cast<size_t>(n), 0.5);
      g->readCrossfade(n, [&y](int32_t d, double v) { y[static_cast<size_t>(d)] = v; });
    }
    ASSERT_EQ(expected, got) << "chunk " << c;
  }
  // Both ways ran, often.
  EXPECT_GT(keptBlocks, 50);
  EXPECT_GT(madeBlocks, 50);
}

// ---------------------------------------------------------------- the filtering loop's twins

namespace {

// The gate's filtering loop on random spectra, with the values that test
// its edges: the most negative imaginary parts (negated, they wrap), sums
// beyond 32 bits (saturated) and zeros.
// The gate writes zeros for silence (input and delayed spectra all zero)
// instead of filtering it: the plain loop gives exactly that, whatever the
// head and tail spectra hold.
TEST(NoisegateFilter, SilenceFilteredIsZeroWhateverTheFilter) {
  std::mt19937 rng(13);
  const int32_t extremes[] = {INT32_MIN, INT32_MAX, -1, 1};
  const int32_t n = 1024;
  std::vector<int32_t> zeros(2 * n, 0), h(2 * n), t(2 * n), y(2 * n, 5);
  for (size_t i = 0; i < h.size(); ++i) {
    h[i] = i % 3 ? static_cast<int32_t>(rng()) : extremes[i % 4];
    t[i] = i % 5 ? static_cast<int32_t>(rng()) : extremes[(i + 1) % 4];
  }
  ZR_noisegateFilterPlain(y.data(), zeros.data(), zeros.data(), h.data(), t.data(), 0, n);
  EXPECT_EQ(y, zeros);
}

TEST(NoisegateFilter, TheFastLoopGivesThePlainLoopsBits) {
  std::mt19937 rng(20261213);
  const int32_t extremes[] = {INT32_MIN, INT32_MAX, 0, -1, 1, 2097151, -2097152};
  for (int32_t n : {0, 1, 7, 8, 25, 999, 1024}) {
    for (int pattern = 0; pattern < 3; ++pattern) {
      std::vector<int32_t> parts[4];
      for (std::vector<int32_t>& p : parts) {
        p.resize(2 * static_cast<size_t>(n));
        for (int32_t& v : p) {
          const uint32_t r = rng();
          v = pattern == 0 ? static_cast<int32_t>(r)
              : pattern == 1 ? static_cast<int32_t>(r) >> (r % 31)
                             : extremes[r % (sizeof extremes / sizeof extremes[0])];
        }
      }
      std::vector<int32_t> fast(2 * static_cast<size_t>(n) + 2, 0x5A5A5A5A), plain(2 * static_cast<size_t>(n));
      ZR_noisegateFilter(fast.data(), parts[0].data(), parts[1].data(), parts[2].data(), parts[3].data(), n);
      ZR_noisegateFilterPlain(plain.data(), parts[0].data(), parts[1].data(), parts[2].data(), parts[3].data(), 0,
                              n);
      for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(fast[i], plain[i]) << "n " << n << " pattern " << pattern << " value " << i;
      EXPECT_EQ(fast[plain.size()], 0x5A5A5A5A) << "n " << n;
#if ZR_FOURIER_WIDE
      if (ZR_wideAvx512Usable()) {
        std::vector<int32_t> wide(plain.size() + 2, 0x5A5A5A5A);
        const int32_t done = ZR_noisegateFilterAvx512(wide.data(), parts[0].data(), parts[1].data(),
                                                      parts[2].data(), parts[3].data(), n);
        EXPECT_EQ(done, n / 8 * 8);
        for (size_t i = 0; i < 2 * static_cast<size_t>(done); ++i)
          ASSERT_EQ(wide[i], plain[i]) << "avx512 n " << n << " pattern " << pattern << " value " << i;
        EXPECT_EQ(wide[2 * static_cast<size_t>(done)], 0x5A5A5A5A) << "n " << n;
      }
#endif
    }
  }
}

// The gains loop against its plain twin: random spectra and thresholds
// (zeros, magnitudes at and around the thresholds), learning on and off,
// several offsets, the plug-in's 513 bins of 1024 points and smaller sizes.
TEST(NoisegateGains, TheFastLoopGivesThePlainLoopsBits) {
  std::mt19937 rng(20261215);
  struct Size {
    int32_t points, bins;
  } sizes[] = {{1024, 513}, {1024, 100}, {64, 33}, {16, 9}, {8, 5}};
  for (const Size& size : sizes) {
    for (double offset : {0.0, 8000.0, 20000.0, -3000.0, 1e12}) {
      for (int learning = 0; learning <= 1; ++learning) {
        std::vector<int32_t> analysis(2 * static_cast<size_t>(size.points)), thresholds(size.bins + 1);
        for (int32_t& v : analysis) {
          const uint32_t r = rng();
          v = r % 5 == 0 ? 0 : static_cast<int32_t>(r) >> (r % 24);
        }
        for (size_t j = 0; j < thresholds.size(); ++j) {
          const uint32_t r = rng();
          const double m = std::hypot(static_cast<double>(analysis[2 * (j % size.points)]),
                                      static_cast<double>(analysis[2 * (j % size.points) + 1]));
          thresholds[j] = r % 4 == 0 ? 0 : r % 4 == 1 ? static_cast<int32_t>(m) : static_cast<int32_t>(r >> 2);
        }
        std::vector<int32_t> fastGains(2 * static_cast<size_t>(size.points) + 2, 0x5A5A5A5A);
        std::vector<int32_t> plainGains = fastGains, fastThresholds = thresholds, plainThresholds = thresholds;
        EXPECT_TRUE(ZR_noisegateGains({fastGains.data(), fastThresholds.data(), analysis.data(), size.bins,
                                       size.points, learning != 0, offset}));
        EXPECT_TRUE(ZR_noisegateGainsPlain({plainGains.data(), plainThresholds.data(), analysis.data(), size.bins,
                                            size.points, learning != 0, offset},
                                           0));
        ASSERT_EQ(fastGains, plainGains) << size.points << " " << offset << " " << learning;
        ASSERT_EQ(fastThresholds, plainThresholds) << size.points << " " << offset << " " << learning;

        // The same gains again (from the thresholds as they were): nothing
        // changes, unless a value they write held something else.
        std::vector<int32_t> again = thresholds;
        const ZR_Noisegate_Gains repeat = {fastGains.data(), again.data(), analysis.data(), size.bins, size.points,
                                           false, offset};
        EXPECT_FALSE(ZR_noisegateGains(repeat)) << size.points << " " << offset;
        EXPECT_FALSE(ZR_noisegateGainsPlain(repeat, 0)) << size.points << " " << offset;
        const size_t last = 2 * static_cast<size_t>(size.bins - 1), end = 2 * static_cast<size_t>(size.points);
        for (size_t at : {size_t(0), size_t(1), last, last + 1, end - 1, end - last, end - last + 1}) {
          for (bool plain : {false, true}) {
            fastGains[at] ^= 1;
            EXPECT_TRUE(plain ? ZR_noisegateGainsPlain(repeat, 0) : ZR_noisegateGains(repeat))
                << "value " << at << " of " << size.points << (plain ? ", plain" : "");
            ASSERT_EQ(fastGains, plainGains);
          }
        }
      }
    }
  }
}

// The split of the impulse response in place against its definition, for
// sizes whose halves the sixteen-at-a-time loop covers whole, in part, or
// not at all: the even values of each half's first half, then zeros.
TEST(NoisegateSplit, TheFastLoopGivesThePlainLoopsBits) {
  std::mt19937 rng(20261218);
  for (int32_t n : {8, 16, 40, 64, 100, 1024}) {
    std::vector<int32_t> v(2 * static_cast<size_t>(n) + 1);
    for (int32_t& x : v) x = static_cast<int32_t>(rng());
    v.back() = 0x5A5A5A5A;
    std::vector<int32_t> expected(v.size(), 0), fast = v, plain = v;
    for (int32_t k = 0; k < n / 2; ++k) {
      expected[static_cast<size_t>(k)] = v[2 * static_cast<size_t>(k)];
      expected[static_cast<size_t>(n + k)] = v[static_cast<size_t>(n + 2 * k)];
    }
    expected.back() = 0x5A5A5A5A;
    ZR_noisegateSplit(fast.data(), n);
    ZR_noisegateSplitPlain(plain.data(), n, 0);
    EXPECT_EQ(plain, expected) << "n " << n;
    EXPECT_EQ(fast, expected) << "n " << n;
  }
}

// The chunk's output in floats, by the loop the plug-in runs and its plain
// twin, against the graph's readout of the same samples times 2^-31:
// random full-range results (sums far beyond 32 bits) and every chunk
// length, so that the eight-at-a-time loop meets every remainder.
TEST(NoisegateCrossfade, FloatReadoutGivesThePlainBits) {
  std::mt19937 rng(20261217);
  std::vector<int32_t> a(2 * 1024), b(2 * 1024);
  for (int32_t& v : a) v = static_cast<int32_t>(rng());
  for (int32_t& v : b) v = static_cast<int32_t>(rng()) >> (rng() % 31);
  const double scale = static_cast<double>(4.656612873077393e-10f);
  for (int32_t n = 1; n <= ZR_Noisegate_Graph::BLOCK; ++n) {
    const int32_t* top = a.data() + 2 * (512 + n - 1);
    const int32_t* topB = b.data() + 2 * (512 + n - 1);
    std::vector<float> fast(static_cast<size_t>(n) + 1, 7.0f), plain(static_cast<size_t>(n));
    ZR_crossfade(fast.data(), top, topB, n, scale);
    ZR_crossfadePlain(plain.data(), top, topB, 0, n, scale);
    for (int32_t d = 0; d < n; ++d) {
      const double v = (static_cast<double>(n - d) * top[-2 * d] + static_cast<double>(d) * topB[-2 * d]) / n;
      ASSERT_EQ(plain[static_cast<size_t>(d)], static_cast<float>(v * scale)) << "n " << n << " d " << d;
      ASSERT_EQ(fast[static_cast<size_t>(d)], plain[static_cast<size_t>(d)]) << "n " << n << " d " << d;
    }
    ASSERT_EQ(fast[static_cast<size_t>(n)], 7.0f) << "n " << n;
  }
}

// The crossfade divides in double precision; the quotient in extended
// precision rounded to double is the same for every chunk length the graph
// runs (the reason is beside readCrossfade).  Random weighted sums of full
// range samples for every n, and sums just off the midpoints of doubles.
TEST(NoisegateCrossfade, DoubleQuotientIsTheExtendedOneRoundedToDouble) {
  std::mt19937_64 rng(20261216);
  for (int32_t n = 1; n <= ZR_Noisegate_Graph::BLOCK; ++n) {
    for (int i = 0; i < 3000; ++i) {
      const uint64_t r = rng();
      const int64_t d = static_cast<int64_t>(r % static_cast<uint64_t>(n));
      int64_t sum = (n - d) * static_cast<int32_t>(r >> 32) + d * static_cast<int32_t>(rng());
      if (i % 3 == 0) {
        // Near n times a midpoint M = (2k+1) 2^(e-53): sum = round(n M) + small.
        const double q = static_cast<double>(sum) / n;
        const double midpoint = q + (std::nextafter(q, 2 * q + 1) - q) / 2;
        sum = static_cast<int64_t>(std::llround(static_cast<long double>(midpoint) * n)) + (i % 7) - 3;
      }
      const double extended = static_cast<double>(static_cast<long double>(sum) / n);
      ASSERT_EQ(static_cast<double>(sum) / n, extended) << "sum " << sum << " n " << n;
    }
  }
}

}  // namespace
