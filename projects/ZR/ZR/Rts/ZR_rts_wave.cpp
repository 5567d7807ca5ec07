/*
 * Picks the modes to list from the device's answers, and picks where one block of output goes from
 * the mask of finished buffers.
 */
#include "Rts/ZR_rts_wave.h"

void ZR_rtsWaveListModes(ZR_Chain& modes, ZR_RtsWaveAccepts accepts, void* context) {
  static const int32_t bitsOrder[] = {32, 24, 16};
  static const int32_t rateOrder[] = {48000, 96000, 192000, 44100};
  static const int32_t outputOrder[] = {4, 2};
  for (int32_t bits : bitsOrder)
    for (int32_t rate : rateOrder) {
      if (!accepts(context, true, rate, bits, 2)) continue;
      for (int32_t channels : outputOrder)
        if (accepts(context, false, rate, bits, channels))
          modes.insert(&(new ZR_Rts::Mode(rate, bits, rate / 100, channels))->link);
    }
}

ZR_RtsWavePlan ZR_rtsWavePlan(uint32_t doneMask) {
  ZR_RtsWavePlan plan = {0, -1, -1};
  int found[2] = {-1, -1};
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i)
    if (doneMask >> i & 1) {
      // Only the first two free indices are kept, but every set bit counts: mask 0b10110 gives
      // free 3, first 1, second -1.
      if (plan.free < 2) found[plan.free] = i;
      ++plan.free;
    }
  if (plan.free >= 2) plan.first = found[0];
  if (plan.free >= 6) plan.second = found[1];
  return plan;
}
