// The editor window: the tile grid and its registrations, hit testing,
// composition of tiles with the hover and disabled looks, and the pointer
// events that hover, capture and drive the widgets.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "Wid/ZR_wid_butt.h"
#include "Wid/ZR_wid_knob.h"
#include "Wid/ZR_wid_pic.h"
#include "Win/ZR_win.h"
#include "picture_bytes.h"
#include "recording_window.h"

namespace {

using namespace picbytes;

bool operator==(const ZR_Rect& a, const ZR_Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A widget that records the mouse and answers hit tests as told.
class ProbeWid : public ZR_Wid {
 public:
  ProbeWid(int32_t l, int32_t t, int32_t w, int32_t h, bool hits = true) : hits_(hits) {
    left = l;
    top = t;
    width = w;
    height = h;
  }
  ~ProbeWid() override { detach(); }
  bool hitTest(int32_t, int32_t) override { return hits_; }

 private:
  bool hits_;
};

template <class W>
W* placed(W* w, int32_t l, int32_t t, int32_t width, int32_t height) {
  w->left = l;
  w->top = t;
  w->width = width;
  w->height = height;
  return w;
}

// The tiles (column, row) a widget is registered in, checked against the
// window's lists.
std::vector<std::pair<int, int>> tilesOf(const ZR_Win& win, const ZR_Wid& w) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < w.tileCount; ++i) {
    const ZR_Tile_Link& link = w.tiles[i];
    const int index = static_cast<int>(link.tile - win.tileGrid);
    EXPECT_EQ(link.data, &w);
    EXPECT_EQ(link.list, link.tile);
    out.push_back({index % win.columns, index / win.columns});
  }
  return out;
}

int registrations(const ZR_Win& win) {
  int n = 0;
  for (int i = 0; i < win.columns * win.rows; ++i) n += win.tileGrid[i].count;
  return n;
}

// ------------------------------------------------------------- tile grid

TEST(WindowGrid, ColumnsAndRowsCoverTheWindow) {
  struct Case {
    int32_t w, h, columns, rows;
  } cases[] = {{100, 40, 2, 1}, {180, 183, 3, 3}, {64, 64, 1, 1}, {65, 1, 2, 1}, {1, 129, 1, 3}, {0, 50, 0, 0},
               {-10, 50, 0, 0}};
  for (const Case& c : cases) {
    ZR_Win win(c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(win.columns, c.columns);
    EXPECT_EQ(win.rows, c.columns ? c.rows : 0);
    EXPECT_EQ(win.tileSize, 64);
    EXPECT_EQ(win.backTile.width, 64);
    EXPECT_EQ(win.scratchTile.height, 64);
    EXPECT_EQ(win.hovered, nullptr);
    EXPECT_EQ(win.captured, nullptr);
  }
}

TEST(WindowGrid, WidgetsAreRegisteredInTheTilesTheyOverlapInsideTheWindow) {
  using Tiles = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    int32_t winW, winH, l, t, w, h;
    Tiles tiles;
  } cases[] = {
      {"10 wide at 60", 100, 40, 60, 0, 10, 10, {{0, 0}, {1, 0}}},
      {"100 wide at 60", 180, 183, 60, 0, 100, 10, {{0, 0}, {1, 0}, {2, 0}}},
      {"one tile", 180, 183, 70, 70, 10, 10, {{1, 1}}},
      {"four tiles, row after row", 180, 183, 60, 60, 10, 10, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"whole window", 100, 40, 0, 0, 100, 40, {{0, 0}, {1, 0}}},
      {"last pixel of a tile", 180, 183, 0, 0, 64, 64, {{0, 0}}},
      {"left of the window, reaching in", 180, 183, -64, 0, 70, 10, {{0, 0}}},
      {"wholly left of the window", 180, 183, -100, 0, 50, 10, {}},
      {"far left", 180, 183, -2147483647 - 1, 0, 100, 10, {}},
      {"beyond the right edge", 180, 183, 170, 0, 100, 10, {{2, 0}}},
      {"wholly right of the window", 180, 183, 180, 0, 10, 10, {}},
      {"beyond the bottom", 180, 183, 0, 150, 10, 100, {{0, 2}}},
      {"sum beyond 32 bits", 180, 183, 2147483647 - 10, 0, 100, 10, {}},
      {"negative width", 180, 183, 10, 10, -5, 10, {}},
      {"zero width", 180, 183, 10, 10, 0, 10, {}},
      {"zero height", 180, 183, 10, 10, 10, 0, {}},
      {"empty window", 0, 0, 0, 0, 10, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZR_Win win(c.winW, c.winH);
    ProbeWid w(c.l, c.t, c.w, c.h);
    EXPECT_TRUE(ZR_Win::attach(&win, &w));
    EXPECT_EQ(w.window, &win);
    EXPECT_EQ(win.widgets.count, 1);
    EXPECT_EQ(tilesOf(win, w), c.tiles);
    EXPECT_EQ(registrations(win), static_cast<int>(c.tiles.size()));
    w.detach();
    EXPECT_EQ(w.window, nullptr);
    EXPECT_EQ(w.tileCount, 0);
    EXPECT_EQ(w.tiles, nullptr);
    EXPECT_EQ(win.widgets.count, 0);
    EXPECT_EQ(registrations(win), 0);
  }
}

TEST(WindowGrid, AttachingTwiceRegistersOnceInTheCurrentRectangle) {
  ZR_Win win(180, 183);
  ProbeWid w(60, 0, 10, 10);
  ZR_Win::attach(&win, &w);
  ZR_Win::attach(&win, &w);
  EXPECT_EQ(win.widgets.count, 1);
  EXPECT_EQ(registrations(win), 2);
  // Registration follows the rectangle of the moment it is attached.
  w.left = 150;
  EXPECT_EQ(tilesOf(win, w), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
  ZR_Win::attach(&win, &w);
  EXPECT_EQ(tilesOf(win, w), (std::vector<std::pair<int, int>>{{2, 0}}));
  EXPECT_EQ(registrations(win), 1);
  EXPECT_EQ(win.widgets.count, 1);
}

TEST(WindowGrid, AttachingToAnotherWindowLeavesTheFirst) {
  ZR_Win a(100, 100), b(100, 100);
  ProbeWid w(10, 10, 100, 10);
  ZR_Win::attach(&a, &w);
  ZR_Win::attach(&b, &w);
  EXPECT_EQ(w.window, &b);
  EXPECT_EQ(a.widgets.count, 0);
  EXPECT_EQ(registrations(a), 0);
  EXPECT_EQ(b.widgets.count, 1);
  EXPECT_EQ(registrations(b), 2);
  ProbeWid never(0, 0, 5, 5);
  EXPECT_TRUE(ZR_Win::attach(nullptr, &never));  // detaching a detached widget does nothing
  EXPECT_EQ(never.window, nullptr);
}

TEST(WindowGrid, TheWindowDetachesWhatIsLeftWhenItGoes) {
  ProbeWid w(0, 0, 100, 100);
  {
    ZR_Win win(100, 100);
    ZR_Win::attach(&win, &w);
  }
  EXPECT_EQ(w.window, nullptr);
  EXPECT_EQ(w.tileCount, 0);
  EXPECT_EQ(w.link.list, nullptr);
}

TEST(WindowGrid, WidgetListKeepsAttachOrder) {
  ZR_Win win(100, 100);
  ProbeWid a(0, 0, 10, 10), b(0, 0, 10, 10), c(0, 0, 10, 10);
  ZR_Win::attach(&win, &b);
  ZR_Win::attach(&win, &a);
  ZR_Win::attach(&win, &c);
  std::vector<ZR_Wid*> order;
  ZR_CHAIN_FOR(ZR_Wid, w, win.tileGrid[0]) order.push_back(w);
  EXPECT_EQ(order, (std::vector<ZR_Wid*>{&b, &a, &c}));
}

// ------------------------------------------------------------ hit testing

TEST(WindowHitTest, TopmostAnsweringWidgetWins) {
  ZR_Win win(100, 40);
  ProbeWid below(0, 0, 100, 40), above(50, 10, 20, 20), deaf(55, 15, 5, 5, false);
  ZR_Win::attach(&win, &below);
  ZR_Win::attach(&win, &above);
  ZR_Win::attach(&win, &deaf);
  struct Case {
    int32_t x, y;
    ZR_Wid* expected;
  } cases[] = {
      {0, 0, &below},     {49, 10, &below},   {50, 10, &above},  {69, 29, &above}, {70, 29, &below},
      {56, 16, &above},   {63, 20, &above},   {64, 20, &above},  {99, 39, &below}, {100, 0, nullptr},
      {0, 40, nullptr},   {-1, 0, nullptr},   {0, -1, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(win.widgetAt(c.x, c.y), c.expected) << c.x << "," << c.y;
  // Visibility and enabling are not consulted.
  above.visible = 0;
  above.enabled = 0;
  EXPECT_EQ(win.widgetAt(60, 20), &above);
}

// ------------------------------------------------------------ composition

// A still picture widget over an in-memory picture.
struct PicWidget {
  Bytes bytes;
  ZR_Wid_Pic wid;
  PicWidget(Bytes b, int32_t l, int32_t t, int32_t w, int32_t h) : bytes(std::move(b)) {
    EXPECT_TRUE(wid.picture.map(bytes.data(), bytes.size()));
    placed(&wid, l, t, w, h);
  }
};

Bytes solid(int32_t w, int32_t h, ZR_Pix_A32 p) {
  return zrifOf(w, h, [p](int, int) { return p; });
}

// The window's pixels of `area` as composed into a picture of the window's
// size (what lies outside `area` keeps a marker colour).
struct Shot {
  int32_t width;
  std::vector<ZR_Pix_A32> pixels;
  const ZR_Pix_A32* row(int32_t y) const { return &pixels[static_cast<size_t>(y) * width]; }
};

Shot composed(ZR_Win& win, const ZR_Rect& area) {
  Pic out;
  out.resize(win.width, win.height);
  fill(out, pix(1, 2, 3, 4));
  win.composeInto(out, area);
  return {out.width, std::vector<ZR_Pix_A32>(out.data, out.data + out.width * out.height)};
}

TEST(WindowCompose, LaterWidgetsAreCompositedOverEarlierOnes) {
  ZR_Win win(100, 40);
  const ZR_Pix_A32 back = pix(10, 20, 30, 255), glass = pix(200, 100, 50, 128);
  PicWidget bg(solid(7, 7, back), 0, 0, 100, 40);
  PicWidget top(solid(3, 3, glass), 60, 5, 10, 10);
  ZR_Win::attach(&win, &bg.wid);
  ZR_Win::attach(&win, &top.wid);
  Shot out = composed(win, ZR_Rect{0, 0, 100, 40});
  const ZR_Pix_A32 white = pixOf(ZR_WIN_CLEAR_WORD);
  const ZR_Pix_A32 under = blendModel(white, back);
  const ZR_Pix_A32 over = blendModel(under, glass);
  // An opaque pixel lands exactly on the cleared white; 10 + floor(190 *
  // 128 / 256) = 105, 20 + 40 = 60, 30 + 10 = 40, alpha 255 + floor(-127 / 2).
  EXPECT_TRUE(same(under, back));
  EXPECT_TRUE(same(over, pix(105, 60, 40, 191))) << show(over);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      bool inTop = x >= 60 && x < 70 && y >= 5 && y < 15;
      ASSERT_TRUE(same(out.row(y)[x], inTop ? over : under)) << x << "," << y << " " << show(out.row(y)[x]);
    }
}

TEST(WindowCompose, AnAreaComposesToTheSamePixelsWhateverCameBefore) {
  // A half transparent widget alone: without clearing, the back tile would
  // keep the previous tile's pixels (or uninitialised ones) under it.
  ZR_Win win(100, 40);
  const ZR_Pix_A32 glass = pix(200, 100, 50, 128);
  PicWidget top(solid(3, 3, glass), 10, 5, 80, 30);
  ZR_Win::attach(&win, &top.wid);
  const ZR_Pix_A32 expected = blendModel(pixOf(ZR_WIN_CLEAR_WORD), glass);
  for (ZR_Pix_A32 before : {pix(0, 0, 0, 0), pix(255, 0, 0, 255), pix(7, 8, 9, 10)}) {
    fill(win.backTile, before);
    Shot out = composed(win, ZR_Rect{0, 0, 100, 40});
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x) {
        bool inside = x >= 10 && x < 90 && y >= 5 && y < 35;
        ZR_Pix_A32 want = inside ? expected : pixOf(ZR_WIN_CLEAR_WORD);
        ASSERT_TRUE(same(out.row(y)[x], want)) << x << "," << y << " " << show(out.row(y)[x]);
      }
  }
}

TEST(WindowCompose, TilesRunFromTheLastRowUpAndLeftToRightWithinTheWindow) {
  ZR_Win win(180, 183);
  std::vector<std::pair<int, int>> order;
  std::vector<ZR_Rect> parts;
  // The area reaches beyond every edge; tiles stop at the grid on both ends.
  win.composeArea(ZR_Rect{-100, 60, 1000, 140}, [&](const ZR_Rect& part, int32_t c, int32_t r) {
    order.push_back({c, r});
    parts.push_back(part);
  });
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}));
  EXPECT_TRUE(parts[0] == (ZR_Rect{0, 128, 64, 140}));
  EXPECT_TRUE(parts[2] == (ZR_Rect{128, 128, 192, 140}));  // the tile's part; the window ends at 180
  EXPECT_TRUE(parts[6] == (ZR_Rect{0, 60, 64, 64}));
  order.clear();
  win.composeArea(ZR_Rect{-100, -100, -1, 50}, [&](const ZR_Rect&, int32_t c, int32_t r) { order.push_back({c, r}); });
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(ZR_isEmpty(win.composeTile(3, 0, ZR_Rect{0, 0, 1000, 1000})));
  EXPECT_TRUE(ZR_isEmpty(win.composeTile(-1, 0, ZR_Rect{0, 0, 1000, 1000})));
}

TEST(WindowCompose, HiddenWidgetsAreNotPainted) {
  ZR_Win win(64, 64);
  PicWidget top(solid(1, 1, pix(0, 0, 0, 255)), 0, 0, 64, 64);
  ZR_Win::attach(&win, &top.wid);
  top.wid.visible = 0;
  Shot out = composed(win, ZR_Rect{0, 0, 64, 64});
  EXPECT_TRUE(same(out.row(30)[30], pixOf(ZR_WIN_CLEAR_WORD)));
}

TEST(WindowCompose, ADeletedWidgetLeavesWhatLiesUnderIt) {
  ZR_Win win(64, 64);
  PicWidget under(solid(1, 1, pix(9, 9, 9, 255)), 0, 0, 64, 64);
  ZR_Win::attach(&win, &under.wid);
  auto* above = new ZR_Wid_Pic;
  Bytes dark = solid(1, 1, pix(0, 0, 0, 255));
  ASSERT_TRUE(above->picture.map(dark.data(), dark.size()));
  ZR_Win::attach(&win, placed(above, 0, 0, 64, 64));
  EXPECT_TRUE(same(composed(win, ZR_Rect{0, 0, 64, 64}).row(5)[5], pix(0, 0, 0, 255)));
  delete above;
  EXPECT_EQ(win.widgets.count, 1);
  EXPECT_TRUE(same(composed(win, ZR_Rect{0, 0, 64, 64}).row(5)[5], pix(9, 9, 9, 255)));
}

// ------------------------------------------------- hover and disabled looks

TEST(WindowLooks, AdjustmentOfOnePixel) {
  struct Case {
    ZR_Pix_A32 in;
    double factor;
    ZR_Pix_A32 out;
  } cases[] = {
      {pix(100, 100, 100, 255), 1.5, pix(150, 150, 150, 255)},
      {pix(100, 100, 100, 100), 1.5, pix(100, 100, 100, 150)},
      {pix(100, 100, 100, 170), 1.5, pix(100, 100, 100, 255)},  // 255.0 is still an alpha
      {pix(100, 100, 100, 171), 1.5, pix(150, 150, 150, 171)},  // 256.5 is not: colours instead
      {pix(200, 171, 1, 255), 1.5, pix(255, 255, 1, 255)},      // 300, 256.5 limited; 1.5 truncated
      {pix(100, 101, 3, 1), 1.5, pix(100, 101, 3, 1)},          // 1.5 truncates to 1
      {pix(100, 100, 100, 255), 0.4, pix(100, 100, 100, 102)},
      {pix(10, 20, 30, 3), 0.4, pix(10, 20, 30, 1)},
      {pix(10, 20, 30, 0), 0.4, pix(10, 20, 30, 0)},
  };
  for (const Case& c : cases) {
    ZR_Pix_A32 p = c.in;
    ZR_adjustPixel(p, c.factor);
    EXPECT_TRUE(same(p, c.out)) << show(c.in) << " x " << c.factor << " gave " << show(p);
  }
}

// A knob whose every pixel of frame k is opaque grey (k, k, k) over a
// background, in a 100x40 window.
struct KnobScene {
  RecordingWin win{100, 40};
  Bytes stripBytes = solidStrip(32, 32, 100, [](int k) { return pix(k, k, k, 255); });
  PicWidget bg{solid(1, 1, pix(10, 20, 30, 255)), 0, 0, 100, 40};
  ZR_Wid_Knob knob;
  KnobScene() {
    EXPECT_TRUE(knob.strip.map(stripBytes.data(), stripBytes.size()));
    placed(&knob, 50, 4, 32, 32);
    knob.mn = 0.0f;
    knob.mx = 1.0f;
    ZR_Win::attach(&win, &bg.wid);
    ZR_Win::attach(&win, &knob);
  }
};

// What composition gives for a widget pixel `s` drawn through the scratch
// tile with `factor`, over the back pixel `under`.
ZR_Pix_A32 throughScratch(ZR_Pix_A32 s, double factor, ZR_Pix_A32 under) {
  ZR_Pix_A32 p = blendModel(pix(0, 0, 0, 0), s);
  ZR_adjustPixel(p, factor);
  return blendModel(under, p);
}

TEST(WindowLooks, HoveredKnobIsBrightenedAndRepaintedNormallyWhenLeft) {
  KnobScene s;
  s.knob.frame = 100 - 1;  // grey 99
  s.win.pointerMoved(60, 20);
  EXPECT_EQ(s.win.hovered, &s.knob);
  ASSERT_EQ(s.win.repaints.size(), 1u);
  EXPECT_TRUE(s.win.repaints[0] == (ZR_Rect{50, 4, 82, 36}));
  const ZR_Pix_A32 back = pix(10, 20, 30, 255);
  // Drawn into the cleared scratch tile the grey becomes (98, 98, 98, 254);
  // 254 x 1.5 exceeds 255, so the colours become 147 and alpha stays.
  const ZR_Pix_A32 bright = throughScratch(pix(99, 99, 99, 255), 1.5, back);
  EXPECT_TRUE(same(bright, pix(10 + (137 * 254 >> 8), 20 + (127 * 254 >> 8), 30 + (117 * 254 >> 8), 254)))
      << show(bright);
  Shot out = composed(s.win, ZR_Rect{0, 0, 100, 40});
  EXPECT_TRUE(same(out.row(20)[60], bright)) << show(out.row(20)[60]);
  EXPECT_TRUE(same(out.row(20)[49], back));
  // Onto the background: the knob's rectangle is repainted once, normally.
  s.win.repaints.clear();
  s.win.pointerMoved(10, 10);
  EXPECT_EQ(s.win.hovered, nullptr);
  ASSERT_EQ(s.win.repaints.size(), 1u);
  EXPECT_TRUE(s.win.repaints[0] == (ZR_Rect{50, 4, 82, 36}));
  out = composed(s.win, ZR_Rect{0, 0, 100, 40});
  EXPECT_TRUE(same(out.row(20)[60], blendModel(back, pix(99, 99, 99, 255)))) << show(out.row(20)[60]);
  // Moving within the background repaints nothing.
  s.win.repaints.clear();
  s.win.pointerMoved(11, 10);
  EXPECT_TRUE(s.win.repaints.empty());
}

TEST(WindowLooks, DisabledWidgetsAreDimmedHoveredOrNot) {
  KnobScene s;
  s.knob.frame = 60;
  s.knob.enabled = 0;
  const ZR_Pix_A32 back = pix(10, 20, 30, 255);
  const ZR_Pix_A32 dim = throughScratch(pix(60, 60, 60, 255), 0.4, back);
  // 254 x 0.4 keeps alpha 101 of the grey 59.
  EXPECT_TRUE(same(dim, blendModel(back, pix(59, 59, 59, 101)))) << show(dim);
  EXPECT_TRUE(same(composed(s.win, ZR_Rect{0, 0, 100, 40}).row(20)[60], dim));
  s.win.pointerMoved(60, 20);
  EXPECT_EQ(s.win.hovered, &s.knob);
  EXPECT_TRUE(same(composed(s.win, ZR_Rect{0, 0, 100, 40}).row(20)[60], dim));
  // A disabled widget ignores presses, also while hovered.
  s.win.buttonPressed(60, 20);
  EXPECT_EQ(s.win.captured, nullptr);
}

TEST(WindowLooks, OnlyKnobsAndButtonsAreHovered) {
  KnobScene s;
  PicWidget cover(solid(1, 1, pix(0, 0, 0, 255)), 70, 0, 30, 40);
  ZR_Win::attach(&s.win, &cover.wid);
  // Over the knob's uncovered part, then over the picture lying on it.
  s.win.pointerMoved(55, 20);
  EXPECT_EQ(s.win.hovered, &s.knob);
  s.win.pointerMoved(75, 20);
  EXPECT_EQ(s.win.hovered, nullptr);
  // A class derived from the knob does not count either.
  struct DerivedKnob : ZR_Wid_Knob {};
  DerivedKnob derived;
  Bytes strip = solidStrip(4, 4, 1, [](int) { return pix(1, 1, 1, 255); });
  ASSERT_TRUE(derived.strip.map(strip.data(), strip.size()));
  ZR_Win::attach(&s.win, placed(&derived, 0, 0, 4, 4));
  s.win.pointerMoved(1, 1);
  EXPECT_EQ(s.win.hovered, nullptr);
}

// ---------------------------------------------------------- pointer events

TEST(WindowPointer, PressCapturesTheHoveredKnobAndDragsItOutsideTheWindow) {
  KnobScene s;
  s.knob.frame = 10;
  s.win.pointerMoved(60, 20);
  s.win.buttonPressed(60, 20);
  EXPECT_EQ(s.win.captured, &s.knob);
  EXPECT_EQ(s.knob.anchorX, 10);
  EXPECT_EQ(s.knob.anchorY, 16);
  // Up and right, beyond the window: coordinates are passed unclamped.
  s.win.pointerMoved(150, -20);  // local (100, -24): +90 + 40 frames
  EXPECT_EQ(s.knob.frame, 99);
  s.win.pointerMoved(140, -20);  // re-anchored at the end: 10 back at once
  EXPECT_EQ(s.knob.frame, 89);
  // The knob keeps the mouse over the background; hover is not re-evaluated.
  s.win.pointerMoved(5, 5);
  EXPECT_EQ(s.win.hovered, &s.knob);
  EXPECT_EQ(s.win.captured, &s.knob);
  s.win.buttonReleased();
  EXPECT_EQ(s.win.captured, nullptr);
  EXPECT_EQ(s.win.hovered, &s.knob);  // a release, or leaving, keeps the hover
  s.win.pointerMoved(5, 5);
  EXPECT_EQ(s.win.hovered, nullptr);
}

TEST(WindowPointer, PressWithoutHoverCapturesNothing) {
  KnobScene s;
  s.win.buttonPressed(60, 20);  // no move yet: nothing hovered
  EXPECT_EQ(s.win.captured, nullptr);
  s.win.pointerMoved(10, 10);
  s.win.buttonPressed(10, 10);
  EXPECT_EQ(s.win.captured, nullptr);
  s.win.buttonReleased();  // nothing to release
}

TEST(WindowPointer, HiddenKnobIsStillHoveredAndPressed) {
  KnobScene s;
  s.knob.visible = 0;
  s.win.pointerMoved(60, 20);
  EXPECT_EQ(s.win.hovered, &s.knob);
  s.win.buttonPressed(60, 20);
  EXPECT_EQ(s.win.captured, &s.knob);
}

TEST(WindowPointer, PointerOutsideTheWindowIsClampedForHover) {
  KnobScene s;
  placed(&s.knob, 68, 4, 32, 32);
  ZR_Win::attach(&s.win, &s.knob);
  s.win.pointerMoved(500, 20);  // clamped to column 99: the knob
  EXPECT_EQ(s.win.hovered, &s.knob);
}

TEST(WindowPointer, DetachingOrDeletingTheHoveredOrCapturedWidgetClearsTheWindow) {
  KnobScene s;
  s.win.pointerMoved(60, 20);
  s.win.buttonPressed(60, 20);
  ASSERT_EQ(s.win.captured, &s.knob);
  s.knob.detach();
  EXPECT_EQ(s.win.hovered, nullptr);
  EXPECT_EQ(s.win.captured, nullptr);

  auto* knob = new ZR_Wid_Knob;
  ASSERT_TRUE(knob->strip.map(s.stripBytes.data(), s.stripBytes.size()));
  ZR_Win::attach(&s.win, placed(knob, 0, 0, 32, 32));
  s.win.pointerMoved(5, 5);
  s.win.buttonPressed(5, 5);
  ASSERT_EQ(s.win.captured, knob);
  delete knob;
  EXPECT_EQ(s.win.hovered, nullptr);
  EXPECT_EQ(s.win.captured, nullptr);
  // Neither event nor paint reaches the freed widget (AddressSanitizer).
  s.win.pointerMoved(6, 6);
  s.win.buttonReleased();
  composed(s.win, ZR_Rect{0, 0, 100, 40});
}

}  // namespace
