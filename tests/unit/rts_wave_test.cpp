// The wave back-end's decisions: the modes it lists for what a device
// accepts, and where each block's output goes, run against a simulated
// device with a clock of its own.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Rts/ZR_rts_wave.h"

namespace {

std::vector<std::string> descriptions(ZR_Chain& modes) {
  std::vector<std::string> out;
  ZR_CHAIN_FOR(ZR_Rts::Mode, m, modes) out.push_back(m->description);
  return out;
}

TEST(RtsWaveModes, A44kSixteenBitDeviceYieldsQuadroBeforeStereo) {
  ZR_Chain modes;
  ZR_rtsWaveListModes(modes, [](void*, bool, int32_t rate, int32_t bits, int32_t) { return rate == 44100 && bits == 16; },
                      nullptr);
  EXPECT_EQ(descriptions(modes), (std::vector<std::string>{" 44.1 kHz, 16 bit, quadro", " 44.1 kHz, 16 bit, stereo"}));
  ZR_CHAIN_FOR(ZR_Rts::Mode, m, modes) { EXPECT_EQ(m->frames, 441); }
  ZR_Rts_deleteAll<ZR_Rts::Mode>(modes);
}

TEST(RtsWaveModes, OrderAndTheInputGate) {
  // Input only at 16 bits; stereo output everywhere, four channels at 96 kHz.
  struct Asked {
    bool input;
    int32_t rate, bits, channels;
  };
  std::vector<Asked> asked;
  ZR_Chain modes;
  ZR_rtsWaveListModes(
      modes,
      [](void* log, bool input, int32_t rate, int32_t bits, int32_t channels) {
        static_cast<std::vector<Asked>*>(log)->push_back({input, rate, bits, channels});
        if (input) return bits == 16 && channels == 2;
        return channels == 2 || rate == 96000;
      },
      &asked);
  EXPECT_EQ(descriptions(modes), (std::vector<std::string>{" 48.0 kHz, 16 bit, stereo", " 96.0 kHz, 16 bit, quadro",
                                                           " 96.0 kHz, 16 bit, stereo", "192.0 kHz, 16 bit, stereo",
                                                           " 44.1 kHz, 16 bit, stereo"}));
  // 12 input tests, output tested only behind the 4 that opened, 4 then 2.
  ASSERT_EQ(asked.size(), 12u + 8u);
  EXPECT_TRUE(asked[0].input && asked[0].bits == 32 && asked[0].rate == 48000);
  EXPECT_TRUE(asked[8].input && asked[8].bits == 16 && asked[8].rate == 48000);
  EXPECT_TRUE(!asked[9].input && asked[9].channels == 4 && asked[10].channels == 2);
  ZR_Rts_deleteAll<ZR_Rts::Mode>(modes);
}

TEST(RtsWavePlan, FreeBuffersDecideDropWriteOrDouble) {
  struct Case {
    uint32_t done;
    int free, first, second;
  };
  const Case cases[] = {
      {0xFF, 8, 0, 1},   // the first call after a start: two queued, the second silent
      {0x00, 0, -1, -1}, {0x80, 1, -1, -1},  // dropped
      {0x90, 2, 4, -1},  {0xF8, 5, 3, -1},   // written
      {0xFC, 6, 2, 3},   {0x7E, 6, 1, 2},   // doubled
  };
  for (const Case& c : cases) {
    ZR_RtsWavePlan p = ZR_rtsWavePlan(c.done);
    EXPECT_EQ(p.free, c.free) << std::hex << c.done;
    EXPECT_EQ(p.first, c.first) << std::hex << c.done;
    EXPECT_EQ(p.second, c.second) << std::hex << c.done;
  }
}

// A device with its own clock plays one queued buffer per 10 ms tick,
// while the input side delivers blocks at a drifting rate, in bursts: the
// rule keeps the output queue between its bounds and never hands the block
// a buffer the device holds.
TEST(RtsWavePlan, OutputQueueStaysBoundedAgainstADriftingDevice) {
  for (int inputPer100Ticks : {90, 100, 110}) {
    for (int burst : {1, 4}) {
      uint32_t done = 0xFF;
      std::deque<int> queue;
      int produced = 0, dropped = 0, doubled = 0, underruns = 0, maxQueued = 0;
      long credit = 0;
      for (int tick = 0; tick < 20000; ++tick) {
        credit += inputPer100Ticks;
        while (credit >= 100L * burst) {  // a burst of input blocks
          credit -= 100L * burst;
          for (int b = 0; b < burst; ++b) {
            ZR_RtsWavePlan p = ZR_rtsWavePlan(done);
            ++produced;
            if (p.first < 0) {
              ++dropped;
              continue;
            }
            for (int i : {p.first, p.second}) {
              if (i < 0) continue;
              ASSERT_TRUE(done >> i & 1) << "a buffer the device still holds";
              done &= ~(1u << i);
              queue.push_back(i);
            }
            if (p.second >= 0) ++doubled;
          }
        }
        maxQueued = std::max<int>(maxQueued, static_cast<int>(queue.size()));
        if (queue.empty()) {
          if (tick > 100) ++underruns;
        } else {
          done |= 1u << queue.front();
          queue.pop_front();
        }
      }
      SCOPED_TRACE(testing::Message() << inputPer100Ticks << " blocks per 100 ticks, bursts of " << burst);
      EXPECT_LE(maxQueued, 8);
      if (burst == 1) {
        EXPECT_LE(maxQueued, 7) << "dropping keeps at least one buffer free";
        // A slow input is filled by doubling, a fast one shed by dropping.
        if (inputPer100Ticks < 100) {
          EXPECT_GT(doubled, 0);
        }
        if (inputPer100Ticks > 100) {
          EXPECT_GT(dropped, 0);
        }
        EXPECT_EQ(underruns, 0);
      }
    }
  }
}

}  // namespace
