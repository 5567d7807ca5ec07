// What a host may rely on of the Zuver Aduz plug-in beyond the VST 2
// protocol itself: one source for the plug-in and for the hosts in this
// tree (zuver-aduz, zrhost), which include nothing else of the plug-in.
#pragma once

#include <cstdint>

namespace ZR_HostContract {
enum : int32_t {
  UNIQUE_ID = 942750006,  // "6918" read as a little-endian integer
  // Vendor-specific call that switches learning: index LEARN_SELECTOR,
  // value 0 or 1; answers 1.  The host-visible switch is the editor's learn
  // button; this lets a host without the editor learn too.
  LEARN_SELECTOR = 0x5A416C6E,  // 'ZAln'
  // Samples by which the output lags the input; not reported to the host.
  LATENCY = 511,
  // The saved state: one threshold per frequency bin, then State and Level.
  THRESHOLDS = 513,
  STATE_BYTES = 4 * THRESHOLDS + 8,
};
}  // namespace ZR_HostContract
