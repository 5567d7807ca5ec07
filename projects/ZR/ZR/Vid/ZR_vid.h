// Frame strips: a ZRVF resource mapped in place and drawn block by block.
//
// ZRVF (little-endian): "ZRVF", frame width int32, frame height int32,
// block count B int32, frame count F int32; then B blocks of 4x4 pixels
// (64 bytes each, row after row); then for every frame BH rows of BW
// unsigned 16-bit block numbers, BW = (width - 1) / 4 + 1 and
// BH = (height - 1) / 4 + 1.  Every distinct block is stored once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Pic/ZR_pic.h"

// Where a bad ZRVF header is reported from.
#define ZR_VID_MAP_FILE "ZR/Vid"
#define ZR_VID_MAP_PROC "ZR_Vid::map"
enum { ZR_VID_MAP_LINE = 14 };
#define ZR_VID_BAD_HEADER "Invalid ZRVF header"
enum { ZR_VID_HEADER_SIZE = 20, ZR_VID_BLOCK_BYTES = 64 };

class ZR_Vid {
 public:
  // Maps the ZRVF resource of `size` bytes at `resource` in place.  A
  // header whose magic is wrong, whose sizes or counts are not positive,
  // whose blocks and block numbers do not fit in `size` bytes, or any of
  // whose block numbers is not below the block count is reported as
  // "Invalid ZRVF header" and refused; a null resource (a lookup that has
  // already reported) is refused silently.  A refused map leaves the strip
  // as it was.  Every block number is checked here once, so drawing needs
  // no check per block.
  bool map(const void* resource, std::size_t size);
  // Maps the module's "DATA" resource `name`, with its size as the length.
  bool map(const char* name);

  // Blends the rectangle `src` of frame `frame` into `target` with src's
  // corner at (dx, dy).  The part of `src` outside the frame and pixels
  // that would land outside `target` are skipped.  Returns false, drawing
  // nothing, when nothing is mapped or `frame` is not in [0, frameCount).
  bool drawFrame(std::int32_t frame, ZR_Pic_Base<ZR_Pix_A32>& target, std::int32_t dx, std::int32_t dy,
                 const ZR_Rect& src) const;

  // Block number of block column bx, block row by of frame `frame`.
  std::uint16_t blockNumber(std::int32_t frame, std::int32_t by, std::int32_t bx) const;
  // Pixel (x, y) of frame `frame`, or null when nothing is mapped or the
  // frame or the point lies outside the strip.
  const ZR_Pix_A32* pixel(std::int32_t frame, std::int32_t x, std::int32_t y) const;
  // `frame` limited to [0, frameCount - 1] (0 for an empty strip): the frame
  // a widget shows and hit-tests whatever value it was given.
  std::int32_t clampFrame(std::int32_t frame) const {
    return frame < 0 || frameCount <= 0 ? 0 : frame >= frameCount ? frameCount - 1 : frame;
  }
  // Block columns and rows of one frame.
  std::int32_t blockColumns() const { return (width - 1) / 4 + 1; }
  std::int32_t blockRows() const { return (height - 1) / 4 + 1; }

  std::int32_t blockCount = 0;
  std::int32_t frameCount = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  const ZR_Pix_A32* blocks = nullptr;
  // The first block number: 16-bit little-endian values, read byte by byte
  // (the resource gives them no alignment).
  const unsigned char* frameIndex = nullptr;
};
