// A small PNG writer for looking at pictures: 8-bit RGBA, no filtering,
// the image data in stored (uncompressed) deflate blocks.  The output
// depends only on the pixels, so the same picture gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Byte order of the four bytes of each pixel in the caller's buffer.
enum class ZR_PngOrder {
  rgba,  // red, green, blue, alpha
  bgra,  // blue, green, red, alpha: ZR_Pix_A32 and 32-bit Windows bitmaps
};

// The PNG file of `width` x `height` pixels, rows top to bottom and packed
// (4 x width bytes each).  Empty when a size is not positive or too large.
std::vector<unsigned char> ZR_encodePng(const void* pixels, std::int32_t width, std::int32_t height,
                                        ZR_PngOrder order);

// Writes that file to `path`; false when the picture cannot be encoded or
// the file cannot be written whole.
bool ZR_writePng(const std::string& path, const void* pixels, std::int32_t width, std::int32_t height,
                 ZR_PngOrder order);

// Reads a PNG file as this writer writes it (8-bit RGBA, stored deflate
// blocks, no filtering) into `pixels` in the given byte order, rows top to
// bottom; for comparing a picture with a stored reference.  False, leaving
// the outputs empty, for any other file or a damaged one (a bad CRC, length
// or checksum).
bool ZR_decodePng(const std::vector<unsigned char>& png, std::vector<unsigned char>& pixels, std::int32_t& width,
                  std::int32_t& height, ZR_PngOrder order);
bool ZR_readPng(const std::string& path, std::vector<unsigned char>& pixels, std::int32_t& width,
                std::int32_t& height, ZR_PngOrder order);

// The checksums PNG uses: CRC-32 (polynomial 0xEDB88320, chunks) and
// Adler-32 (the zlib stream).
std::uint32_t ZR_crc32(const unsigned char* bytes, std::size_t size, std::uint32_t crc = 0);
std::uint32_t ZR_adler32(const unsigned char* bytes, std::size_t size, std::uint32_t adler = 1);
