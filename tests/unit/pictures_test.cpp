// Pictures and frame strips: the pixel blend, compositing, strip drawing,
// and the refusal of malformed ZRIF and ZRVF headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Pic/ZR_pic.h"
#include "Vid/ZR_vid.h"
#include "ZR_cfuncs.h"
#include "picture_bytes.h"
#include "report_capture.h"

namespace {

using namespace picbytes;
using namespace reporttest;

// The report's six lines: the first four exactly, then a build date and time.
void expectReport(const std::string& text, const char* message, const char* file, int line, const char* proc) {
  // The ASSERT returns from this helper on a wrong count, so the indexing below never runs on a
  // short vector; the calling test is still marked failed.
  std::vector<std::string> lines = linesOf(text);
  ASSERT_EQ(lines.size(), 6u) << text;
  EXPECT_EQ(lines[0], std::string("Error: ") + message);
  EXPECT_EQ(lines[1], std::string("File: ") + file);
  EXPECT_EQ(lines[2], "Line: " + std::to_string(line));
  EXPECT_EQ(lines[3], std::string("Proc: ") + proc);
  // rfind with position 0 can only match at the start, so this is a prefix test; the size check
  // then needs at least one character after the six-character prefix, without fixing the date's
  // format.
  EXPECT_EQ(lines[4].rfind("Date: ", 0), 0u);
  EXPECT_GT(lines[4].size(), 6u);
  EXPECT_EQ(lines[5].rfind("Time: ", 0), 0u);
  EXPECT_GT(lines[5].size(), 6u);
}

// An opaque source pixel whose channels are all at most the target's copies
// exactly onto an opaque white target (the floor blend only loses on the way
// up), so these sources give readable expected pixels.
ZR_Pix_A32 sourcePixel(int x, int y) { return pix(10 * x + y, y, x, 255); }

// A ZRIF resource of w x h pixels, pixel (x, y) = sourcePixel(x, y).
Bytes zrif(std::int32_t w, std::int32_t h) { return zrifOf(w, h, sourcePixel); }

// Block pixels encode where they come from: red 100 + 16k + 4y + x and green k. For block 2, pixel
// (1, 2) this gives red 100 + 32 + 8 + 1 = 141 and green 2. Each of a block's 16 pixels differs,
// and successive blocks differ by 16 in red until red passes 255.
ZR_Pix_A32 blockPixel(int k, int x, int y) { return pix(100 + 16 * k + 4 * y + x, k, 0, 255); }

// A ZRVF header followed by `blocks` blocks, block k's pixel (x, y) being
// blockPixel(k, x, y), and the given block numbers.
Bytes zrvf(std::int32_t w, std::int32_t h, std::int32_t blocks, std::int32_t frames,
           const std::vector<std::uint16_t>& numbers) {
  // One vector of 16 pixels per block, filled row by row, so pixel (x, y) sits at index 4 * y + x,
  // the same order in which blockPixel's red value counts.
  std::vector<std::vector<ZR_Pix_A32>> pixels(static_cast<std::size_t>(blocks));
  for (int k = 0; k < blocks; ++k)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) pixels[k].push_back(blockPixel(k, x, y));
  return zrvfOf(w, h, frames, pixels, numbers);
}

// All four channels are 255, so the member order of the aggregate, blue, green, red, alpha in
// memory, does not matter here.
const ZR_Pix_A32 kWhite = {255, 255, 255, 255};

// ------------------------------------------------------------------ blend

TEST(PixelBlend, OpaqueWhiteOverBlackLosesOneStep) {
  // The blend floors each channel: 0 + floor(255 * 255 / 256) = floor(254.004) = 254, so opaque
  // white lands one below white, while alpha 255 + floor(0) stays 255.
  ZR_Pix_A32 t = pix(0, 0, 0, 255);
  ZR_blend(t, pix(255, 255, 255, 255));
  EXPECT_TRUE(same(t, pix(254, 254, 254, 255))) << show(t);
}

// Going down, the floor reaches the source: 255 + floor(-255 * 255 / 256) = 255 + floor(-254.004)
// = 255 - 255 = 0, so opaque black copies exactly. This is why sourcePixel keeps its channels at
// or below the target's.
TEST(PixelBlend, OpaqueBlackOverWhiteCopies) {
  ZR_Pix_A32 t = kWhite;
  ZR_blend(t, pix(0, 0, 0, 255));
  EXPECT_TRUE(same(t, pix(0, 0, 0, 255))) << show(t);
}

// With source alpha 0 every channel difference is multiplied by 0 / 256, so even the target's own
// alpha of 78 stays.
TEST(PixelBlend, TransparentSourceChangesNothing) {
  ZR_Pix_A32 t = pix(12, 34, 56, 78);
  ZR_blend(t, pix(255, 0, 200, 0));
  EXPECT_TRUE(same(t, pix(12, 34, 56, 78))) << show(t);
}

TEST(PixelBlend, HalfAlphaFloorsBothWays) {
  // red 50 + floor(150 * 128 / 256) = 125; green 60 + floor(-50 * 128 / 256)
  // = 35; blue 70 + floor(30 * 128 / 256) = 85; alpha 255 + floor(-127 *
  // 128 / 256) = 255 - 64 = 191.
  ZR_Pix_A32 t = pix(50, 60, 70, 255);
  ZR_blend(t, pix(200, 10, 100, 128));
  EXPECT_TRUE(same(t, pix(125, 35, 85, 191))) << show(t);
}

TEST(PixelBlend, PixelIsBlueGreenRedAlphaInMemory) {
  ZR_Pix_A32 p = pix(0x11, 0x22, 0x33, 0x44);
  // Reading the object through unsigned char shows the memory order blue, green, red, alpha,
  // although pix takes red, green, blue, alpha.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&p);
  EXPECT_EQ(b[0], 0x33);
  EXPECT_EQ(b[1], 0x22);
  EXPECT_EQ(b[2], 0x11);
  EXPECT_EQ(b[3], 0x44);
}

// ------------------------------------------------------------- pictures

TEST(Picture, EmptyAtConstruction) {
  Pic p;
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
  EXPECT_EQ(p.data, nullptr);
}

TEST(Picture, MapPointsIntoTheResourceWithoutCopying) {
  Bytes r = zrif(3, 2);
  Pic p;
  CaptureReports capture;
  ASSERT_TRUE(p.map(r.data(), r.size()));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  // The ZRIF header is 12 bytes: the magic, then a 32-bit width and height. Pixels start at offset
  // 12, and row 1 of a 3-wide picture starts 3 * 4 bytes later; equal pointers show the map copied
  // nothing.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(p.data), r.data() + 12);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(p.row(1)), r.data() + 12 + 3 * 4);
  // Pixel (2, 1) must be sourcePixel(2, 1), red 21, green 1, blue 2, which confirms row-major
  // order with x as the column.
  EXPECT_TRUE(same(p.row(1)[2], sourcePixel(2, 1)));
}

TEST(Picture, LongerResourceIsAccepted) {
  Bytes r = zrif(2, 2);
  // Five zero bytes past the last pixel are accepted; a resource one byte short is refused among
  // the bad-header cases.
  r.resize(r.size() + 5, 0);
  Pic p;
  CaptureReports capture;
  EXPECT_TRUE(p.map(r.data(), r.size()));
  EXPECT_TRUE(reports.empty());
}

TEST(Picture, ResizeGivesOwnRowsTopToBottom) {
  Pic p;
  p.resize(64, 64);
  ASSERT_NE(p.data, nullptr);
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 64);
  // Rows are contiguous with a stride equal to the width, so row 63 of a 64-wide picture begins 63
  // * 64 pixels after data.
  EXPECT_EQ(p.row(0), p.data);
  EXPECT_EQ(p.row(63), p.data + 63 * 64);
  fill(p, kWhite);  // every pixel is writable (ASan checks the block's end)
  // A second resize and a later map release the earlier blocks (LeakSanitizer
  // checks the ASan build).
  p.resize(3, 5);
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 5);
  fill(p, kWhite);
  Bytes r = zrif(1, 1);
  ASSERT_TRUE(p.map(r.data(), r.size()));
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(p.data), r.data() + 12);
  // After a map, resize allocates fresh pixels instead of writing into the mapped resource; the
  // byte comparison below shows the resource unchanged.
  p.resize(2, 2);  // replaces the mapped pixels without touching the resource
  EXPECT_EQ(r, zrif(1, 1));
}

TEST(Picture, ResizeToNothingIsEmpty) {
  Pic p;
  p.resize(4, 4);
  // A zero width empties the whole picture, height included, and a negative width likewise leaves
  // no data.
  p.resize(0, 7);
  EXPECT_EQ(p.data, nullptr);
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
  p.resize(-3, 2);
  EXPECT_EQ(p.data, nullptr);
}

// ------------------------------------------------------------ compositing

TEST(Composite, TenByTenRepeatsFiveTimesDownATenByFiftyArea) {
  Bytes r = zrif(10, 10);
  Pic source;
  ASSERT_TRUE(source.map(r.data(), r.size()));
  Pic target;
  target.resize(10, 50);
  fill(target, kWhite);
  ZR_Rect src = {0, 0, 10, 50};
  composite(source, target, 0, 0, &src);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_TRUE(same(target.row(y)[x], sourcePixel(x, y % 10))) << x << "," << y << " " << show(target.row(y)[x]);
}

TEST(Composite, SourceRectangleRepeatsFromItsOwnCornerToThePlacedCorner) {
  Bytes r = zrif(5, 5);
  Pic source;
  ASSERT_TRUE(source.map(r.data(), r.size()));
  Pic target;
  target.resize(10, 10);
  fill(target, kWhite);
  // Source columns 3..6 and lines 12..14, i.e. columns 3, 4, 0, 1 and lines
  // 2, 3, 4 of the picture, at (2, 1).
  ZR_Rect src = {3, 12, 7, 15};
  composite(source, target, 2, 1, &src);
  const int columns[] = {3, 4, 0, 1};
  const int lines[] = {2, 3, 4};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
      ZR_Pix_A32 expected = inside ? sourcePixel(columns[x - 2], lines[y - 1]) : kWhite;
      ASSERT_TRUE(same(target.row(y)[x], expected)) << x << "," << y << " " << show(target.row(y)[x]);
    }
  // The top-left pixel by hand: source (3, 2) is red 32, green 2, blue 3.
  EXPECT_TRUE(same(target.row(1)[2], pix(32, 2, 3, 255)));
}

TEST(Composite, BlendsRatherThanCopies) {
  // A hand-built 1 x 1 ZRIF: the magic, then width 1 and height 1 as little-endian 32-bit
  // integers.
  Bytes r = {'Z', 'R', 'I', 'F', 1, 0, 0, 0, 1, 0, 0, 0};
  putPix(r, pix(200, 10, 100, 128));
  Pic source;
  ASSERT_TRUE(source.map(r.data(), r.size()));
  Pic target;
  target.resize(2, 1);
  fill(target, pix(50, 60, 70, 255));
  // The area is two columns wide over a one-column source, so both target pixels blend the same
  // source pixel: red 50 + floor(150 * 128 / 256) = 125, and the other channels as in the
  // half-alpha blend test.
  ZR_Rect src = {0, 0, 2, 1};
  composite(source, target, 0, 0, &src);
  EXPECT_TRUE(same(target.row(0)[0], pix(125, 35, 85, 191))) << show(target.row(0)[0]);
  EXPECT_TRUE(same(target.row(0)[1], pix(125, 35, 85, 191))) << show(target.row(0)[1]);
}

// Each of the four calls below must leave the white target as it is: an empty source, a zero-width
// source, a null rectangle, and a rectangle whose right and bottom lie before its left and top.
TEST(Composite, NothingWithoutSourcePixelsOrRectangle) {
  Bytes r = zrif(2, 2);
  Pic source;
  Pic target;
  target.resize(4, 4);
  fill(target, kWhite);
  ZR_Rect src = {0, 0, 4, 4};
  composite(source, target, 0, 0, &src);  // source empty
  source.resize(0, 3);                    // zero width: no division by it
  composite(source, target, 0, 0, &src);
  ASSERT_TRUE(source.map(r.data(), r.size()));
  composite(source, target, 0, 0, nullptr);
  ZR_Rect backwards = {3, 3, 1, 1};
  composite(source, target, 0, 0, &backwards);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_TRUE(same(target.row(y)[x], kWhite));
}

TEST(Composite, PixelsBeyondTheTargetAreSkipped) {
  Bytes r = zrif(3, 3);
  Pic source;
  ASSERT_TRUE(source.map(r.data(), r.size()));
  Pic target;
  target.resize(4, 4);
  fill(target, kWhite);
  // 6x6 placed at (-2, 1): only target columns 0..3 and lines 1..3 exist.
  ZR_Rect src = {0, 0, 6, 6};
  composite(source, target, -2, 1, &src);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      ZR_Pix_A32 expected = y >= 1 ? sourcePixel((x + 2) % 3, (y - 1) % 3) : kWhite;
      ASSERT_TRUE(same(target.row(y)[x], expected)) << x << "," << y;
    }
  // Entirely outside: nothing happens, and nothing is touched (ASan).
  composite(source, target, 2000000000, -2000000000, &src);
  composite(source, target, -2147483647, 2147483647, &src);
}

// ------------------------------------------------------------ frame strips

// 8x8 frames (2 x 2 blocks), 3 blocks, 2 frames.
const std::vector<std::uint16_t> kNumbers = {0, 1, 2, 0, /* frame 1 */ 2, 2, 1, 0};

TEST(FrameStrip, MapPointsIntoTheResource) {
  // The ZRVF header is 20 bytes: the magic, then width, height, block count and frame count. Three
  // 4 x 4 blocks of 4-byte pixels take 3 * 64 = 192 bytes, and the 16-bit block numbers follow at
  // offset 212.
  Bytes r = zrvf(8, 8, 3, 2, kNumbers);
  ZR_Vid v;
  CaptureReports capture;
  ASSERT_TRUE(v.map(r.data(), r.size()));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(v.width, 8);
  EXPECT_EQ(v.height, 8);
  EXPECT_EQ(v.blockCount, 3);
  EXPECT_EQ(v.frameCount, 2);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(v.blocks), r.data() + 20);
  EXPECT_EQ(v.frameIndex, r.data() + 20 + 3 * 64);
  // blockNumber takes frame, block row, block column. Frame 1's numbers are 2 2 1 0, so row 0
  // column 1 is entry 1, block 2, and row 1 column 0 is entry 2, block 1.
  EXPECT_EQ(v.blockNumber(1, 0, 1), 2);
  EXPECT_EQ(v.blockNumber(1, 1, 0), 1);
}

TEST(FrameStrip, DrawsAWholeFrameFromItsBlocks) {
  Bytes r = zrvf(8, 8, 3, 2, kNumbers);
  ZR_Vid v;
  ASSERT_TRUE(v.map(r.data(), r.size()));
  Pic target;
  target.resize(8, 8);
  fill(target, kWhite);
  EXPECT_TRUE(v.drawFrame(1, target, 0, 0, ZR_Rect{0, 0, 8, 8}));
  // Frame 1: blocks 2 2 / 1 0.  Pixel (5, 2) is pixel (1, 2) of block 2:
  // red 100 + 32 + 8 + 1 = 141, green 2, blue 0.
  EXPECT_TRUE(same(target.row(2)[5], pix(141, 2, 0, 255))) << show(target.row(2)[5]);
  // Pixel (3, 6) is pixel (3, 2) of block 1: red 100 + 16 + 8 + 3 = 127.
  EXPECT_TRUE(same(target.row(6)[3], pix(127, 1, 0, 255))) << show(target.row(6)[3]);
  // Frame 1's block numbers by block row and column; a pixel's block is [y / 4][x / 4], and its
  // place inside the block is (x % 4, y % 4).
  const int frame1[2][2] = {{2, 2}, {1, 0}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_TRUE(same(target.row(y)[x], blockPixel(frame1[y / 4][x / 4], x % 4, y % 4))) << x << "," << y;
}

TEST(FrameStrip, DrawsAPartAcrossBlocksAtAnOffset) {
  Bytes r = zrvf(8, 8, 3, 2, kNumbers);
  ZR_Vid v;
  ASSERT_TRUE(v.map(r.data(), r.size()));
  Pic target;
  target.resize(10, 10);
  fill(target, kWhite);
  // Frame 0 (blocks 0 1 / 2 0), the part {3, 2, 6, 7} at (1, 4).
  EXPECT_TRUE(v.drawFrame(0, target, 1, 4, ZR_Rect{3, 2, 6, 7}));
  const int frame0[2][2] = {{0, 1}, {2, 0}};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      int fx = x - 1 + 3, fy = y - 4 + 2;
      bool inside = fx >= 3 && fx < 6 && fy >= 2 && fy < 7;
      ZR_Pix_A32 expected = inside ? blockPixel(frame0[fy / 4][fx / 4], fx % 4, fy % 4) : kWhite;
      ASSERT_TRUE(same(target.row(y)[x], expected)) << x << "," << y;
    }
  // Target (1, 4) is frame pixel (3, 2): block 0, (3, 2): red 111, green 0.
  EXPECT_TRUE(same(target.row(4)[1], pix(111, 0, 0, 255)));
  // Target (3, 7) is frame pixel (5, 5): block 0, (1, 1): red 105.
  EXPECT_TRUE(same(target.row(7)[3], pix(105, 0, 0, 255)));
}

TEST(FrameStrip, PartsOutsideTheFrameOrTargetAreSkipped) {
  // Blocks per side round up: 6 / 4 gives 2 block columns and 2 block rows, as for 8 x 8, so the
  // same numbers fit. Pixels 6 and 7 of the last blocks lie outside the frame.
  Bytes r = zrvf(6, 6, 3, 2, {0, 1, 2, 0, 2, 2, 1, 0});  // 6x6 still has 2 x 2 blocks
  ZR_Vid v;
  ASSERT_TRUE(v.map(r.data(), r.size()));
  Pic target;
  target.resize(4, 4);
  fill(target, kWhite);
  // The source reaches past the 6x6 frame and the placement past the
  // target; only frame pixels (4..5, 4..5) land, at target (0..1, 0..1).
  EXPECT_TRUE(v.drawFrame(0, target, -4, -4, ZR_Rect{0, 0, 40, 40}));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Target (x, y) is frame pixel (x + 4, y + 4), in block row 1 column 1, whose frame 0 number
      // is 0, at (x, y) inside that block.
      ZR_Pix_A32 expected = x < 2 && y < 2 ? blockPixel(0, x, y) : kWhite;
      ASSERT_TRUE(same(target.row(y)[x], expected)) << x << "," << y;
    }
}

TEST(FrameStrip, PixelLookupStaysInsideTheStrip) {
  Bytes r = zrvf(6, 6, 3, 2, {0, 1, 2, 0, 2, 2, 1, 0});
  ZR_Vid v;
  EXPECT_EQ(v.pixel(0, 0, 0), nullptr);  // nothing mapped
  ASSERT_TRUE(v.map(r.data(), r.size()));
  ASSERT_NE(v.pixel(1, 5, 1), nullptr);
  // Unlike blockNumber, pixel takes frame, x, y. Pixel (5, 1) of frame 1 lies in block column 1
  // row 0, which is entry 1 and block 2, at (1, 1) inside it. Pixel (2, 5) of frame 0 is entry 2,
  // block 2, at (2, 1).
  EXPECT_TRUE(same(*v.pixel(1, 5, 1), blockPixel(2, 1, 1)));
  EXPECT_TRUE(same(*v.pixel(0, 2, 5), blockPixel(2, 2, 1)));
  // Each triple is frame, x, y. An x or y of 6 lies inside the last block but outside the 6 x 6
  // frame, and frame 2 is one past the two frames.
  for (auto p : {std::vector<int>{0, 6, 0}, {0, 0, 6}, {0, -1, 0}, {0, 0, -1}, {2, 0, 0}, {-1, 0, 0}})
    EXPECT_EQ(v.pixel(p[0], p[1], p[2]), nullptr) << p[0] << " " << p[1] << " " << p[2];
  // clampFrame bounds a frame number to 0 .. frameCount - 1, so -5 gives 0 and INT_MAX gives 1.
  EXPECT_EQ(v.clampFrame(-5), 0);
  EXPECT_EQ(v.clampFrame(1), 1);
  EXPECT_EQ(v.clampFrame(2147483647), 1);
}

TEST(FrameStrip, FrameOutsideTheStripDrawsNothing) {
  Bytes r = zrvf(8, 8, 3, 2, kNumbers);
  ZR_Vid v;
  Pic target;
  target.resize(8, 8);
  fill(target, kWhite);
  EXPECT_FALSE(v.drawFrame(0, target, 0, 0, ZR_Rect{0, 0, 8, 8}));  // nothing mapped
  ASSERT_TRUE(v.map(r.data(), r.size()));
  // Frames 2 and -1 fall outside the two frames: drawFrame answers false, and, as the loop checks,
  // writes nothing.
  EXPECT_FALSE(v.drawFrame(2, target, 0, 0, ZR_Rect{0, 0, 8, 8}));
  EXPECT_FALSE(v.drawFrame(-1, target, 0, 0, ZR_Rect{0, 0, 8, 8}));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_TRUE(same(target.row(y)[x], kWhite));
}

TEST(FrameStrip, KnobSizedStripFrame99UsesIndexEntries6336To6399) {
  // 32x32 frames: BW = BH = 8, 64 numbers per frame; 100 frames, and the
  // knob's 1525 blocks make 20 + 64 * 1525 + 2 * 100 * 64 = 110420 bytes.
  std::vector<std::uint16_t> numbers(100 * 64, 0);
  // Only frame 99's 64 index entries, 99 * 64 = 6336 to 6399, name the last block, 1524. Every
  // other frame uses block 0, so the frame 98 check below exposes an index read at the wrong
  // place.
  for (int i = 99 * 64; i < 99 * 64 + 64; ++i) numbers[i] = 1524;
  Bytes r = zrvf(32, 32, 1525, 100, numbers);
  ASSERT_EQ(r.size(), 110420u);
  ZR_Vid v;
  ASSERT_TRUE(v.map(r.data(), r.size()));
  EXPECT_EQ(v.blockColumns(), 8);
  EXPECT_EQ(v.blockRows(), 8);
  Pic target;
  target.resize(32, 32);
  fill(target, pix(255, 255, 255, 255));
  ASSERT_TRUE(v.drawFrame(99, target, 0, 0, ZR_Rect{0, 0, 32, 32}));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Block 1524: red 100 + 16 * 1524 + ... wraps in 8 bits, green 1524 mod 256.
      ZR_Pix_A32 expected = blockPixel(1524, x % 4, y % 4);
      ASSERT_TRUE(same(target.row(y)[x], expected)) << x << "," << y << " " << show(target.row(y)[x]);
    }
  fill(target, kWhite);
  // Frame 98's numbers are all 0, so its bottom-right pixel (31, 31) is pixel (3, 3) of block 0.
  ASSERT_TRUE(v.drawFrame(98, target, 0, 0, ZR_Rect{0, 0, 32, 32}));
  EXPECT_TRUE(same(target.row(31)[31], blockPixel(0, 3, 3)));
}

TEST(FrameStrip, ButtonSizedStripHasTenBySixBlocks) {
  // 40x24, 2 frames, 74 blocks: 20 + 64 * 74 + 2 * 2 * 60 = 4996 bytes.
  std::vector<std::uint16_t> numbers(120);
  // Entry i names block i % 74; each frame has 10 * 6 = 60 entries, so frame 1 owns entries 60 to
  // 119.
  for (int i = 0; i < 120; ++i) numbers[i] = static_cast<std::uint16_t>(i % 74);
  Bytes r = zrvf(40, 24, 74, 2, numbers);
  ASSERT_EQ(r.size(), 4996u);
  ZR_Vid v;
  ASSERT_TRUE(v.map(r.data(), r.size()));
  EXPECT_EQ(v.blockColumns(), 10);
  EXPECT_EQ(v.blockRows(), 6);
  // Row 5 column 9 of frame 1 is entry 60 + 5 * 10 + 9 = 119, which is block 119 % 74 = 45.
  EXPECT_EQ(v.blockNumber(1, 5, 9), (60 + 59) % 74);
  Pic target;
  target.resize(40, 24);
  fill(target, kWhite);
  ASSERT_TRUE(v.drawFrame(1, target, 0, 0, ZR_Rect{0, 0, 40, 24}));
  // Target (39, 23) lies in block column 9 row 5, block 45 as above, at (3, 3) inside it; target
  // (0, 0) is entry 60, block 60.
  EXPECT_TRUE(same(target.row(23)[39], blockPixel(45, 3, 3)));
  EXPECT_TRUE(same(target.row(0)[0], blockPixel(60, 0, 0)));
}

// ------------------------------------------------------- malformed headers

Bytes withInt(Bytes b, std::size_t offset, std::uint32_t v) {
  // Writes v little-endian, low byte first, at offset; b is taken by value, so the bytes it was
  // copied from stay intact.
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}

Bytes cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

struct BadCase {
  const char* what;
  Bytes bytes;
};

std::vector<BadCase> badZrif() {
  const Bytes good = zrif(3, 2);  // 12 + 24 bytes
  Bytes magic = good;
  magic[3] = 'G';
  // Each case breaks one thing in an otherwise valid 3 x 2 resource: its length, its magic, or
  // zero, negative or huge dimensions whose size product overflows. withInt writes the magic's
  // four letters low byte first, so the lower-case case reads z, r, i, f in order.
  return {
      {"empty", {}},
      {"three bytes", {'Z', 'R', 'I'}},
      {"magic only", {'Z', 'R', 'I', 'F'}},
      {"header cut", cut(good, 11)},
      {"wrong magic", magic},
      {"lower-case magic", withInt(good, 0, 'z' | 'r' << 8 | 'i' << 16 | 'f' << 24)},
      {"width 0", withInt(good, 4, 0)},
      {"height 0", withInt(good, 8, 0)},
      {"width and height 0", withInt(withInt(good, 4, 0), 8, 0)},
      {"negative width", withInt(good, 4, 0xFFFFFFFDu)},
      {"negative height", withInt(good, 8, 0x80000000u)},
      {"pixels one byte short", cut(good, good.size() - 1)},
      {"header without pixels", cut(good, 12)},
      {"huge width", withInt(good, 4, 0x7FFFFFFFu)},
      {"huge height", withInt(good, 8, 0x7FFFFFFFu)},
      {"huge width and height", withInt(withInt(good, 4, 0x7FFFFFFFu), 8, 0x7FFFFFFFu)},
      // 0x40000000 x 4 pixels of 4 bytes wrap to 0 in 32 bits.
      {"size wrapping in 32 bits", withInt(withInt(good, 4, 0x40000000u), 8, 4)},
      {"size wrapping in 64 bits", withInt(withInt(good, 4, 0x7FFFFFFFu), 8, 0x7FFFFFFFu)},
  };
}

TEST(PictureHeader, MalformedHeadersAreRefusedAndLeaveThePictureAsItWas) {
  Bytes before = zrif(2, 2);
  for (const BadCase& c : badZrif()) {
    SCOPED_TRACE(c.what);
    Pic p;
    // A valid 2 x 2 mapping comes first, so the checks after the refused map can show that width,
    // height and data survive.
    ASSERT_TRUE(p.map(before.data(), before.size()));
    const ZR_Pix_A32* data = p.data;
    // The case's bytes alone in a block of their exact size, so that a read
    // past the end shows under AddressSanitizer.
    std::vector<unsigned char> exact(c.bytes);
    CaptureReports capture;
    // An empty vector's data() may be null, and a null resource is refused without a report.
    // Passing an empty literal keeps the pointer non-null, so the empty case goes through the
    // header check and reports.
    EXPECT_FALSE(p.map(exact.empty() ? reinterpret_cast<const void*>("") : exact.data(), exact.size()));
    ASSERT_EQ(reports.size(), 1u);
    // The report must name the header error and the mapping procedure, together with its source
    // file and line.
    expectReport(reports[0].text, "Invalid ZRIF header", "ZR/Pic/Base", 21, "ZR_Pic_Base<TPix>::map");
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.data, data);
  }
}

TEST(PictureHeader, EmptyPictureStaysEmpty) {
  Pic p;
  // Width 0 is refused, and a picture that was never mapped keeps width 0, height 0 and no data.
  Bytes bad = withInt(zrif(3, 2), 4, 0);
  CaptureReports capture;
  EXPECT_FALSE(p.map(bad.data(), bad.size()));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
  EXPECT_EQ(p.data, nullptr);
}

TEST(PictureHeader, OwnPixelsStayAfterARefusedMap) {
  Pic p;
  p.resize(2, 2);
  fill(p, kWhite);
  ZR_Pix_A32* data = p.data;
  // 20 bytes hold the whole 12-byte header of a 3 x 2 picture but only 2 of its 6 pixels.
  Bytes bad = cut(zrif(3, 2), 20);
  CaptureReports capture;
  EXPECT_FALSE(p.map(bad.data(), bad.size()));
  EXPECT_EQ(p.data, data);
  // Reading a pixel of the old block shows that block was neither freed nor replaced.
  EXPECT_TRUE(same(p.row(1)[1], kWhite));  // still allocated (ASan)
}

TEST(PictureHeader, NullResourceIsRefusedSilently) {
  Pic p;
  CaptureReports capture;
  // A null pointer is refused before any header check and without a report, whatever size is
  // given.
  EXPECT_FALSE(p.map(static_cast<const void*>(nullptr), 100));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(p.data, nullptr);
}

std::vector<BadCase> badZrvf() {
  const Bytes good = zrvf(8, 8, 3, 2, kNumbers);  // 20 + 192 + 16 bytes
  Bytes magic = good;
  magic[0] = 'X';
  std::vector<std::uint16_t> lastBad = kNumbers;
  // 3 equals the block count, one past the last valid number 2; 0xFFFF in firstBad is the largest
  // 16-bit number.
  lastBad.back() = 3;
  std::vector<std::uint16_t> firstBad = kNumbers;
  firstBad.front() = 0xFFFF;
  // Besides cases like the ZRIF ones, these cover missing blocks or numbers and sizes that
  // overflow; 0x04000000 blocks of 64 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic. The
  // last two cases have a valid layout but a block number outside 0 .. blockCount - 1.
  return {
      {"empty", {}},
      {"magic only", {'Z', 'R', 'V', 'F'}},
      {"header cut", cut(good, 19)},
      {"wrong magic", magic},
      {"a ZRIF", zrif(2, 2)},
      {"width 0", withInt(good, 4, 0)},
      {"height 0", withInt(good, 8, 0)},
      {"no blocks", withInt(good, 12, 0)},
      {"no frames", withInt(good, 16, 0)},
      {"negative width", withInt(good, 4, 0xFFFFFFF8u)},
      {"negative blocks", withInt(good, 12, 0xFFFFFFFFu)},
      {"negative frames", withInt(good, 16, 0x80000000u)},
      {"header without blocks", cut(good, 20)},
      {"blocks one byte short", cut(good, 20 + 191)},
      {"numbers one byte short", cut(good, good.size() - 1)},
      {"numbers missing", cut(good, 20 + 192)},
      {"huge block count", withInt(good, 12, 0x7FFFFFFFu)},
      {"huge frame count", withInt(good, 16, 0x7FFFFFFFu)},
      {"huge width", withInt(good, 4, 0x7FFFFFFFu)},
      {"huge height", withInt(good, 8, 0x7FFFFFFFu)},
      {"huge width, height and frames",
       withInt(withInt(withInt(good, 4, 0x7FFFFFFFu), 8, 0x7FFFFFFFu), 16, 0x7FFFFFFFu)},
      // 2 x 0x80000000 numbers of 2 bytes wrap to 0 in 32 bits.
      {"numbers wrapping in 32 bits", withInt(withInt(withInt(good, 4, 4), 8, 4), 16, 0x40000000u)},
      {"blocks wrapping in 32 bits", withInt(good, 12, 0x04000000u)},
      {"block number equal to the count", zrvf(8, 8, 3, 2, lastBad)},
      {"block number far beyond the count", zrvf(8, 8, 3, 2, firstBad)},
  };
}

TEST(StripHeader, MalformedHeadersAreRefusedAndLeaveTheStripAsItWas) {
  // A 4 x 4 strip of one block and one frame: 20 header bytes, one 64-byte block and one 16-bit
  // number, so the index starts at offset 84.
  Bytes before = zrvf(4, 4, 1, 1, {0});
  for (const BadCase& c : badZrvf()) {
    SCOPED_TRACE(c.what);
    ZR_Vid v;
    ASSERT_TRUE(v.map(before.data(), before.size()));
    std::vector<unsigned char> exact(c.bytes);
    CaptureReports capture;
    EXPECT_FALSE(v.map(exact.empty() ? reinterpret_cast<const void*>("") : exact.data(), exact.size()));
    ASSERT_EQ(reports.size(), 1u);
    expectReport(reports[0].text, "Invalid ZRVF header", "ZR/Vid", 14, "ZR_Vid::map");
    EXPECT_EQ(v.width, 4);
    EXPECT_EQ(v.height, 4);
    EXPECT_EQ(v.blockCount, 1);
    EXPECT_EQ(v.frameCount, 1);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(v.blocks), before.data() + 20);
    EXPECT_EQ(v.frameIndex, before.data() + 20 + 64);
  }
}

TEST(StripHeader, EmptyStripStaysEmpty) {
  ZR_Vid v;
  // Only the last block number, 7, is out of range for 3 blocks, and the strip that was never
  // mapped keeps null pointers and zero counts.
  Bytes bad = zrvf(8, 8, 3, 2, {0, 1, 2, 0, 2, 2, 1, 7});
  CaptureReports capture;
  EXPECT_FALSE(v.map(bad.data(), bad.size()));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(v.blocks, nullptr);
  EXPECT_EQ(v.frameIndex, nullptr);
  EXPECT_EQ(v.frameCount, 0);
  EXPECT_EQ(v.blockCount, 0);
}

TEST(StripHeader, NullResourceIsRefusedSilently) {
  ZR_Vid v;
  CaptureReports capture;
  EXPECT_FALSE(v.map(static_cast<const void*>(nullptr), 100));
  EXPECT_TRUE(reports.empty());
}

// ------------------------------------------------------- module resources

TEST(PictureResource, ByNameUsesTheResourceAndItsSize) {
  // The module's only resource is a text, not a picture: its magic is wrong.
  Pic p;
  ZR_Vid v;
  CaptureReports capture;
  // Mapping by name fetches the module resource and its size, then runs the same header check, so
  // each type reports its own invalid header once.
  EXPECT_FALSE(p.map("about"));
  EXPECT_FALSE(v.map("about"));
  ASSERT_EQ(reports.size(), 2u);
  expectReport(reports[0].text, "Invalid ZRIF header", "ZR/Pic/Base", 21, "ZR_Pic_Base<TPix>::map");
  expectReport(reports[1].text, "Invalid ZRVF header", "ZR/Vid", 14, "ZR_Vid::map");
  EXPECT_EQ(p.data, nullptr);
  EXPECT_EQ(v.blocks, nullptr);
}

TEST(PictureResource, MissingResourceIsReportedOnceByTheLookup) {
  Pic p;
  ZR_Vid v;
  CaptureReports capture;
  // A missing name is reported once, by the resource lookup, with the name as the error text; the
  // header check is never reached, so no second report follows.
  EXPECT_FALSE(p.map("nosuchpicture"));
  EXPECT_FALSE(v.map("nosuchstrip"));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(linesOf(reports[0].text)[0], "Error: nosuchpicture");
  EXPECT_EQ(linesOf(reports[0].text)[2], "Line: 121");
  EXPECT_EQ(linesOf(reports[1].text)[0], "Error: nosuchstrip");
  EXPECT_EQ(p.data, nullptr);
  EXPECT_EQ(v.blocks, nullptr);
}

}  // namespace
