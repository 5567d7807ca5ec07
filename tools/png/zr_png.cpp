// PNG writer: signature, IHDR, one IDAT with a zlib stream of stored deflate
// blocks, IEND; and the reader of exactly such files.
#include "zr_png.h"

#include <cstdio>
#include <cstring>

namespace {

// A stored deflate block holds at most 65535 bytes.
constexpr std::size_t kStoredBlockMax = 65535;
// Keeps every size computation far from overflow on 32-bit builds.
constexpr std::int32_t kMaxSide = 16384;

// Writes v big-endian, the byte order PNG uses for every integer.
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void putChunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data) {
  // The length counts only the data, not the type or the CRC.
  put32(out, static_cast<std::uint32_t>(data.size()));
  // typeAt marks where the CRC's span begins: it covers the type and the data but not the length.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, ZR_crc32(out.data() + typeAt, out.size() - typeAt));
}

// Each row: filter byte 0 (none), then red, green, blue, alpha per pixel.
std::vector<unsigned char> scanlines(const unsigned char* pixels, std::int32_t width, std::int32_t height,
                                     ZR_PngOrder order) {
  std::vector<unsigned char> raw;
  // Reserves one filter byte plus four bytes per pixel for each row, so width 3 and height 2 need
  // 2 * (1 + 12) = 26 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
  // The swap exchanges bytes 0 and 2 of each pixel, turning BGRA into RGBA; ZR_decodePng applies
  // the same swap to turn it back.
  const bool swap = order == ZR_PngOrder::bgra;
  for (std::int32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    // Source rows are packed with no padding, 4 * width bytes apart.
    const unsigned char* p = pixels + static_cast<std::size_t>(y) * width * 4;
    for (std::int32_t x = 0; x < width; ++x, p += 4)
      raw.insert(raw.end(), {swap ? p[2] : p[0], p[1], swap ? p[0] : p[2], p[3]});
  }
  return raw;
}

// zlib header (deflate, 32 KiB window, no dictionary), stored blocks, Adler-32.
std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& raw) {
  // 0x78 0x01 is deflate with a 32 KiB window; 0x7801 = 30721 = 31 * 991, so the header's check
  // bits hold.
  std::vector<unsigned char> z = {0x78, 0x01};
  std::size_t at = 0;
  // The do-while emits at least one block, so the stream always ends with a block marked final.
  do {
    // Each block takes the rest of the data or 65535 bytes, whichever is smaller, so 70000 bytes
    // become blocks of 65535 and 4465.
    const std::size_t n = raw.size() - at < kStoredBlockMax ? raw.size() - at : kStoredBlockMax;
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    // LEN and then NLEN, both little-endian; NLEN is the ones' complement of LEN, which unstore
    // checks.
    z.insert(z.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                       static_cast<unsigned char>(~n), static_cast<unsigned char>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // The stream ends with the Adler-32 of the uncompressed bytes, big-endian.
  put32(z, ZR_adler32(raw.data(), raw.size()));
  return z;
}

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads four bytes as a big-endian value; the caller must make sure all four exist.
std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The joined data of every chunk of `type`, each chunk's CRC checked; false
// for a damaged file.
bool chunkData(const std::vector<unsigned char>& png, const char* type, std::vector<unsigned char>& out) {
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return false;
  std::size_t at = 8;
  // Each chunk takes at least 12 bytes: length, type and CRC.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = get32(&png[at]);
    // The bound is written as a subtraction so that a huge length cannot wrap around; the loop
    // condition guarantees the subtraction itself does not underflow.
    if (length > png.size() - at - 12) return false;
    const unsigned char* chunk = &png[at + 4];
    // The CRC covers the type and the data (4 + length bytes) and follows right after them.
    if (get32(chunk + 4 + length) != ZR_crc32(chunk, 4 + static_cast<std::size_t>(length))) return false;
    if (std::memcmp(chunk, type, 4) == 0) out.insert(out.end(), chunk + 4, chunk + 4 + length);
    at += 12 + static_cast<std::size_t>(length);
  }
  // Leftover bytes too short to form a chunk mark the file as damaged.
  return at == png.size();
}

// The bytes of a zlib stream of stored blocks; false for any other stream.
bool unstore(const std::vector<unsigned char>& z, std::vector<unsigned char>& raw) {
  // Rejects a stream whose method is not 8 (deflate), whose header is not a multiple of 31, or
  // which sets the preset-dictionary bit 0x20.
  if (z.size() < 6 || (z[0] & 0x0F) != 8 || (z[0] * 256 + z[1]) % 31 != 0 || (z[1] & 0x20)) return false;
  std::size_t at = 2;
  for (bool last = false; !last;) {
    // The type bits 1..2 must be 00 (stored); the header takes a whole byte, as the writer emits
    // it.
    if (at + 5 > z.size() || (z[at] & 0x06) != 0) return false;  // a stored block header
    last = z[at] & 1;
    const std::size_t n = z[at + 1] | z[at + 2] << 8;
    // NLEN must be the complement of LEN, and the block must fit in the bytes that remain.
    if ((n ^ 0xFFFFu) != static_cast<std::size_t>(z[at + 3] | z[at + 4] << 8) || n > z.size() - at - 5) return false;
    raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(at + 5), z.begin() + static_cast<std::ptrdiff_t>(at + 5 + n));
    at += 5 + n;
  }
  // After the final block exactly four bytes must remain, and they must hold the Adler-32 of
  // everything unstored.
  return at + 4 == z.size() && get32(&z[at]) == ZR_adler32(raw.data(), raw.size());
}

}  // namespace

// Bitwise, reflected CRC-32. Because the value is inverted at the start and again at the end, a
// caller can pass a previous result as crc to continue it over more bytes.
std::uint32_t ZR_crc32(const unsigned char* bytes, std::size_t size, std::uint32_t crc) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only then, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::uint32_t ZR_adler32(const unsigned char* bytes, std::size_t size, std::uint32_t adler) {
  // a starts in the low 16 bits and b in the high 16 bits. Reducing both modulo 65521 at every
  // byte keeps them small enough that the sums never overflow.
  std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (std::size_t i = 0; i < size; ++i) {
    a = (a + bytes[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

std::vector<unsigned char> ZR_encodePng(const void* pixels, std::int32_t width, std::int32_t height,
                                        ZR_PngOrder order) {
  // At the 16384 x 16384 limit the raw data is 16384 * 65537 bytes, about 1 GiB, which still fits
  // a 32-bit size_t.
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};
  std::vector<unsigned char> png(kSignature, kSignature + 8);
  std::vector<unsigned char> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  // 8 bits per channel, colour type 6 (RGBA), deflate, filter method 0, no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  putChunk(png, "IHDR", header);
  // A single IDAT carries the whole zlib stream.
  putChunk(png, "IDAT", zlibStored(scanlines(static_cast<const unsigned char*>(pixels), width, height, order)));
  putChunk(png, "IEND", {});
  return png;
}

bool ZR_writePng(const std::string& path, const void* pixels, std::int32_t width, std::int32_t height,
                 ZR_PngOrder order) {
  const std::vector<unsigned char> png = ZR_encodePng(pixels, width, height, order);
  if (png.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // The file is closed even when the write fell short; both the write and the close must succeed
  // for true.
  return std::fclose(f) == 0 && written;
}

bool ZR_decodePng(const std::vector<unsigned char>& png, std::vector<unsigned char>& pixels, std::int32_t& width,
                  std::int32_t& height, ZR_PngOrder order) {
  pixels.clear();
  width = height = 0;
  std::vector<unsigned char> header, stream, raw;
  // IHDR must be exactly 13 bytes. Each chunkData call walks the whole file and checks every CRC
  // again.
  if (!chunkData(png, "IHDR", header) || header.size() != 13 || !chunkData(png, "IDAT", stream)) return false;
  const std::uint32_t w = get32(&header[0]), h = get32(&header[4]);
  const unsigned char rgba8[5] = {8, 6, 0, 0, 0};
  const std::uint32_t most = kMaxSide;
  // The five bytes after the size must be bit depth 8, colour type 6, compression 0, filter 0 and
  // no interlace; anything else is refused.
  if (w == 0 || h == 0 || w > most || h > most || std::memcmp(&header[8], rgba8, 5) != 0) return false;
  const std::size_t stride = 1 + 4 * static_cast<std::size_t>(w);
  // The unstored data must be exactly h rows of stride bytes, so a 2x2 picture needs 2 * 9 = 18
  // bytes.
  if (!unstore(stream, raw) || raw.size() != stride * h) return false;
  std::vector<unsigned char> out;
  out.reserve(4 * static_cast<std::size_t>(w) * h);
  const bool swap = order == ZR_PngOrder::bgra;
  for (std::size_t y = 0; y < h; ++y) {
    const unsigned char* row = &raw[y * stride];
    if (row[0] != 0) return false;  // filtered rows are not this writer's
    for (const unsigned char* p = row + 1; p < row + stride; p += 4)
      out.insert(out.end(), {swap ? p[2] : p[0], p[1], swap ? p[0] : p[2], p[3]});
  }
  // The outputs are filled only after every row has checked out, so any failure leaves them as
  // cleared at the start.
  pixels.swap(out);
  width = static_cast<std::int32_t>(w);
  height = static_cast<std::int32_t>(h);
  return true;
}

bool ZR_readPng(const std::string& path, std::vector<unsigned char>& pixels, std::int32_t& width,
                std::int32_t& height, ZR_PngOrder order) {
  pixels.clear();
  width = height = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> png;
  unsigned char buffer[65536];
  // Reads in 64 KiB pieces until fread returns 0, which happens at end of file or on an error;
  // ferror then tells the two apart.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) png.insert(png.end(), buffer, buffer + n);
  const bool complete = !std::ferror(f);
  std::fclose(f);
  return complete && ZR_decodePng(png, pixels, width, height, order);
}
