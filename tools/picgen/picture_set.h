// The editor's picture set: every picture the editor layout names, drawn
// from code, and its resource file (ZRIF for stills, ZRVF for frame strips).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pic/ZR_pix.h"

namespace picgen {

using Frame = std::vector<ZR_Pix_A32>;  // width x height pixels, rows top to bottom

struct Picture {
  std::string name;  // the resource name, in lower case
  bool strip;        // a frame strip (ZRVF) rather than a still (ZRIF)
  std::int32_t width;
  std::int32_t height;
  std::vector<Frame> frames;  // one for a still
};

// Every picture of the set, in a fixed order.
std::vector<Picture> drawPictureSet();

// The resource file of a picture.
std::vector<unsigned char> encodeZrif(const Picture& picture);
// Frames cut into 4x4 blocks, every distinct block stored once, in the order
// of first use; frame sizes must be multiples of 4 and the distinct blocks
// at most 65536.
std::vector<unsigned char> encodeZrvf(const Picture& picture);
std::vector<unsigned char> encodePicture(const Picture& picture);
// The file name the resource script lists for it: "bgnd.zrif", "knob.zrvf".
std::string fileName(const Picture& picture);

// The meter's index picture layout: bars 0..7 of 4 columns from column
// 1 + 5 bar, segments 0..43 of one row, segment s on row 87 - 2 s.
constexpr std::int32_t kMeterBars = 8;
constexpr std::int32_t kMeterSegments = 44;
constexpr std::int32_t kMeterBarWidth = 4;
inline std::int32_t meterColumn(std::int32_t bar) { return 1 + 5 * bar; }
inline std::int32_t meterRow(std::int32_t segment) { return 87 - 2 * segment; }

}  // namespace picgen
