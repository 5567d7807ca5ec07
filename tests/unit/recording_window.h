// A window for tests that records what it is asked to repaint.
#pragma once

#include <vector>

#include "Win/ZR_win.h"

class RecordingWin : public ZR_Win {
 public:
  RecordingWin(int32_t w, int32_t h) : ZR_Win(w, h) {}
  void invalidate(const ZR_Rect& area) override { repaints.push_back(area); }
  std::vector<ZR_Rect> repaints;
};
