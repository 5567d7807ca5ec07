// Pictures of 32-bit pixels: mapped in place onto a ZRIF resource or
// allocated by the picture itself, and the compositing of one picture into
// another.
#pragma once

#include <cstdint>

#include "Pic/ZR_pic_base.h"
#if defined(_WIN32)
#include "Pic/ZR_pic_win32.h"
#endif

// The picture widgets and the window hold.  On Windows its pixels are a section bitmap that GDI can draw into and
// blit from; elsewhere they are a plain block.
#if defined(_WIN32)
template <class TPix>
class ZR_Pic : public ZR_Pic_Win32<TPix> {};
#else
template <class TPix>
class ZR_Pic : public ZR_Pic_Base<TPix> {};
#endif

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
