// ZRIF and ZRVF files.
#include <array>
#include <map>
#include <stdexcept>

#include "picture_set.h"

namespace picgen {

namespace {

using Bytes = std::vector<unsigned char>;
using Block = std::array<unsigned char, 64>;

// Writes v as four bytes, least significant first. The cast to unsigned keeps the shifts well
// defined for negative values, so -1 gives FF FF FF FF.
void put32(Bytes& out, std::int32_t v) {
  const std::uint32_t u = static_cast<std::uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(u >> shift));
}

// Writes the pixel in blue, green, red, alpha order, the same order blockAt uses inside a block.
void putPixel(Bytes& out, const ZR_Pix_A32& p) { out.insert(out.end(), {p.blue, p.green, p.red, p.alpha}); }

// Copies the 4x4 pixels of block (bx, by) into 64 bytes, rows top to bottom, so identical blocks
// compare equal as map keys. The caller must keep the block inside the frame: with width 8, block
// (1, 0) reads pixels 4..7 of rows 0..3.
Block blockAt(const Frame& frame, std::int32_t width, std::int32_t bx, std::int32_t by) {
  Block block;
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) {
      const ZR_Pix_A32& p = frame[static_cast<std::size_t>(4 * by + y) * width + 4 * bx + x];
      const std::size_t at = 16 * y + 4 * x;
      block[at] = p.blue;
      block[at + 1] = p.green;
      block[at + 2] = p.red;
      block[at + 3] = p.alpha;
    }
  }
  return block;
}

}  // namespace

// Only the first frame is written, and at() throws std::out_of_range when there are no frames.
Bytes encodeZrif(const Picture& picture) {
  Bytes out = {'Z', 'R', 'I', 'F'};
  put32(out, picture.width);
  put32(out, picture.height);
  for (const ZR_Pix_A32& p : picture.frames.at(0)) putPixel(out, p);
  return out;
}

Bytes encodeZrvf(const Picture& picture) {
  if (picture.width % 4 != 0 || picture.height % 4 != 0)
    throw std::invalid_argument(picture.name + ": frame size not a multiple of 4");
  const std::int32_t columns = picture.width / 4, rows = picture.height / 4;
  // blocks points at this map's keys, which std::map never moves, so those pointers stay valid as
  // more blocks are inserted.
  std::map<Block, std::uint16_t> numbers;
  std::vector<const Block*> blocks;  // in the order of first use
  std::vector<std::uint16_t> index;
  for (const Frame& frame : picture.frames) {
    for (std::int32_t by = 0; by < rows; ++by) {
      for (std::int32_t bx = 0; bx < columns; ++bx) {
        // emplace with number 0 leaves an existing entry untouched; found.second is true only for
        // a block not seen before.
        const auto found = numbers.emplace(blockAt(frame, picture.width, bx, by), 0);
        if (found.second) {
          // Block numbers must fit in 16 bits: once 65536 blocks are numbered 0..65535, the next
          // new block throws.
          if (blocks.size() > 0xFFFF) throw std::invalid_argument(picture.name + ": too many distinct blocks");
          found.first->second = static_cast<std::uint16_t>(blocks.size());
          blocks.push_back(&found.first->first);
        }
        index.push_back(found.first->second);
      }
    }
  }
  Bytes out = {'Z', 'R', 'V', 'F'};
  put32(out, picture.width);
  put32(out, picture.height);
  put32(out, static_cast<std::int32_t>(blocks.size()));
  put32(out, static_cast<std::int32_t>(picture.frames.size()));
  for (const Block* block : blocks) out.insert(out.end(), block->begin(), block->end());
  // The index holds one little-endian 16-bit number per block, frame by frame, rows top to bottom,
  // columns left to right.
  for (std::uint16_t n : index) out.insert(out.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8)});
  return out;
}

Bytes encodePicture(const Picture& picture) { return picture.strip ? encodeZrvf(picture) : encodeZrif(picture); }

std::string fileName(const Picture& picture) { return picture.name + (picture.strip ? ".zrvf" : ".zrif"); }

}  // namespace picgen
