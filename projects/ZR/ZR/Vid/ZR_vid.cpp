// Frame strips: mapping ZRVF resources and drawing frames.
#include "Vid/ZR_vid.h"

#include <cstring>

#include "ZR_cfuncs.h"

namespace {

void reportBadHeader() {
  // Reports with the fixed location names from the header and this build's date and time, so every
  // refusal in map() reads the same.
  ZR_error_func(const_cast<char*>(ZR_VID_MAP_FILE), ZR_VID_MAP_LINE, const_cast<char*>(ZR_VID_MAP_PROC),
                const_cast<char*>(__DATE__), const_cast<char*>(__TIME__), ZR_VID_BAD_HEADER);
}

// Little-endian from two single bytes, so no alignment is needed: bytes 0x34, 0x12 give 0x1234.
std::uint16_t readUint16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool ZR_Vid::map(const void* resource, std::size_t size) {
  if (!resource) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(resource);
  // The length check comes before the magic test and the field reads, so reading the twenty header
  // bytes never leaves the resource.
  if (size < ZR_VID_HEADER_SIZE || std::memcmp(bytes, "ZRVF", 4) != 0) {
    reportBadHeader();
    return false;
  }
  const std::int32_t w = ZR_readInt32(bytes + 4);
  const std::int32_t h = ZR_readInt32(bytes + 8);
  const std::int32_t b = ZR_readInt32(bytes + 12);
  const std::int32_t f = ZR_readInt32(bytes + 16);
  if (w <= 0 || h <= 0 || b <= 0 || f <= 0) {
    reportBadHeader();
    return false;
  }
  // Each part is checked against what is left, in 64 bits, so that no
  // product of large counts can wrap.
  std::uint64_t left = static_cast<std::uint64_t>(size) - ZR_VID_HEADER_SIZE;
  // Compared by division, not by multiplying b by 64, so a huge count cannot wrap.
  if (static_cast<std::uint64_t>(b) > left / ZR_VID_BLOCK_BYTES) {
    reportBadHeader();
    return false;
  }
  left -= static_cast<std::uint64_t>(b) * ZR_VID_BLOCK_BYTES;
  // Block numbers per frame, BW times BH: a 10 by 5 frame gives (9 / 4 + 1) * (4 / 4 + 1) = 3 * 2
  // = 6.
  const std::uint64_t perFrame = static_cast<std::uint64_t>((w - 1) / 4 + 1) * static_cast<std::uint64_t>((h - 1) / 4 + 1);
  // Each number takes two bytes; since the divisions round down, passing means 2 * f * perFrame <=
  // left exactly.
  if (static_cast<std::uint64_t>(f) > left / 2 / perFrame) {
    reportBadHeader();
    return false;
  }
  const unsigned char* index = bytes + ZR_VID_HEADER_SIZE + static_cast<std::size_t>(b) * ZR_VID_BLOCK_BYTES;
  const std::size_t numbers = static_cast<std::size_t>(f * perFrame);
  for (std::size_t i = 0; i < numbers; ++i) {
    // Checking every number here keeps blocks + 16 * number inside the block area for pixel() and
    // drawFrame().
    if (readUint16(index + 2 * i) >= b) {
      reportBadHeader();
      return false;
    }
  }
  // The members are set only after every check has passed, so a refused map leaves the previous
  // strip whole.
  width = w;
  height = h;
  blockCount = b;
  frameCount = f;
  blocks = reinterpret_cast<const ZR_Pix_A32*>(bytes + ZR_VID_HEADER_SIZE);
  frameIndex = index;
  return true;
}

bool ZR_Vid::map(const char* name) {
  const unsigned char* bytes = ZR_resource(name);
  if (!bytes) return false;
  return map(bytes, static_cast<std::size_t>(ZR_resourceSize(name)));
}

std::uint16_t ZR_Vid::blockNumber(std::int32_t frame, std::int32_t by, std::int32_t bx) const {
  // Row-major within a frame, frames one after another: (frame * BH + by) * BW + bx, with no
  // bounds check of its own.
  const std::size_t entry =
      (static_cast<std::size_t>(frame) * static_cast<std::size_t>(blockRows()) + static_cast<std::size_t>(by)) *
          static_cast<std::size_t>(blockColumns()) +
      static_cast<std::size_t>(bx);
  return readUint16(frameIndex + 2 * entry);
}

const ZR_Pix_A32* ZR_Vid::pixel(std::int32_t frame, std::int32_t x, std::int32_t y) const {
  if (!blocks || frame < 0 || frame >= frameCount || x < 0 || y < 0 || x >= width || y >= height) return nullptr;
  // 16 pixels per 64-byte block; inside it, row y % 4 and column x % 4.
  const ZR_Pix_A32* block = blocks + 16 * static_cast<std::size_t>(blockNumber(frame, y / 4, x / 4));
  return block + 4 * (y % 4) + x % 4;
}

bool ZR_Vid::drawFrame(std::int32_t frame, ZR_Pic_Base<ZR_Pix_A32>& target, std::int32_t dx, std::int32_t dy,
                       const ZR_Rect& src) const {
  if (!blocks || frame < 0 || frame >= frameCount) return false;
  if (!target.data) return true;
  // r is in frame pixels: src cut to what lands inside target, then to the frame.
  const ZR_Rect r = ZR_intersect(ZR_clipToTarget(src, target, dx, dy), ZR_Rect{0, 0, width, height});
  if (ZR_isEmpty(r)) return true;
  // Adding ox and oy turns frame coordinates into target ones; 64 bits keep the difference from
  // wrapping.
  const std::int64_t ox = static_cast<std::int64_t>(dx) - src.left;
  const std::int64_t oy = static_cast<std::int64_t>(dy) - src.top;
  // Every block row r touches: r.top 3 and r.bottom 9 give rows 0 to 2.
  for (std::int32_t by = r.top / 4; by <= (r.bottom - 1) / 4; ++by) {
    for (std::int32_t bx = r.left / 4; bx <= (r.right - 1) / 4; ++bx) {
      const ZR_Pix_A32* block = blocks + 16 * static_cast<std::size_t>(blockNumber(frame, by, bx));
      const ZR_Rect part = ZR_intersect(ZR_Rect{4 * bx, 4 * by, 4 * bx + 4, 4 * by + 4}, r);
      for (std::int32_t y = part.top; y < part.bottom; ++y) {
        ZR_Pix_A32* t = target.row(static_cast<std::int32_t>(y + oy));
        for (std::int32_t x = part.left; x < part.right; ++x)
          ZR_blend(t[x + ox], block[4 * (y - 4 * by) + (x - 4 * bx)]);
      }
    }
  }
  return true;
}
