// A contact sheet of the picture set for looking at it: two editors put
// together from the pictures at the layout's places (the gate on, with
// meter bars lit, and off), then every picture and frame, enlarged, on a
// checkerboard that shows transparency.
#pragma once

#include <vector>

#include "picture_set.h"

namespace picgen {

struct Sheet {
  std::int32_t width;
  std::int32_t height;
  std::vector<ZR_Pix_A32> pixels;
};

Sheet contactSheet(const std::vector<Picture>& set);

}  // namespace picgen
