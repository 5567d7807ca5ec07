/*
 * Turns a spectrum and per-bin thresholds into eight octave-band meter values, and hands those
 * snapshots from the audio thread to the interface thread. The mailbox counter goes odd while the
 * writer stores each value as a raw 32-bit word, and even after. The reader keeps its copy only
 * when the counter was even and unchanged across the copy.
 */
#include "ZR_meter_feed.h"

#include <cmath>
#include <cstring>

namespace {

// Scales a 32-bit component so that 2^31 - 1 becomes 1.0.
const long double kFullScale = 1.0L / 2147483647.0L;

// A band's mean as the meter's 0..1 scale: -144 dB (and anything below or
// not a number) is 0, 0 dB is 1.
float meterScale(long double mean) {
  if (mean == 0.0L) mean = 1e-12L;
  long double d = 20.0L * std::log10(mean);
  // The negated test also catches NaN, which fails every comparison; e.g. mean 0.5 gives d of
  // about -6.02 and a result of about 0.958.
  if (!(d >= -144.0L)) d = -144.0L;
  return static_cast<float>((d + 144.0L) * (1.0L / 144.0L));
}

std::uint32_t bitsOf(float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

float floatOf(std::uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

}  // namespace

void ZR_meterLevels(const std::int32_t* spectrum, std::int32_t points, const std::int32_t* thresholds,
                    std::int32_t count, bool on, ZR_MeterLevels& out) {
  const std::int32_t shownBins = 1 << (ZR_MeterLevels::BANDS - 1);
  out.on = on ? 1 : 0;
  if (!spectrum || !thresholds || points < shownBins || count < shownBins) {
    for (int b = 0; b < ZR_MeterLevels::BANDS; ++b) out.level[b] = out.reference[b] = 0.0f;
    return;
  }
  std::int32_t bin = 0;
  for (int b = 0; b < ZR_MeterLevels::BANDS; ++b) {
    // Bins carry over between bands: band 0 is bin 0, band 1 bin 1, band 2 bins 2 and 3, band 7
    // bins 64 to 127, so no band is empty and the division below never divides by zero.
    const std::int32_t end = b == 0 ? 1 : 1 << b;
    long double magnitude = 0.0L, threshold = 0.0L;
    const std::int32_t first = bin;
    for (; bin < end; ++bin) {
      const long double re = spectrum[2 * bin] * kFullScale;
      const long double im = spectrum[2 * bin + 1] * kFullScale;
      magnitude += std::sqrt(re * re + im * im);
      threshold += thresholds[bin] * kFullScale;
    }
    const long double bins = static_cast<long double>(bin - first);
    out.level[b] = meterScale(magnitude / bins);
    out.reference[b] = meterScale(threshold / bins);
  }
}

ZR_MeterMailbox::ZR_MeterMailbox() : sequence_(0) {
  for (auto& w : words_) w.store(0, std::memory_order_relaxed);
}

void ZR_MeterMailbox::publish(const ZR_MeterLevels& levels) {
  const std::uint32_t s = sequence_.load(std::memory_order_relaxed);
  sequence_.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (int b = 0; b < ZR_MeterLevels::BANDS; ++b) {
    words_[b].store(bitsOf(levels.level[b]), std::memory_order_relaxed);
    words_[ZR_MeterLevels::BANDS + b].store(bitsOf(levels.reference[b]), std::memory_order_relaxed);
  }
  words_[WORDS - 1].store(static_cast<std::uint32_t>(levels.on), std::memory_order_relaxed);
  sequence_.store(s + 2, std::memory_order_release);
}

bool ZR_MeterMailbox::take(ZR_MeterLevels& levels) {
  const std::uint32_t before = sequence_.load(std::memory_order_acquire);
  // sequence_ and taken_ both start at 0, so take answers false until the first publish moves the
  // counter to 2; an odd value means a write is under way.
  if (before == taken_ || (before & 1u)) return false;
  std::uint32_t w[WORDS];
  for (int i = 0; i < WORDS; ++i) w[i] = words_[i].load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (sequence_.load(std::memory_order_relaxed) != before) return false;
  for (int b = 0; b < ZR_MeterLevels::BANDS; ++b) {
    levels.level[b] = floatOf(w[b]);
    levels.reference[b] = floatOf(w[ZR_MeterLevels::BANDS + b]);
  }
  levels.on = static_cast<std::int32_t>(w[WORDS - 1]);
  taken_ = before;
  return true;
}
