// Shared by the real-time audio tests under Wine.
#pragma once

#include <windows.h>

#include <string>

#include "ZR_cfuncs.h"
#include "Rts/ZR_rts.h"

// The file ALSA's file plugin records the wave output into (a Unix path).
extern std::string g_waveFile;

// Registers the tests' ASIO driver (beside the program) under the driver
// list and its classes, afresh.
bool registerTestDrivers();

// Milliseconds on a steady clock.
inline double nowMs() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Waits until `done()` holds or `ms` pass; true when it held.
template <class Done>
bool waitFor(Done done, double ms) {
  double until = nowMs() + ms;
  while (!done()) {
    if (nowMs() > until) return false;
    Sleep(2);
  }
  return true;
}

// Item `i` of a list, null past its end.
template <class T = ZR_Rts::Chan>
T* nth(ZR_Chain& list, int i = 0) {
  ZR_Chain_Item* item = list.first();
  while (i-- > 0 && !list.isEnd(item)) item = item->next;
  return list.isEnd(item) ? nullptr : static_cast<T*>(item->data);
}
