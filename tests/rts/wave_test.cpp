// The wave back-end on Wine's wave devices (ALSA's null device, or its file
// plugin recording what is played): modes, buffers, the processing calls,
// what reaches the device, and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "Rts/ZR_rts_win32.h"
#include "rts_test_support.h"

namespace {

ZR_Rts_Win32* g_wave = nullptr;
std::atomic<int> g_calls{0};
std::atomic<int> g_faults{0};   // calls that found the instance in a state it must not be in
std::atomic<bool> g_inside{false};

// What the first call saw.
struct Seen {
  unsigned char* in[2];
  unsigned char* out[4];
  uint32_t inFormat[2], outFormat[4];
  int32_t inCount, outCount;
} g_seen;

// Sample k of channel `ch` in block `b`: never 0, and b can be read back
// from the first frame (7919 is invertible modulo 30000).
int16_t pattern(int b, int frame, int ch) { return static_cast<int16_t>((b * 7919L + frame * 31L + ch * 12345L) % 30000 + 1); }

void process() {
  g_inside = true;
  ZR_Rts_Win32* rts = g_wave;
  ZR_Rts::Mode* m = rts->current;
  int b = g_calls.load();
  if (!m || rts->outputs.count != m->channels || rts->inputs.count != 2) {
    ++g_faults;
  } else {
    if (b == 0) {
      for (int k = 0; k < 2; ++k) {
        g_seen.in[k] = nth(rts->inputs, k)->data;
        g_seen.inFormat[k] = nth(rts->inputs, k)->format;
      }
      for (int k = 0; k < m->channels && k < 4; ++k) {
        g_seen.out[k] = nth(rts->outputs, k)->data;
        g_seen.outFormat[k] = nth(rts->outputs, k)->format;
      }
      g_seen.inCount = nth(rts->inputs, 0)->count;
      g_seen.outCount = nth(rts->outputs, 0)->count;
    }
    if (m->bits == 16) {
      int k = 0;
      ZR_CHAIN_FOR(ZR_Rts::Chan, out, rts->outputs) {
        int stride = out->format & 0xFF;
        for (int f = 0; f < out->count; ++f) {
          int16_t v = pattern(b, f, k);
          std::memcpy(out->data + f * stride, &v, 2);
        }
        ++k;
      }
    }
  }
  g_calls = b + 1;
  g_inside = false;
}

ZR_Rts::Mode* findMode(ZR_Rts& rts, int rate, int bits, int channels) {
  ZR_CHAIN_FOR(ZR_Rts::Mode, m, rts.modes)
  if (m->rate == rate && m->bits == bits && m->channels == channels) return m;
  return nullptr;
}

class Wave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZR_Rts_Win32::classInit(process), ZR_OK);
    g_wave = static_cast<ZR_Rts_Win32*>(ZR_Rts_Win32::classList.first()->data);
    ASSERT_EQ(g_wave->init(), ZR_OK);
    g_calls = 0;
    g_faults = 0;
  }
  void TearDown() override {
    EXPECT_EQ(g_wave->exit(), ZR_OK);
    EXPECT_EQ(g_faults.load(), 0);
  }
  // Starts in `m` and waits for `calls` processing calls.
  void run(ZR_Rts::Mode* m, int calls) {
    ASSERT_NE(m, nullptr);
    int before = g_calls;
    ASSERT_EQ(g_wave->mode(m), ZR_OK);
    ASSERT_TRUE(waitFor([&] { return g_calls >= before + calls; }, 10000)) << g_calls << " calls";
  }
  // Stops and checks that no call runs after free returned.
  void stop() {
    double t = nowMs();
    ASSERT_EQ(g_wave->free(), ZR_OK);
    int after = g_calls;
    EXPECT_FALSE(g_inside);
    EXPECT_LT(nowMs() - t, 5000) << "free waited for nothing";
    Sleep(100);
    EXPECT_EQ(g_calls, after) << "processing after free";
    EXPECT_EQ(g_wave->current, nullptr);
    EXPECT_EQ(g_wave->outputs.count, 0);
  }
};

TEST_F(Wave, OneInstanceNamedWindowsListedOnce) {
  EXPECT_STREQ(g_wave->name, "Windows");
  EXPECT_EQ(ZR_Rts_Win32::classInit(process), ZR_OK);
  EXPECT_EQ(ZR_Rts_Win32::classList.count, 1);
  int listed = 0;
  ZR_CHAIN_FOR(ZR_Rts, r, ZR_Rts_instances) listed += r == g_wave;
  EXPECT_EQ(listed, 1);
}

TEST_F(Wave, ListsWhatTheDeviceOpensAndStereoInputs) {
  // The device asked directly, in the listing's order.
  std::vector<std::string> want;
  for (int bits : {32, 24, 16})
    for (int rate : {48000, 96000, 192000, 44100}) {
      WAVEFORMATEX w = {};
      w.wFormatTag = WAVE_FORMAT_PCM;
      w.nChannels = 2;
      w.nSamplesPerSec = rate;
      w.wBitsPerSample = bits;
      w.nBlockAlign = 2 * bits / 8;
      w.nAvgBytesPerSec = rate * w.nBlockAlign;
      if (waveInOpen(nullptr, 0, &w, 0, 0, WAVE_FORMAT_QUERY | WAVE_MAPPED | WAVE_FORMAT_DIRECT)) continue;
      for (int ch : {4, 2}) {
        w.nChannels = ch;
        w.nBlockAlign = ch * bits / 8;
        w.nAvgBytesPerSec = rate * w.nBlockAlign;
        if (!waveOutOpen(nullptr, 0, &w, 0, 0, WAVE_FORMAT_QUERY | WAVE_MAPPED | WAVE_FORMAT_DIRECT))
          want.push_back(ZR_Rts::Mode(rate, bits, rate / 100, ch).description);
      }
    }
  std::vector<std::string> got;
  ZR_CHAIN_FOR(ZR_Rts::Mode, m, g_wave->modes) {
    got.push_back(m->description);
    EXPECT_EQ(m->frames, m->rate / 100);
  }
  EXPECT_EQ(got, want);
  ASSERT_FALSE(got.empty()) << "Wine offers no wave device here";
  ASSERT_EQ(g_wave->inputs.count, 2);
  EXPECT_STREQ(nth(g_wave->inputs, 0)->name, "Left");
  EXPECT_STREQ(nth(g_wave->inputs, 1)->name, "Right");
  // Again: the same lists, not twice as long.
  ASSERT_EQ(g_wave->init(), ZR_OK);
  EXPECT_EQ(g_wave->modes.count, static_cast<int>(want.size()));
  EXPECT_EQ(g_wave->inputs.count, 2);
}

TEST_F(Wave, QuadroChannelsInterleaveInTheirBuffers) {
  ZR_Rts::Mode* m = findMode(*g_wave, 48000, 16, 4);
  run(m, 3);
  stop();
  EXPECT_EQ(g_seen.inCount, 480);
  EXPECT_EQ(g_seen.outCount, 480);
  EXPECT_EQ(g_seen.inFormat[0], 0x1004u);
  EXPECT_EQ(g_seen.inFormat[1], 0x1004u);
  EXPECT_EQ(g_seen.in[1], g_seen.in[0] + 2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(g_seen.outFormat[k], 0x1008u);
    EXPECT_EQ(g_seen.out[k], g_seen.out[0] + 2 * k);
  }
  // The buffers do not overlap: output 8 x 3840 bytes, then input.
  EXPECT_TRUE(g_seen.in[0] >= g_seen.out[0] + 3840 || g_seen.in[0] + 1920 <= g_seen.out[0]);
}

TEST_F(Wave, TwentyFourBitStereo) {
  ZR_Rts::Mode* m = findMode(*g_wave, 44100, 24, 2);
  run(m, 3);
  stop();
  EXPECT_EQ(g_seen.inFormat[1], 0x1806u);
  EXPECT_EQ(g_seen.in[1], g_seen.in[0] + 3);
  EXPECT_EQ(g_seen.outFormat[1], 0x1806u);
  EXPECT_EQ(g_seen.out[1], g_seen.out[0] + 3);
  EXPECT_EQ(g_seen.outCount, 441);
}

TEST_F(Wave, RefusesAModeOfAnotherList) {
  ZR_Rts::Mode foreign(48000, 16, 480, 6);
  EXPECT_EQ(g_wave->mode(&foreign), ZR_ERROR_AUDIO);
  EXPECT_EQ(g_wave->current, nullptr);
  EXPECT_EQ(g_wave->outputs.count, 0);
}

TEST_F(Wave, FreeWithNothingOpenReturnsAtOnce) {
  double t = nowMs();
  EXPECT_EQ(g_wave->free(), ZR_OK);
  EXPECT_EQ(g_wave->free(), ZR_OK);
  EXPECT_LT(nowMs() - t, 1000);
}

TEST_F(Wave, ModeAgainWhileRunningSwitchesCleanly) {
  run(findMode(*g_wave, 48000, 16, 4), 5);
  run(findMode(*g_wave, 48000, 16, 2), 5);
  EXPECT_EQ(g_wave->outputs.count, 2);
  EXPECT_EQ(g_wave->current, findMode(*g_wave, 48000, 16, 2));
  stop();
}

TEST_F(Wave, ExitWhileRunningStopsTheDevice) {
  run(findMode(*g_wave, 48000, 16, 2), 5);
  ASSERT_EQ(g_wave->exit(), ZR_OK);
  int after = g_calls;
  Sleep(100);
  EXPECT_EQ(g_calls, after);
  EXPECT_EQ(g_wave->current, nullptr);
  EXPECT_EQ(g_wave->modes.count + g_wave->inputs.count + g_wave->outputs.count, 0);
}

// Many starts and stops while the callback runs: free never deletes what a
// processing call is using, and no call comes after it.
TEST_F(Wave, StartsAndStopsRepeatedly) {
  for (int i = 0; i < 15; ++i) {
    run(findMode(*g_wave, 48000, 16, i % 2 ? 2 : 4), 2 + i % 3);
    stop();
  }
}

// What the device played, recorded by ALSA's file plugin: whole blocks as
// the processing function wrote them, byte for byte, the first at the
// start; each either new or a replay of a block played before (a doubled
// buffer), with silence in between where the device ran dry.
TEST_F(Wave, PlaysWhatTheProcessingFunctionWrote) {
  if (g_waveFile.empty()) GTEST_SKIP() << "no --wave-file: the output is not recorded here";
  ZR_Rts::Mode* m = findMode(*g_wave, 48000, 16, 2);
  run(m, 200);
  stop();
  int produced = g_calls;
  std::string path = "Z:" + g_waveFile;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  std::vector<int16_t> s;
  int16_t v;
  while (std::fread(&v, 2, 1, f) == 1) s.push_back(v);
  std::fclose(f);
  ASSERT_EQ(s.size() % 2, 0u);
  const int frames = 480;
  size_t p = 0;
  std::vector<int> blocks;
  int newest = -1, silentFrames = 0, cut = 0;
  long inverse = 0;  // of 7919 modulo 30000
  for (long x = 1; x < 30000; ++x)
    if (7919L * x % 30000 == 1) inverse = x;
  while (p + 1 < s.size()) {
    if (s[p] == 0 && s[p + 1] == 0) {
      ++silentFrames;
      p += 2;
      continue;
    }
    int b = static_cast<int>((s[p] - 1) * inverse % 30000);
    ASSERT_LT(b, produced) << "frame " << p / 2 << " holds no block";
    // Stopping resets the output device, which may cut the last block
    // short: then nothing but silence follows.
    size_t end = std::min(s.size(), p + 2 * frames);
    size_t match = p;
    while (match < end && s[match] == pattern(b, static_cast<int>((match - p) / 2), static_cast<int>((match - p) % 2)))
      ++match;
    if (match < p + 2 * frames) {
      ASSERT_TRUE(std::all_of(s.begin() + match, s.end(), [](int16_t x) { return x == 0; }))
          << "block " << b << " differs at frame " << (match - p) / 2 << ", channel " << (match - p) % 2;
      ++cut;
      break;
    }
    if (b > newest) {
      newest = b;
    } else {
      EXPECT_NE(std::find(blocks.begin(), blocks.end(), b), blocks.end()) << "block " << b << " replayed unplayed";
    }
    blocks.push_back(b);
    p += 2 * frames;
  }
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0], 0);
  // The null device is not paced: most blocks are dropped, but far from all.
  EXPECT_GE(blocks.size(), 10u);
  std::printf("recorded %zu whole blocks of %d produced (%d new), %d cut short, %d silent frames\n", blocks.size(),
              produced, newest + 1, cut, silentFrames);
}

}  // namespace
