// The wave back-end's decisions, apart from the Windows calls that carry
// them out (ZR_rts_win32.cpp): which modes to list, and which output
// buffers a recorded buffer's block goes into.
#pragma once

#include <cstdint>

#include "Rts/ZR_rts.h"

enum { ZR_RTS_WAVE_BUFFERS = 8 };

// Whether the device opens stereo input (input true, channels 2) or output
// with `channels` channels at this rate and resolution.
typedef bool (*ZR_RtsWaveAccepts)(void* context, bool input, int32_t rate, int32_t bits, int32_t channels);

// Appends the modes the device accepts: for bits 32, 24, 16 and rates
// 48000, 96000, 192000, 44100, where stereo input opens, one mode per
// output channel count that opens, 4 before 2; buffers of 10 ms.
void ZR_rtsWaveListModes(ZR_Chain& modes, ZR_RtsWaveAccepts accepts, void* context);

// Where one processing call's output goes, given the done flags of the
// eight output buffers (bit i set: buffer i is back from the device).
// Fewer than two free: the block is dropped (written to a spare buffer the
// device never owns).  Otherwise it goes into the first free buffer, and
// when six or more are free (the queue nearly empty) the second free one
// is queued too, replaying whatever it last held.
struct ZR_RtsWavePlan {
  int free;    // free output buffers
  int first;   // first free buffer, -1 when the block is dropped
  int second;  // second free buffer queued as well, -1 for none
};
ZR_RtsWavePlan ZR_rtsWavePlan(uint32_t doneMask);
