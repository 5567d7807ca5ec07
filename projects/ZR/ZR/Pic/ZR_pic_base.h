// The picture base: 32-bit pixels mapped in place onto a ZRIF resource or
// allocated by the picture itself.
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

 protected:
  // Frees the block resize allocated, if any.
  void release();

 private:

  TPix* owned_ = nullptr;  // the block resize allocated, when data is one
};

extern template class ZR_Pic_Base<ZR_Pix_A32>;
