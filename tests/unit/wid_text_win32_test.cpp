// The text widget on the real GDI (runs in the Windows builds of the unit
// tests).
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

#include "Wid/ZR_wid_text.h"
#include "Win/ZR_win.h"
#include "core/ZR_command.h"

namespace {

// The command processor writes into its line, and what it creates may
// keep a pointer into it: every line gets a writable copy that outlives the
// test.
char* line(const char* text) {
  static std::deque<std::string> lines;
  lines.emplace_back(text);
  return &lines.back()[0];
}

ZR_Wid_Text* makeText(const char* command) {
  ZR_Wid_Text* w = nullptr;
  EXPECT_EQ(spcpp(line(command), &w), ZR_OK);
  return w;
}

struct Lit {
  int count = 0, minX = 1 << 30, maxX = -1;
  bool colourOk = true;
};

// Which pixels of the rendered picture are lit (opaque), and whether every
// other one is fully transparent.
Lit litPixels(const ZR_Wid_Text& w) {
  Lit lit;
  for (int y = 0; y < w.picture.height; ++y)
    for (int x = 0; x < w.picture.width; ++x) {
      const ZR_Pix_A32 p = w.picture.row(y)[x];
      if (p.alpha == 255) {
        ++lit.count;
        lit.minX = std::min(lit.minX, x);
        lit.maxX = std::max(lit.maxX, x);
      } else if (p.alpha != 0 || p.red || p.green || p.blue) {
        lit.colourOk = false;
      }
    }
  return lit;
}

void render(ZR_Wid_Text& w) {
  ZR_Pic_Base<ZR_Pix_A32> target;
  target.resize(w.width, w.height);
  const ZR_Rect all = {0, 0, w.width, w.height};
  w.draw(target, 0, 0, all);
}

TEST(WidText, AttachedWithoutTextShowsTestStringInWhite) {
  ZR_Win win(200, 40);
  ZR_Wid_Text* w = makeText("ZR_Wid_Text -l 0 -t 0 -w 160 -h 20");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->text, "test string");
  EXPECT_EQ(w->color, 0xFFFFFFu);
  render(*w);  // not attached: nothing rendered yet
  EXPECT_EQ(litPixels(*w).count, 0);
  ZR_Win::attach(&win, w);
  render(*w);
  const Lit lit = litPixels(*w);
  EXPECT_GT(lit.count, 20);
  EXPECT_TRUE(lit.colourOk);
  // Centred: about as much room on either side.
  EXPECT_NEAR(lit.minX, 160 - 1 - lit.maxX, 3);
  spcpp(line("%o -delete"), w);
}

TEST(WidText, AlignmentFollowsHorz) {
  ZR_Win win(200, 40);
  ZR_Wid_Text* w = makeText("ZR_Wid_Text -l 0 -t 0 -w 160 -h 20 -text abc");
  ZR_Win::attach(&win, w);
  int firstColumn[3];
  const int horz[3] = {-1, 0, 7};
  for (int i = 0; i < 3; ++i) {
    char command[64];
    std::snprintf(command, sizeof command, "ZR_Wid_Text %%o -horz %d", horz[i]);
    spcpp(line(command), w);
    w->update();
    firstColumn[i] = litPixels(*w).minX;
  }
  EXPECT_LT(firstColumn[0], 5);
  EXPECT_GT(firstColumn[1], firstColumn[0] + 40);
  EXPECT_GT(firstColumn[2], firstColumn[1] + 40);
  spcpp(line("%o -delete"), w);
}

TEST(WidText, FontIsMadeFromFaceSizeAndWeight) {
  ZR_Wid_Text* w = makeText("ZR_Wid_Text -size 11");
  EXPECT_EQ(w->font, nullptr);  // a size without a face makes nothing
  char face[] = "tahoma";
  spcpp(line("ZR_Wid_Text %o -font %s"), w, face);
  ASSERT_NE(w->font, nullptr);
  LOGFONTA lf = {};
  ASSERT_GT(GetObjectA(w->font, sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_STREQ(lf.lfFaceName, "tahoma");

  HFONT regular = w->font;
  spcpp(line("ZR_Wid_Text %o -bold 1"), w);
  HFONT bold = w->font;
  EXPECT_NE(bold, regular);
  EXPECT_EQ(GetObjectType(regular), 0u);  // the replaced font is deleted
  GetObjectA(bold, sizeof lf, &lf);
  EXPECT_EQ(lf.lfWeight, 700);
  spcpp(line("ZR_Wid_Text %o -bold 1"), w);
  EXPECT_EQ(w->font, bold);  // the same weight makes nothing
  int32_t read = -1;
  spcpp(line("ZR_Wid_Text %o -bold 2 -bold"), w, &read);
  EXPECT_EQ(read, 1);
  EXPECT_NE(w->font, bold);  // 2 differs from the stored 1
  spcpp(line("%o -delete"), w);
}

TEST(WidText, AFontReplacedWhileSelectedIsDeletedAndTheNewOneDraws) {
  ZR_Win win(200, 40);
  ZR_Wid_Text* w = makeText("ZR_Wid_Text -l 0 -t 0 -w 160 -h 20 -text MMMM");
  char face[] = "tahoma";
  spcpp(line("ZR_Wid_Text %o -font %s -size 8"), w, face);
  ZR_Win::attach(&win, w);
  w->update();
  const int small = litPixels(*w).count;
  HFONT old = w->font;
  ASSERT_EQ(GetCurrentObject(w->picture.dc, OBJ_FONT), old);
  spcpp(line("ZR_Wid_Text %o -size 16"), w);
  EXPECT_EQ(GetCurrentObject(w->picture.dc, OBJ_FONT), w->font);
  EXPECT_EQ(GetObjectType(old), 0u);
  w->update();
  EXPECT_GT(litPixels(*w).count, small * 2);
  spcpp(line("%o -delete"), w);
}

TEST(WidText, BlackTextIsInvisibleAndANewTextRendersAtTheNextDraw) {
  ZR_Win win(200, 40);
  ZR_Wid_Text* w = makeText("ZR_Wid_Text -l 0 -t 0 -w 160 -h 20 -color 0");
  ZR_Win::attach(&win, w);
  render(*w);
  EXPECT_EQ(litPixels(*w).count, 0);
  EXPECT_TRUE(litPixels(*w).colourOk);

  spcpp(line("ZR_Wid_Text %o -color 0xFFFFFF -text i"), w);
  render(*w);
  const int narrow = litPixels(*w).count;
  EXPECT_GT(narrow, 0);
  spcpp(line("ZR_Wid_Text %o -text WWWW"), w);
  render(*w);
  EXPECT_GT(litPixels(*w).count, narrow * 4);
  spcpp(line("%o -delete"), w);
}

TEST(WidText, ATextWrittenInTheCommandIsKeptAfterIt) {
  ZR_Wid_Text* w = makeText("ZR_Wid_Text -text hello -w 10");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->text, "hello");
  spcpp(line("%o -delete"), w);
}

}  // namespace
#endif
