// Pictures of 32-bit pixels: mapped in place onto a ZRIF resource or
// allocated by the picture itself, and the compositing of one picture into
// another.
//
// ZRIF (little-endian): "ZRIF", width int32, height int32, then
// width x height pixels (blue, green, red, alpha), rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Pic/ZR_pix.h"

// Where a bad ZRIF header is reported from.
#define ZR_PIC_MAP_FILE "ZR/Pic/Base"
#define ZR_PIC_MAP_PROC "ZR_Pic_Base<TPix>::map"
enum { ZR_PIC_MAP_LINE = 21 };
#define ZR_PIC_BAD_HEADER "Invalid ZRIF header"
enum { ZR_PIC_HEADER_SIZE = 12 };

template <class TPix>
class ZR_Pic_Base {
 public:
  ZR_Pic_Base() = default;
  // Frees the pixels the picture allocated itself; mapped pixels belong to
  // the module image and are never freed.
  ~ZR_Pic_Base();
  ZR_Pic_Base(const ZR_Pic_Base&) = delete;
  ZR_Pic_Base& operator=(const ZR_Pic_Base&) = delete;

  // Gives the picture width x height pixels of its own (zeroed), releasing
  // any it allocated before.  A size that is not positive, or whose pixels
  // cannot be allocated, leaves the picture empty.
  virtual void resize(std::int32_t width, std::int32_t height);

  // Maps the ZRIF resource of `size` bytes at `resource` in place (no copy).
  // A header whose magic is wrong, whose width or height is not positive, or
  // whose pixels do not fit in `size` bytes is reported as "Invalid ZRIF
  // header" and refused; a null resource (a lookup that has already
  // reported) is refused silently.  A refused map leaves the picture as it
  // was.  The resource must outlive the picture's use of it.
  bool map(const void* resource, std::size_t size);
  // Maps the module's "DATA" resource `name`, with its size as the length.
  bool map(const char* name);

  // First pixel of line y.
  TPix* row(std::int32_t y) const { return data + static_cast<std::ptrdiff_t>(y) * width; }

  std::int32_t width = 0;
  std::int32_t height = 0;
  TPix* data = nullptr;

 private:
  void release();

  TPix* owned_ = nullptr;  // the block resize allocated, when data is one
};

// The picture widgets and the window hold.
template <class TPix>
class ZR_Pic : public ZR_Pic_Base<TPix> {};

extern template class ZR_Pic_Base<ZR_Pix_A32>;

// Blends the rectangle `src` of `source`, repeated in both directions
// (source pixel (x mod width, y mod height)), into `target` with the corner
// (src.left, src.top) at (dx, dy).  Nothing happens when `source` has no
// pixels or `src` is null.  Target pixels outside `target` are skipped.
void composite(const ZR_Pic_Base<ZR_Pix_A32>& source, ZR_Pic_Base<ZR_Pix_A32>& target, std::int32_t dx,
               std::int32_t dy, const ZR_Rect* src);

// The part of `src` whose pixels land inside `target` when src's corner goes
// to (dx, dy); the same offsets keep applying to the returned rectangle.
ZR_Rect ZR_clipToTarget(const ZR_Rect& src, const ZR_Pic_Base<ZR_Pix_A32>& target, std::int32_t dx,
                        std::int32_t dy);

// Reads a little-endian int32 from four bytes.
inline std::int32_t ZR_readInt32(const unsigned char* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
