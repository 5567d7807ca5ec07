// The PNG writer and reader: the checksums against published values, and its files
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

// The reader gives back what the writer was given, in either byte order.
TEST(Png, ReadsBackItsOwnFiles) {
  for (const ZR_PngOrder order : {ZR_PngOrder::rgba, ZR_PngOrder::bgra}) {
    for (const std::int32_t width : {1, 5, 181}) {
      const std::int32_t height = 183;
      Bytes pixels(static_cast<std::size_t>(width) * height * 4);
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 13 + i / 7);
      Bytes read;
      std::int32_t w = -1, h = -1;
      ASSERT_TRUE(ZR_decodePng(ZR_encodePng(pixels.data(), width, height, order), read, w, h, order));
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
      EXPECT_EQ(read, pixels);
      // Read in the other order, red and blue trade places.
      const ZR_PngOrder other = order == ZR_PngOrder::rgba ? ZR_PngOrder::bgra : ZR_PngOrder::rgba;
      ASSERT_TRUE(ZR_decodePng(ZR_encodePng(pixels.data(), width, height, order), read, w, h, other));
      EXPECT_EQ(read[0], pixels[2]);
      EXPECT_EQ(read[2], pixels[0]);
    }
  }
}

// Rewrites the CRC of the chunk whose data starts at `data` (length `n`).
void fixCrc(Bytes& png, std::size_t data, std::size_t n) {
  const std::uint32_t crc = ZR_crc32(&png[data - 4], n + 4);
  for (int i = 0; i < 4; ++i) png[data + n + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}

// Damaged files and files of another kind are refused, outputs left empty.
TEST(Png, RefusesDamagedAndForeignFiles) {
  const unsigned char pixels[3 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  const Bytes good = ZR_encodePng(pixels, 3, 2, ZR_PngOrder::rgba);
  // IHDR's data at 16 (13 bytes); IDAT's data at 41: the zlib header (2
  // bytes), the block header (5), row 0's filter byte, its pixels; then the
  // Adler-32, IDAT's CRC and the 12 bytes of IEND.
  const std::size_t idat = 41, idatSize = good.size() - idat - 4 - 12;
  struct Damage {
    const char* what;
    Bytes png;
  };
  std::vector<Damage> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"signature", good});
  cases.back().png[1] = 'Q';
  cases.push_back({"truncated", Bytes(good.begin(), good.end() - 5)});
  cases.push_back({"a pixel byte without its CRC", good});
  cases.back().png[idat + 8] ^= 1;
  cases.push_back({"colour type 2", good});
  cases.back().png[16 + 9] = 2;
  fixCrc(cases.back().png, 16, 13);
  cases.push_back({"a width beyond the rows", good});
  cases.back().png[16 + 3] = 4;
  fixCrc(cases.back().png, 16, 13);
  cases.push_back({"a compressed block", good});
  cases.back().png[idat + 2] = 0x03;  // final block, fixed Huffman codes
  fixCrc(cases.back().png, idat, idatSize);
  cases.push_back({"a filtered row", good});
  Bytes& filtered = cases.back().png;
  filtered[idat + 7] = 1;  // row 0 with the "sub" filter, the checksums made good
  const std::size_t rows = idatSize - 7 - 4;
  const std::uint32_t adler = ZR_adler32(&filtered[idat + 7], rows);
  for (int i = 0; i < 4; ++i) filtered[idat + 7 + rows + i] = static_cast<unsigned char>(adler >> (24 - 8 * i));
  fixCrc(filtered, idat, idatSize);
  cases.push_back({"the Adler-32", good});
  cases.back().png[idat + idatSize - 1] ^= 0x80;
  fixCrc(cases.back().png, idat, idatSize);
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes read = {9};
    std::int32_t w = 7, h = 7;
    EXPECT_FALSE(ZR_decodePng(c.png, read, w, h, ZR_PngOrder::rgba));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
  Bytes read;
  std::int32_t w = 0, h = 0;
  EXPECT_TRUE(ZR_decodePng(good, read, w, h, ZR_PngOrder::rgba));
  EXPECT_FALSE(ZR_readPng("no/such/file.png", read, w, h, ZR_PngOrder::rgba));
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
  ASSERT_TRUE(ZR_writePng(path, pixels, 2, 1, ZR_PngOrder::bgra));
  Bytes read;
  std::int32_t w = 0, h = 0;
  EXPECT_TRUE(ZR_readPng(path, read, w, h, ZR_PngOrder::bgra));
  std::remove(path.c_str());
  EXPECT_EQ(read, Bytes(pixels, pixels + 8));
  EXPECT_FALSE(ZR_writePng("no/such/directory/x.png", pixels, 2, 1, ZR_PngOrder::bgra));
}

}  // namespace
