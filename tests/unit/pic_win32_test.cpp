// Pictures backed by section bitmaps, on the real GDI (runs in the Windows
// builds of the unit tests).
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include "Pic/ZR_pic.h"

namespace {

using Picture = ZR_Pic<ZR_Pix_A32>;

// Unpacks an 0xAARRGGBB word low byte first, so 0xFF102030 becomes blue 0x30, green 0x20, red 0x10
// and alpha 0xFF. word packs the pixel back into the same layout.
ZR_Pix_A32 pix(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

std::uint32_t word(const ZR_Pix_A32& p) {
  return static_cast<std::uint32_t>(p.blue) | static_cast<std::uint32_t>(p.green) << 8 |
         static_cast<std::uint32_t>(p.red) << 16 | static_cast<std::uint32_t>(p.alpha) << 24;
}

// GetObjectType returns 0 for a handle that no longer names a GDI object, so this tells whether a
// bitmap or DC has been deleted.
bool isLiveGdiObject(HGDIOBJ object) { return GetObjectType(object) != 0; }

// GDI may batch drawing calls, so they are flushed before the pixel is read back.
COLORREF pixelThroughGdi(HDC dc, int x, int y) {
  GdiFlush();
  return GetPixel(dc, x, y);
}

TEST(PicWin32, ResizeGivesTopDownSectionWhoseRowsGdiSees) {
  Picture pic;
  pic.resize(64, 48);
  ASSERT_NE(pic.bitmap, nullptr);
  ASSERT_NE(pic.data, nullptr);
  EXPECT_EQ(pic.width, 64);
  EXPECT_EQ(pic.height, 48);
  EXPECT_EQ(pic.info.headerSize, 40u);
  EXPECT_EQ(pic.info.width, 64);
  // A negative header height makes the section top-down. GetObjectA below still reports a positive
  // height, and its bmBits is pic.data itself, so GDI and the picture share one buffer.
  EXPECT_EQ(pic.info.height, -48);
  EXPECT_EQ(pic.info.bitCount, 32);
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(word(pic.data[i]), 0u) << i;

  BITMAP description = {};
  ASSERT_EQ(GetObjectA(pic.bitmap, sizeof description, &description), static_cast<int>(sizeof description));
  EXPECT_EQ(description.bmWidth, 64);
  EXPECT_EQ(description.bmHeight, 48);
  EXPECT_EQ(description.bmBitsPixel, 32);
  EXPECT_EQ(description.bmBits, pic.data);

  pic.dc = CreateCompatibleDC(nullptr);
  SelectObject(pic.dc, pic.bitmap);
  // Row 0 is the top row: a pixel written at (3, 0) is GDI's (3, 0).
  pic.row(0)[3] = pix(0xFF102030u);
  pic.row(47)[5] = pix(0xFF405060u);
  EXPECT_EQ(pixelThroughGdi(pic.dc, 3, 0), RGB(0x10, 0x20, 0x30));
  EXPECT_EQ(pixelThroughGdi(pic.dc, 5, 47), RGB(0x40, 0x50, 0x60));
  // And what GDI draws lands in our rows once flushed.
  SetPixel(pic.dc, 7, 9, RGB(0xAA, 0xBB, 0xCC));
  GdiFlush();
  // SetPixel sets no alpha that the test relies on, so only the colour bytes are compared.
  EXPECT_EQ(word(pic.row(9)[7]) & 0xFFFFFFu, 0xAABBCCu);
}

TEST(PicWin32, ResizeWhileSelectedSwapsTheBitmapAndDeletesTheOld) {
  Picture pic;
  pic.dc = CreateCompatibleDC(nullptr);
  pic.resize(16, 16);
  SelectObject(pic.dc, pic.bitmap);
  HBITMAP first = pic.bitmap;

  // The new section replaces the old one in the selected DC, and the old bitmap is deleted after
  // that, because GDI cannot delete a bitmap while a DC has it selected.
  pic.resize(32, 8);
  ASSERT_NE(pic.bitmap, nullptr);
  EXPECT_NE(pic.bitmap, first);
  EXPECT_EQ(GetCurrentObject(pic.dc, OBJ_BITMAP), pic.bitmap);
  EXPECT_FALSE(isLiveGdiObject(first));
  EXPECT_EQ(pic.width, 32);
  EXPECT_EQ(pic.height, 8);
  // GDI now draws into the new pixels.
  SetPixel(pic.dc, 31, 7, RGB(1, 2, 3));
  GdiFlush();
  EXPECT_EQ(word(pic.row(7)[31]) & 0xFFFFFFu, 0x010203u);
}

TEST(PicWin32, EmptySizeLeavesAnEmptyPictureAndNoStrayBitmap) {
  struct Case {
    int width, height;
  } cases[] = {{0, 10}, {10, 0}, {-5, 10}, {10, -5}, {INT32_MIN, INT32_MIN}};
  for (const Case& c : cases) {
    Picture loose;
    loose.resize(8, 8);
    HBITMAP old = loose.bitmap;
    loose.resize(c.width, c.height);
    EXPECT_EQ(loose.data, nullptr);
    EXPECT_EQ(loose.width, 0);
    EXPECT_EQ(loose.height, 0);
    EXPECT_EQ(loose.bitmap, nullptr);
    EXPECT_FALSE(isLiveGdiObject(old));

    // Selected into a context, the old bitmap cannot go yet: the picture
    // keeps it (and deletes it with the context) but shows no pixels.
    Picture selected;
    selected.dc = CreateCompatibleDC(nullptr);
    selected.resize(8, 8);
    SelectObject(selected.dc, selected.bitmap);
    old = selected.bitmap;
    selected.resize(c.width, c.height);
    EXPECT_EQ(selected.data, nullptr);
    EXPECT_EQ(selected.width, 0);
    EXPECT_EQ(selected.bitmap, old);
    EXPECT_TRUE(isLiveGdiObject(old));
  }
}

// The DC is deleted first, which releases the selected bitmap so that it can then be deleted too.
TEST(PicWin32, DestructorDeletesContextThenBitmap) {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  {
    Picture pic;
    pic.dc = dc = CreateCompatibleDC(nullptr);
    pic.resize(4, 4);
    bitmap = pic.bitmap;
    SelectObject(dc, bitmap);
  }
  EXPECT_FALSE(isLiveGdiObject(dc));
  EXPECT_FALSE(isLiveGdiObject(bitmap));
}

TEST(PicWin32, CompositeWorksOnSectionPixels) {
  Picture source, target;
  source.resize(2, 1);
  target.resize(4, 1);
  source.row(0)[0] = pix(0xFFFFFFFFu);  // opaque white
  source.row(0)[1] = pix(0x00123456u);  // fully transparent
  for (int x = 0; x < 4; ++x) target.row(0)[x] = pix(0xFF000000u);
  const ZR_Rect all = {0, 0, 4, 1};
  // The 2-pixel source repeats across the 4-pixel rect. Opaque white over black gives 0 +
  // floor(255 * 255 / 256) = 254 per channel, and the transparent pixel leaves the target
  // unchanged.
  composite(source, target, 0, 0, &all);
  EXPECT_EQ(word(target.row(0)[0]), 0xFFFEFEFEu);
  EXPECT_EQ(word(target.row(0)[1]), 0xFF000000u);
  EXPECT_EQ(word(target.row(0)[2]), 0xFFFEFEFEu);
  EXPECT_EQ(word(target.row(0)[3]), 0xFF000000u);
}

TEST(PicWin32, RepeatedResizeKeepsOnlyTheCurrentBitmapAlive) {
  Picture pic;
  pic.dc = CreateCompatibleDC(nullptr);
  pic.resize(1, 1);
  SelectObject(pic.dc, pic.bitmap);
  for (int i = 1; i <= 300; ++i) {
    HBITMAP before = pic.bitmap;
    // Sizes cycle through 1 to 50 by 1 to 30, so i = 1 gives 2 x 2. After each resize the previous
    // bitmap must be gone and the DC must hold the new one.
    pic.resize(i % 50 + 1, i % 30 + 1);
    ASSERT_NE(pic.bitmap, nullptr);
    ASSERT_FALSE(isLiveGdiObject(before)) << i;
    ASSERT_EQ(GetCurrentObject(pic.dc, OBJ_BITMAP), pic.bitmap) << i;
  }
}

}  // namespace
#endif
