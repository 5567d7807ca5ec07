// Hand-built ZRIF pictures and ZRVF strips for the picture, window and
// widget tests, and small pixel helpers.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Pic/ZR_pic.h"

namespace picbytes {

using Bytes = std::vector<unsigned char>;
using Pic = ZR_Pic<ZR_Pix_A32>;

inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
inline void putPix(Bytes& b, ZR_Pix_A32 p) { b.insert(b.end(), {p.blue, p.green, p.red, p.alpha}); }

inline ZR_Pix_A32 pix(int r, int g, int b, int a) {
  return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r),
          static_cast<std::uint8_t>(a)};
}
// 0xAARRGGBB as a pixel, and back.
inline ZR_Pix_A32 pixOf(std::uint32_t w) { return pix((w >> 16) & 255, (w >> 8) & 255, w & 255, w >> 24); }
inline std::uint32_t wordOf(ZR_Pix_A32 p) {
  return static_cast<std::uint32_t>(p.alpha) << 24 | static_cast<std::uint32_t>(p.red) << 16 |
         static_cast<std::uint32_t>(p.green) << 8 | p.blue;
}

inline bool same(ZR_Pix_A32 a, ZR_Pix_A32 b) { return wordOf(a) == wordOf(b); }

inline std::string show(ZR_Pix_A32 p) {
  return "(r " + std::to_string(p.red) + ", g " + std::to_string(p.green) + ", b " + std::to_string(p.blue) +
         ", a " + std::to_string(p.alpha) + ")";
}

inline void fill(Pic& p, ZR_Pix_A32 v) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.row(y)[x] = v;
}

// A ZRIF resource of w x h pixels, pixel (x, y) = at(x, y).
inline Bytes zrifOf(std::int32_t w, std::int32_t h, const std::function<ZR_Pix_A32(int, int)>& at) {
  Bytes b = {'Z', 'R', 'I', 'F'};
  put32(b, static_cast<std::uint32_t>(w));
  put32(b, static_cast<std::uint32_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) putPix(b, at(x, y));
  return b;
}

// A ZRVF resource: the given 4x4 blocks (16 pixels each, row after row) and
// block numbers.
inline Bytes zrvfOf(std::int32_t w, std::int32_t h, std::int32_t frames,
                    const std::vector<std::vector<ZR_Pix_A32>>& blocks, const std::vector<std::uint16_t>& numbers) {
  Bytes b = {'Z', 'R', 'V', 'F'};
  put32(b, static_cast<std::uint32_t>(w));
  put32(b, static_cast<std::uint32_t>(h));
  put32(b, static_cast<std::uint32_t>(blocks.size()));
  put32(b, static_cast<std::uint32_t>(frames));
  for (const auto& block : blocks)
    for (ZR_Pix_A32 p : block) putPix(b, p);
  for (std::uint16_t n : numbers) put16(b, n);
  return b;
}

// A strip of w x h frames (multiples of 4) in which every pixel of frame k
// is frameColour(k): one solid block per frame.
inline Bytes solidStrip(std::int32_t w, std::int32_t h, std::int32_t frames,
                        const std::function<ZR_Pix_A32(int)>& frameColour) {
  std::vector<std::vector<ZR_Pix_A32>> blocks;
  std::vector<std::uint16_t> numbers;
  const int perFrame = (w / 4) * (h / 4);
  for (int k = 0; k < frames; ++k) {
    blocks.push_back(std::vector<ZR_Pix_A32>(16, frameColour(k)));
    numbers.insert(numbers.end(), perFrame, static_cast<std::uint16_t>(k));
  }
  return zrvfOf(w, h, frames, blocks, numbers);
}

// The blend of one pixel as its definition states it, in double precision:
// each channel t + floor((s - t) * s.alpha / 256).
inline ZR_Pix_A32 blendModel(ZR_Pix_A32 t, ZR_Pix_A32 s) {
  auto ch = [&](int tv, int sv) {
    return static_cast<int>(tv + std::floor((sv - tv) * static_cast<double>(s.alpha) / 256.0));
  };
  return pix(ch(t.red, s.red), ch(t.green, s.green), ch(t.blue, s.blue), ch(t.alpha, s.alpha));
}

}  // namespace picbytes
