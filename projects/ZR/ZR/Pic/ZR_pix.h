// The 32-bit pixel with straight alpha, rectangles, and the blend of one
// pixel over another that every compositing loop uses.
#pragma once

#include <cstdint>

// One pixel: bytes blue, green, red, alpha in memory (0xAARRGGBB as a
// little-endian word), the layout of a 32-bit device-independent bitmap.
// Alpha is straight: colours are not premultiplied; 255 is opaque.
struct ZR_Pix_A32 {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
  std::uint8_t alpha;
};
static_assert(sizeof(ZR_Pix_A32) == 4, "a pixel is four bytes");
static_assert(alignof(ZR_Pix_A32) == 1, "pixels may sit anywhere in a resource");

// {left, top, right, bottom} in pixels; right and bottom are exclusive.
struct ZR_Rect {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// The larger left and top, the smaller right and bottom.
inline ZR_Rect ZR_intersect(const ZR_Rect& a, const ZR_Rect& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

inline bool ZR_isEmpty(const ZR_Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Blends source pixel `s` over target pixel `t`: every channel moves by
// floor((s - t) * s.alpha / 256), alpha included.  The shift is arithmetic
// (floor, also for negative differences), so an opaque white over black
// gives 254 while an opaque black over white gives 0, and alpha 0 changes
// nothing.  Every result stays within 0..255.
inline void ZR_blend(ZR_Pix_A32& t, const ZR_Pix_A32& s) {
  const std::int32_t a = s.alpha;
  t.red = static_cast<std::uint8_t>(t.red + (((s.red - t.red) * a) >> 8));
  t.green = static_cast<std::uint8_t>(t.green + (((s.green - t.green) * a) >> 8));
  t.blue = static_cast<std::uint8_t>(t.blue + (((s.blue - t.blue) * a) >> 8));
  t.alpha = static_cast<std::uint8_t>(t.alpha + (((s.alpha - t.alpha) * a) >> 8));
}
