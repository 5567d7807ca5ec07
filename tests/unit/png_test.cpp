// The PNG writer: its checksums against published values, and its files
// read back chunk by chunk and block by block as the PNG and zlib formats
// define them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zr_png.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t big32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks after the signature; every CRC is checked on the way.
std::vector<Chunk> chunksOf(const Bytes& png) {
  std::vector<Chunk> chunks;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = big32(png, at);
    if (at + 12 + length > png.size()) break;
    Chunk c{std::string(png.begin() + at + 4, png.begin() + at + 8),
            Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)};
    EXPECT_EQ(big32(png, at + 8 + length), ZR_crc32(png.data() + at + 4, 4 + length)) << c.type;
    chunks.push_back(c);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
  return chunks;
}

// The stored deflate blocks of a zlib stream, joined; the header, each
// block's length pair and the Adler-32 are checked.
Bytes inflateStored(const Bytes& z) {
  EXPECT_GE(z.size(), 6u);
  EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0) << "zlib header check";
  EXPECT_EQ(z[0] & 0x0F, 8) << "deflate";
  Bytes out;
  std::size_t at = 2;
  bool last = false;
  while (!last && at + 5 <= z.size()) {
    last = z[at] & 1;
    EXPECT_EQ(z[at] >> 1, 0) << "a stored block";
    const unsigned n = z[at + 1] | z[at + 2] << 8, check = z[at + 3] | z[at + 4] << 8;
    EXPECT_EQ(n ^ 0xFFFFu, check);
    at += 5;
    out.insert(out.end(), z.begin() + at, z.begin() + at + n);
    at += n;
  }
  EXPECT_TRUE(last);
  EXPECT_EQ(at + 4, z.size());
  EXPECT_EQ(big32(z, at), ZR_adler32(out.data(), out.size()));
  return out;
}

TEST(Png, ChecksumsMatchTheirPublishedValues) {
  const unsigned char digits[] = "123456789";
  EXPECT_EQ(ZR_crc32(digits, 9), 0xCBF43926u);
  EXPECT_EQ(ZR_crc32(digits, 0), 0u);
  // In pieces, the running value continues.
  EXPECT_EQ(ZR_crc32(digits + 4, 5, ZR_crc32(digits, 4)), 0xCBF43926u);
  const unsigned char word[] = "Wikipedia";
  EXPECT_EQ(ZR_adler32(word, 9), 0x11E60398u);
  EXPECT_EQ(ZR_adler32(word, 0), 1u);
  // Long input wraps both sums modulo 65521.
  const Bytes ones(100000, 0xFF);
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : ones) a = (a + c) % 65521, b = (b + a) % 65521;
  EXPECT_EQ(ZR_adler32(ones.data(), ones.size()), b << 16 | a);
}

// Pictures of odd sizes, one large enough to need two stored blocks, in
// both byte orders: the file reads back to the same pixels, RGBA.
TEST(Png, FilesReadBackToTheirPixels) {
  const struct {
    std::int32_t width, height;
    ZR_PngOrder order;
  } cases[] = {{1, 1, ZR_PngOrder::rgba}, {3, 2, ZR_PngOrder::bgra}, {181, 183, ZR_PngOrder::bgra},
               {17, 1, ZR_PngOrder::rgba}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Bytes pixels(static_cast<std::size_t>(c.width) * c.height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + i / 13);
    const Bytes png = ZR_encodePng(pixels.data(), c.width, c.height, c.order);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const std::vector<Chunk> chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(big32(chunks[0].data, 0), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(big32(chunks[0].data, 4), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(Bytes(chunks[0].data.begin() + 8, chunks[0].data.end()), (Bytes{8, 6, 0, 0, 0}));
    const Bytes raw = inflateStored(chunks[1].data);
    const std::size_t stride = 1 + 4 * static_cast<std::size_t>(c.width);
    ASSERT_EQ(raw.size(), stride * c.height);
    for (std::int32_t y = 0; y < c.height; ++y) {
      EXPECT_EQ(raw[y * stride], 0) << "filter of row " << y;
      for (std::int32_t x = 0; x < c.width; ++x) {
        const unsigned char* in = &pixels[(static_cast<std::size_t>(y) * c.width + x) * 4];
        const unsigned char* out = &raw[y * stride + 1 + 4 * x];
        const bool swap = c.order == ZR_PngOrder::bgra;
        ASSERT_EQ(out[0], swap ? in[2] : in[0]);
        ASSERT_EQ(out[1], in[1]);
        ASSERT_EQ(out[2], swap ? in[0] : in[2]);
        ASSERT_EQ(out[3], in[3]);
      }
    }
  }
}

TEST(Png, NothingForAnEmptyOrMissingPicture) {
  const unsigned char pixel[4] = {1, 2, 3, 4};
  EXPECT_TRUE(ZR_encodePng(pixel, 0, 1, ZR_PngOrder::rgba).empty());
  EXPECT_TRUE(ZR_encodePng(pixel, 1, -1, ZR_PngOrder::rgba).empty());
  EXPECT_TRUE(ZR_encodePng(nullptr, 1, 1, ZR_PngOrder::rgba).empty());
  EXPECT_FALSE(ZR_writePng("png_test_never_written.png", pixel, 0, 0, ZR_PngOrder::rgba));
}

TEST(Png, WritesTheEncodedBytesToTheFile) {
  const unsigned char pixels[8] = {10, 20, 30, 255, 40, 50, 60, 128};
  const std::string path = "png_test_two_pixels.png";
  ASSERT_TRUE(ZR_writePng(path, pixels, 2, 1, ZR_PngOrder::bgra));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Bytes file(4096);
  file.resize(std::fread(file.data(), 1, file.size(), f));
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(file, ZR_encodePng(pixels, 2, 1, ZR_PngOrder::bgra));
  EXPECT_FALSE(ZR_writePng("no/such/directory/x.png", pixels, 2, 1, ZR_PngOrder::bgra));
}

}  // namespace
