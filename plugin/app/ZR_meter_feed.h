// The editor meter's values: the input's level per octave band against the
// gate's threshold in that band, computed on the audio thread and handed to
// the user-interface thread, which draws them.  The audio thread never
// touches the meter widget or the window: it only publishes a snapshot.
#pragma once

#include <atomic>
#include <cstdint>

struct ZR_MeterLevels {
  enum { BANDS = 8 };
  // Bar level and threshold (the bar's reference level) per band, 0 at
  // -144 dB and 1 at full scale.
  float level[BANDS];
  float reference[BANDS];
  // 0 while the gate is off: the bars then drop to 0 and the references
  // keep what they showed.
  std::int32_t on;
};

// The band levels from the analysis spectrum `spectrum` ((re, im) pairs,
// `points` of them, full scale 2^31 - 1) and the per-bin `thresholds`
// (`count` of them).  Band b covers the bins [2^(b-1), 2^b) (band 0 bin 0),
// so bins 0..127 are shown.  Each band's mean magnitude, and mean
// threshold, becomes r = (max(20 log10(mean), -144) + 144) / 144, a mean of
// 0 counting as 1e-12.  Inputs too short for the eight bands give zeros.
void ZR_meterLevels(const std::int32_t* spectrum, std::int32_t points, const std::int32_t* thresholds,
                    std::int32_t count, bool on, ZR_MeterLevels& out);

// A single-slot mailbox from one writer thread (audio) to one reader thread
// (user interface): the writer never waits and never allocates; the reader
// gets either the newest complete snapshot or, when it raced a write,
// nothing this time (it asks again at its next tick).
class ZR_MeterMailbox {
 public:
  ZR_MeterMailbox();
  // Writer only.
  void publish(const ZR_MeterLevels& levels);
  // Reader only: true with the newest snapshot when one arrived since the
  // last successful take.
  bool take(ZR_MeterLevels& levels);

 private:
  enum { WORDS = 2 * ZR_MeterLevels::BANDS + 1 };
  std::atomic<std::uint32_t> sequence_;  // odd while a write is in progress
  std::atomic<std::uint32_t> words_[WORDS];
  std::uint32_t taken_ = 0;  // reader's: the sequence last taken
};
