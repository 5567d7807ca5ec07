// Pictures: mapping ZRIF resources, own pixel blocks, compositing.
#include "Pic/ZR_pic.h"

#include <cstring>
#include <new>

#include "ZR_cfuncs.h"

namespace {

// Passes the module's error function the fixed file, line and procedure of the ZRIF header check,
// with the build's date and time.
void reportBadHeader() {
  ZR_error_func(const_cast<char*>(ZR_PIC_MAP_FILE), ZR_PIC_MAP_LINE, const_cast<char*>(ZR_PIC_MAP_PROC),
                const_cast<char*>(__DATE__), const_cast<char*>(__TIME__), ZR_PIC_BAD_HEADER);
}

// x mod m in 0..m-1 for any x (m > 0).
std::int32_t wrap(std::int32_t x, std::int32_t m) {
  // The remainder of % takes the sign of x, so a negative one is moved up by m: wrap(-1, 5) is -1
  // + 5 = 4, and wrap(7, 5) is 2.
  std::int32_t r = x % m;
  return r < 0 ? r + m : r;
}

// Saturates instead of wrapping, so a corner pushed past the 32-bit range by a large offset stays
// at the far end, and the intersection still keeps the correct side.
std::int32_t clampToInt32(std::int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}

}  // namespace

template <class TPix>
ZR_Pic_Base<TPix>::~ZR_Pic_Base() {
  release();
}

template <class TPix>
void ZR_Pic_Base<TPix>::release() {
  delete[] owned_;
  owned_ = nullptr;
}

template <class TPix>
void ZR_Pic_Base<TPix>::resize(std::int32_t newWidth, std::int32_t newHeight) {
  // The picture is emptied before any check, so a refused size leaves zero width, zero height and
  // no data rather than the previous pixels.
  release();
  data = nullptr;
  width = 0;
  height = 0;
  if (newWidth <= 0 || newHeight <= 0) return;
  // Computed in 64 bits because 65536 x 65536 = 2^32 would overflow 32; the next line refuses a
  // count whose size in bytes does not fit in size_t.
  const std::uint64_t count = static_cast<std::uint64_t>(newWidth) * static_cast<std::uint64_t>(newHeight);
  if (count > SIZE_MAX / sizeof(TPix)) return;
  // The trailing () zeroes the pixels, and nothrow turns a failed allocation into an empty picture
  // rather than an exception.
  TPix* block = new (std::nothrow) TPix[static_cast<std::size_t>(count)]();
  if (!block) return;
  owned_ = block;
  data = block;
  width = newWidth;
  height = newHeight;
}

template <class TPix>
bool ZR_Pic_Base<TPix>::map(const void* resource, std::size_t size) {
  if (!resource) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(resource);
  if (size < ZR_PIC_HEADER_SIZE || std::memcmp(bytes, "ZRIF", 4) != 0) {
    reportBadHeader();
    return false;
  }
  const std::int32_t w = ZR_readInt32(bytes + 4);
  const std::int32_t h = ZR_readInt32(bytes + 8);
  // Both positive, so the product (below 2^62) cannot overflow 64 bits.
  if (w <= 0 || h <= 0 ||
      static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) >
          (static_cast<std::uint64_t>(size) - ZR_PIC_HEADER_SIZE) / sizeof(TPix)) {
    reportBadHeader();
    return false;
  }
  // The old block is freed only after every check has passed, so a refused map leaves the picture
  // unchanged.
  release();
  width = w;
  height = h;
  // Mapped pixels are never written through this picture (see the header).
  data = reinterpret_cast<TPix*>(const_cast<unsigned char*>(bytes + ZR_PIC_HEADER_SIZE));
  return true;
}

template <class TPix>
bool ZR_Pic_Base<TPix>::map(const char* name) {
  const unsigned char* bytes = ZR_resource(name);
  if (!bytes) return false;
  return map(bytes, static_cast<std::size_t>(ZR_resourceSize(name)));
}

// The definitions live only in this file; the header's extern declaration makes every other file
// use this instantiation.
template class ZR_Pic_Base<ZR_Pix_A32>;

ZR_Rect ZR_clipToTarget(const ZR_Rect& src, const ZR_Pic_Base<ZR_Pix_A32>& target, std::int32_t dx,
                        std::int32_t dy) {
  // Target column c takes source column c - dx + src.left.
  const std::int64_t left = static_cast<std::int64_t>(src.left) - dx;
  const std::int64_t top = static_cast<std::int64_t>(src.top) - dy;
  // The target's area expressed in source coordinates. With src {0,0,10,10}, dx = -3 and a target
  // 5 wide, left is 3, so columns 3..7 are kept, and they land on target columns 0..4.
  const ZR_Rect inTarget = {clampToInt32(left), clampToInt32(top), clampToInt32(left + target.width),
                            clampToInt32(top + target.height)};
  return ZR_intersect(src, inTarget);
}

void composite(const ZR_Pic_Base<ZR_Pix_A32>& source, ZR_Pic_Base<ZR_Pix_A32>& target, std::int32_t dx,
               std::int32_t dy, const ZR_Rect* src) {
  if (!src || !source.data || source.width <= 0 || source.height <= 0 || !target.data) return;
  const ZR_Rect r = ZR_clipToTarget(*src, target, dx, dy);
  if (ZR_isEmpty(r)) return;
  // Offsets from source coordinates to target ones; inside r every target
  // coordinate lies within the target, so these fit in 32 bits there.
  const std::int64_t ox = static_cast<std::int64_t>(dx) - src->left;
  const std::int64_t oy = static_cast<std::int64_t>(dy) - src->top;
  // The source column starts at r.left mod width and then steps with x, going back to 0 at the
  // width instead of dividing at each pixel. With width 4 and r.left 6, it runs 2, 3, 0, 1, ...
  const std::int32_t firstColumn = wrap(r.left, source.width);
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    const ZR_Pix_A32* s = source.row(wrap(y, source.height));
    ZR_Pix_A32* t = target.row(static_cast<std::int32_t>(y + oy)) + (r.left + ox);
    std::int32_t sx = firstColumn;
    for (std::int32_t x = r.left; x < r.right; ++x, ++t) {
      ZR_blend(*t, s[sx]);
      if (++sx == source.width) sx = 0;
    }
  }
}
