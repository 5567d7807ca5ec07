// The widgets: the base parameters, the picture, button and knob widgets
// with their value rules and bound records, and the palette meter's bars and
// reference lines.  Pictures are built in memory and mapped straight into
// the widgets; the module's own resources are only used for the reports.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Wid/ZR_wid_butt.h"
#include "Wid/ZR_wid_knob.h"
#include "Wid/ZR_wid_pal.h"
#include "Wid/ZR_wid_pic.h"
#include "command_fixture.h"
#include "core/ZR_command.h"
#include "picture_bytes.h"
#include "recording_window.h"
#include "report_capture.h"

namespace {

using namespace picbytes;
using namespace reporttest;

void countCall(void* counter) { ++*static_cast<int*>(counter); }
void* callback() { return reinterpret_cast<void*>(&countCall); }

class Widgets : public CommandTest {};

// -------------------------------------------------------------- the base

TEST_F(Widgets, NewWidgetAnswersTheBaseParametersWithTheirDefaults) {
  for (const char* cls : {"ZR_Wid_Pic", "ZR_Wid_Butt", "ZR_Wid_Knob", "ZR_Wid_Pal"}) {
    SCOPED_TRACE(cls);
    ZR_Wid* w = nullptr;
    ASSERT_EQ(cmd(cls, &w), ZR_OK);
    ASSERT_NE(w, nullptr);
    int32_t vis = 0, enabled = 0, l = -1, t = -1, width = -1, h = -1;
    ZR_word win = 1;
    ASSERT_EQ(cmd("ZR_Wid %o -vis -enabled -l -t -w -h -win", w, &vis, &enabled, &l, &t, &width, &h, &win), ZR_OK);
    EXPECT_EQ(vis, 1);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(win, 0);
    EXPECT_EQ(w->window, nullptr);
  }
}

TEST_F(Widgets, GeometryTruncatesFloatsTowardZero) {
  ZR_Wid* w = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pic -l 12.9 -t -3.7 -w 40 -h %f", &w, 2.5), ZR_OK);
  EXPECT_EQ(w->left, 12);
  EXPECT_EQ(w->top, -3);
  EXPECT_EQ(w->width, 40);
  EXPECT_EQ(w->height, 2);
}

TEST_F(Widgets, EnabledIsStoredAsGivenAndRepaints) {
  RecordingWin* win = new RecordingWin(100, 100);
  ZR_Wid* w = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pic -l 5 -t 6 -w 7 -h 8", &w), ZR_OK);
  ASSERT_EQ(cmd("ZR_Wid %o -win %o", w, win), ZR_OK);
  EXPECT_EQ(w->window, win);
  int32_t enabled = 0;
  ASSERT_EQ(cmd("ZR_Wid %o -enabled 5 -enabled", w, &enabled), ZR_OK);
  EXPECT_EQ(enabled, 5);
  ASSERT_EQ(win->repaints.size(), 1u);
  EXPECT_EQ(win->repaints[0].left, 5);
  EXPECT_EQ(win->repaints[0].bottom, 14);
  // "vis" only updates; the caller repaints.
  ASSERT_EQ(cmd("ZR_Wid %o -vis 0", w), ZR_OK);
  EXPECT_EQ(win->repaints.size(), 1u);
  EXPECT_EQ(w->visible, 0);
}

TEST_F(Widgets, WinAttachesToALiveWindowOnlyAndZeroDetaches) {
  ZR_Win* win = new ZR_Win(100, 100);
  ZR_Object* notAWindow = nullptr;
  ASSERT_EQ(cmd("ZR_Buffer", &notAWindow), ZR_OK);
  ZR_Wid* w = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pic -w 10 -h 10", &w), ZR_OK);
  ZR_word result = 1;
  ASSERT_EQ(cmd("ZR_Wid %o -win 0 -win", w, &result), ZR_OK);  // never attached: nothing happens
  EXPECT_EQ(result, 0);
  ASSERT_EQ(cmd("ZR_Wid %o -win %o", w, notAWindow), ZR_OK);
  EXPECT_EQ(w->window, nullptr);
  ASSERT_EQ(cmd("ZR_Wid %o -win %o -win %o -win", w, win, win, &result), ZR_OK);  // twice: once
  EXPECT_EQ(result, reinterpret_cast<ZR_word>(win));
  EXPECT_EQ(win->widgets.count, 1);
  EXPECT_EQ(win->tileGrid[0].count, 1);
  ASSERT_EQ(cmd("ZR_Wid %o -win 0", w), ZR_OK);
  EXPECT_EQ(w->window, nullptr);
  EXPECT_EQ(win->widgets.count, 0);
  // "-delete" of an attached widget takes it out of the window first.
  ASSERT_EQ(cmd("ZR_Wid %o -win %o", w, win), ZR_OK);
  ASSERT_EQ(cmd("ZR_Wid %o -delete", w), ZR_OK);
  EXPECT_EQ(win->widgets.count, 0);
  EXPECT_EQ(win->tileGrid[0].count, 0);
}

TEST_F(Widgets, ClassTableHoldsTheWidgetsInOrderWithTheirParameters) {
  struct Entry {
    const char* cls;
    bool constructs;
    std::vector<const char*> params;
    const ZR_param* base;
  } expected[] = {
      {"ZR_Wid", false, {"l", "t", "w", "h", "win", "vis", "enabled", "delete"}, ZR_Object::paramTable},
      {"ZR_Wid_Pic", true, {"res"}, ZR_Wid::paramTable},
      {"ZR_Wid_Butt", true, {"res", "com", "var", "val", "dat"}, ZR_Wid::paramTable},
      {"ZR_Wid_Knob", true, {"res", "com", "val", "dat", "mn", "mx", "var"}, ZR_Wid::paramTable},
      {"ZR_Wid_Pal", true, {"res", "mn", "rl", "mx", "bg", "fg", "rg", "cg", "ch", "ln", "level"}, ZR_Wid::paramTable},
  };
  int at = -1;
  for (int i = 0; __ZR[i].name; ++i)
    if (std::strcmp(__ZR[i].name, "ZR_Fourier_Noisegate") == 0) at = i;
  ASSERT_GE(at, 0);
  for (const Entry& e : expected) {
    ++at;
    ASSERT_NE(__ZR[at].name, nullptr);
    EXPECT_STREQ(__ZR[at].name, e.cls);
    const ZR_param* table = __ZR[at].descriptor;
    EXPECT_STREQ(table[0].name, "");
    EXPECT_EQ(table[0].ctor != nullptr, e.constructs) << e.cls;
    size_t i = 0;
    for (; table[i + 1].name; ++i) {
      ASSERT_LT(i, e.params.size()) << e.cls;
      EXPECT_STREQ(table[i + 1].name, e.params[i]);
    }
    EXPECT_EQ(i, e.params.size()) << e.cls;
    EXPECT_EQ(table[i + 1].base, e.base) << e.cls;
  }
}

// ------------------------------------------------------- picture widget

TEST_F(Widgets, PictureRepeatsToFillTheWidget) {
  Bytes tenWide = zrifOf(10, 2, [](int x, int y) { return pix(10 * x, y, 0, 255); });
  ZR_Wid_Pic* w = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pic -w 100 -h 3", &w), ZR_OK);
  ASSERT_TRUE(w->picture.map(tenWide.data(), tenWide.size()));
  Pic target;
  target.resize(100, 3);
  fill(target, pix(255, 255, 255, 255));
  w->paint(target, 0, 0, ZR_Rect{0, 0, 100, 3});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_TRUE(same(target.row(y)[x], pix(10 * (x % 10), y % 2, 0, 255))) << x;
  // A size still 0 takes the picture's; a size given stays.
  ZR_Wid_Pic* sized = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pic -h 7", &sized), ZR_OK);
  ASSERT_TRUE(sized->picture.map(tenWide.data(), tenWide.size()));
  sized->adoptPictureSize();
  EXPECT_EQ(sized->width, 10);
  EXPECT_EQ(sized->height, 7);
}

TEST_F(Widgets, ResourceFailuresAreReportedAndKeepThePicture) {
  Bytes pic = zrifOf(2, 2, [](int, int) { return pix(1, 2, 3, 255); });
  ZR_Wid_Pic* w = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pic", &w), ZR_OK);
  ASSERT_TRUE(w->picture.map(pic.data(), pic.size()));
  CaptureReports capture;
  char* name = nullptr;
  // The module's text resource is no picture; a missing one is not found.
  ASSERT_EQ(cmd("ZR_Wid_Pic %o -res about -res", w, &name), ZR_OK);
  EXPECT_STREQ(name, "about");
  ASSERT_EQ(cmd("ZR_Wid_Pic %o -res nosuchpicture -res", w, &name), ZR_OK);
  EXPECT_STREQ(name, "nosuchpicture");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(linesOf(reports[0].text)[0], "Error: Invalid ZRIF header");
  EXPECT_EQ(linesOf(reports[1].text)[0], "Error: nosuchpicture");
  EXPECT_EQ(w->picture.data, reinterpret_cast<ZR_Pix_A32*>(pic.data() + 12));
  EXPECT_EQ(w->width, 2);  // a size still 0 takes the size of the picture kept
  for (const char* cls : {"ZR_Wid_Butt", "ZR_Wid_Knob"}) {
    ZR_Wid* s = nullptr;
    ASSERT_EQ(cmd(cls, &s), ZR_OK);
    reports.clear();
    ASSERT_EQ(cmd((std::string(cls) + " %o -res about").c_str(), s), ZR_OK);
    ASSERT_EQ(reports.size(), 1u) << cls;
    EXPECT_EQ(linesOf(reports[0].text)[0], "Error: Invalid ZRVF header");
  }
}

// --------------------------------------------------------------- button

// A 40x24 button strip: frame 0 dark, frame 1 light; its first block column
// has alpha 127 (not part of the button), the next 128.
Bytes buttonStrip() {
  std::vector<std::vector<ZR_Pix_A32>> blocks = {
      std::vector<ZR_Pix_A32>(16, pix(20, 20, 20, 255)), std::vector<ZR_Pix_A32>(16, pix(220, 220, 220, 255)),
      std::vector<ZR_Pix_A32>(16, pix(0, 0, 0, 127)), std::vector<ZR_Pix_A32>(16, pix(0, 0, 0, 128))};
  std::vector<std::uint16_t> numbers;
  for (int frame = 0; frame < 2; ++frame)
    for (int by = 0; by < 6; ++by)
      for (int bx = 0; bx < 10; ++bx) numbers.push_back(bx == 0 ? 2 : bx == 1 ? 3 : static_cast<uint16_t>(frame));
  return zrvfOf(40, 24, 2, blocks, numbers);
}

struct ButtonScene : Widgets {
  Bytes strip = buttonStrip();
  RecordingWin* win = nullptr;
  ZR_Wid_Butt* butt = nullptr;
  int calls = 0;
  void SetUp() override {
    win = new RecordingWin(100, 60);
    ASSERT_EQ(cmd("ZR_Wid_Butt -w 40 -h 24 -l %i -t %i -com %o -dat %o", &butt, 46, 10, callback(), &calls), ZR_OK);
    ASSERT_TRUE(butt->strip.map(strip.data(), strip.size()));
    ASSERT_EQ(cmd("ZR_Wid %o -win %o", butt, win), ZR_OK);
  }
  // A press through the window at window pixel (x, y).
  void press(int32_t x, int32_t y) {
    win->pointerMoved(x, y);
    win->buttonPressed(x, y);
    win->buttonReleased();
  }
};

TEST_F(ButtonScene, UnboundButtonTogglesOnEveryPressAndCallsItsCallbackOnce) {
  press(60, 20);
  EXPECT_TRUE(butt->state);
  EXPECT_EQ(butt->frame, 1);
  EXPECT_EQ(calls, 1);
  press(60, 20);
  EXPECT_FALSE(butt->state);
  EXPECT_EQ(butt->frame, 0);
  EXPECT_EQ(calls, 2);
  // Each change repaints the button's rectangle (besides the hover repaint).
  EXPECT_EQ(win->repaints.back().left, 46);
  EXPECT_EQ(win->repaints.back().right, 86);
}

TEST_F(ButtonScene, ValSetsTheStateAndCallsNothingWhenItIsAlreadySo) {
  float val = -1.0f;
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -val 0 -val", butt, &val), ZR_OK);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(val, 0.0f);
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -val 0.5 -val", butt, &val), ZR_OK);
  EXPECT_TRUE(butt->state);
  EXPECT_EQ(val, 1.0f);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -val %i", butt, 7), ZR_OK);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -val %s -val", butt, "0", &val), ZR_OK);  // a text changes nothing
  EXPECT_EQ(val, 1.0f);
}

TEST_F(ButtonScene, HitTestFollowsTheAlphaOfTheShownFrame) {
  EXPECT_FALSE(butt->hitTest(3, 10));  // alpha 127
  EXPECT_TRUE(butt->hitTest(4, 10));   // alpha 128
  EXPECT_TRUE(butt->hitTest(39, 23));
  EXPECT_FALSE(butt->hitTest(40, 0));  // outside the strip
  press(47, 20);                       // on the transparent column: nothing hovered
  EXPECT_FALSE(butt->state);
  EXPECT_EQ(calls, 0);
}

// A value record like the application's parameters: it takes the new value
// and sets the widget back by command.
struct BoundRecord : ZR_value {
  const char* line;
  ZR_Wid* widget = nullptr;
  void* context = nullptr;
  int calls = 0;
  explicit BoundRecord(const char* l) : line(l) {}
  void changed(void* ctx) override {
    ++calls;
    context = ctx;
    std::string text = line;
    if (type == ZR_TYPE_FLOAT)
      spcpp(&text[0], widget, static_cast<double>(asFloat()));
    else
      spcpp(&text[0], widget, asInt());
  }
};

TEST_F(ButtonScene, BoundButtonAsksItsRecordAndIsSetBack) {
  BoundRecord record("ZR_Wid_Butt %o -val %i");
  record.widget = butt;
  int context = 0;
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -var %o -dat %o", butt, static_cast<ZR_value*>(&record), &context), ZR_OK);
  press(60, 20);
  EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(record.context, &context);
  EXPECT_EQ(record.type, ZR_TYPE_INT);
  EXPECT_EQ(record.data, 1);
  EXPECT_TRUE(butt->state);  // set back through "val"
  press(60, 20);
  EXPECT_EQ(record.data, 0);
  EXPECT_FALSE(butt->state);
  // A record that does not set the button back leaves its state alone.
  ZR_value plain;
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -var %o", butt, &plain), ZR_OK);
  press(60, 20);
  EXPECT_EQ(plain.type, ZR_TYPE_INT);
  EXPECT_EQ(plain.data, 1);
  EXPECT_FALSE(butt->state);
}

TEST_F(ButtonScene, PointersWrittenInTheLineAreNotKept) {
  ZR_word com = 1, var = 1;
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -com 0x1234 -var 0x5678 -com -var", butt, &com, &var), ZR_OK);
  EXPECT_EQ(com, reinterpret_cast<ZR_word>(callback()));
  EXPECT_EQ(var, 0);
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -com 0 -com", butt, &com), ZR_OK);  // 0 clears
  EXPECT_EQ(com, 0);
  // Neither a framework object nor a number or text from the caller is a
  // callback or a value record.
  ZR_Object* buffer = nullptr;
  ASSERT_EQ(cmd("ZR_Buffer", &buffer), ZR_OK);
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -com %o -var %o -com -var", butt, buffer, buffer, &com, &var), ZR_OK);
  EXPECT_EQ(com, 0);
  EXPECT_EQ(var, 0);
  ASSERT_EQ(cmd("ZR_Wid_Butt %o -com %i -var %s -com -var", butt, 1234, "text", &com, &var), ZR_OK);
  EXPECT_EQ(com, 0);
  EXPECT_EQ(var, 0);
}

// ----------------------------------------------------------------- knob

struct KnobScene : Widgets {
  Bytes strip = solidStrip(32, 32, 100, [](int k) { return pix(k, 255 - k, 7, 255); });
  RecordingWin* win = nullptr;
  ZR_Wid_Knob* knob = nullptr;
  int calls = 0;
  void SetUp() override {
    win = new RecordingWin(180, 183);
    ASSERT_EQ(cmd("ZR_Wid_Knob -w 32 -h 32 -l %i -t %i -mn 0. -mx 1. -com %o -dat %o", &knob, 98, 125, callback(),
                  &calls),
              ZR_OK);
    ASSERT_TRUE(knob->strip.map(strip.data(), strip.size()));
  }
  float val() {
    float v = -1.0f;
    EXPECT_EQ(cmd("ZR_Wid_Knob %o -val", knob, &v), ZR_OK);
    return v;
  }
  void setVal(double v) { ASSERT_EQ(cmd("ZR_Wid_Knob %o -val %f", knob, v), ZR_OK); }
  // Pixel (x, y) of the knob as painted into a white picture.
  ZR_Pix_A32 shown(int x, int y) {
    Pic target;
    target.resize(32, 32);
    fill(target, pix(255, 255, 255, 255));
    knob->paint(target, 0, 0, ZR_Rect{0, 0, 32, 32});
    return target.row(y)[x];
  }
};

TEST_F(KnobScene, ValueShowsTheFrameAtOrBelowIt) {
  setVal(0.5);
  EXPECT_EQ(knob->frame, 49);
  EXPECT_EQ(val(), static_cast<float>(49.0 / 99.0));
  setVal(1.0);
  EXPECT_EQ(knob->frame, 99);
  EXPECT_EQ(val(), 1.0f);
  setVal(0.0);
  EXPECT_EQ(knob->frame, 0);
  ASSERT_EQ(cmd("ZR_Wid_Knob %o -val 1", knob), ZR_OK);  // an integer is converted
  EXPECT_EQ(knob->frame, 99);
  EXPECT_TRUE(same(shown(5, 5), pix(99, 156, 7, 255)));
}

TEST_F(KnobScene, EveryFrameReadsBackToItself) {
  // The float of k / 99 times 99 falls short of k for about half of the
  // frames: a plain truncation would show k - 1 after a round trip.
  int shortOnes = 0;
  for (int k = 0; k < 100; ++k) {
    const float v = knob->valueOf(k);
    if (static_cast<int>(99.0 * v) != k) ++shortOnes;
    EXPECT_EQ(knob->frameOf(v), k) << k;
  }
  EXPECT_GT(shortOnes, 40);
}

TEST_F(KnobScene, DragShowsTheFrameDraggedToThroughABoundRecord) {
  BoundRecord record("ZR_Wid_Knob %o -val %f");
  record.widget = knob;
  ASSERT_EQ(cmd("ZR_Wid_Knob %o -var %o -win %o", knob, static_cast<ZR_value*>(&record), win), ZR_OK);
  win->pointerMoved(110, 140);
  win->buttonPressed(110, 140);
  ASSERT_EQ(win->captured, knob);
  // One pixel right at a time from frame 0 to 99, then back.
  for (int k = 1; k < 100; ++k) {
    win->pointerMoved(110 + k, 140);
    ASSERT_EQ(record.type, ZR_TYPE_FLOAT);
    ASSERT_EQ(knob->frame, k) << "value " << record.asFloat();
  }
  for (int k = 98; k >= 0; --k) {
    win->pointerMoved(110 + k, 140);
    ASSERT_EQ(knob->frame, k);
  }
  EXPECT_EQ(record.calls, 198);
  win->buttonReleased();
}

TEST_F(KnobScene, DragsMoveOneFramePerPixelAndReanchorAtTheEnds) {
  struct Step {
    int32_t x, y, frame;
  };
  struct Case {
    const char* what;
    int32_t start;
    std::vector<Step> steps;
  } cases[] = {
      {"10 right and 5 up from 20", 20, {{10, -5, 35}}},
      {"30 down from 10, then 3 up", 10, {{0, 30, 0}, {0, 27, 3}}},
      {"beyond the top, then back", 90, {{20, 0, 99}, {15, 0, 94}}},
      {"far away both ways", 50, {{-100000, 100000, 0}, {-99999, 100000, 1}}},
  };
  ASSERT_EQ(cmd("ZR_Wid %o -win %o", knob, win), ZR_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    knob->frame = c.start;
    knob->mouseDown(8, 8);
    for (const Step& s : c.steps) {
      knob->mouseMove(8 + s.x, 8 + s.y);
      EXPECT_EQ(knob->frame, s.frame);
    }
  }
  // Unbound drags repaint and run the callback.
  EXPECT_GT(calls, 0);
}

TEST_F(KnobScene, RangeChangesKeepTheValueWhereTheyCan) {
  Bytes strip101 = solidStrip(4, 4, 101, [](int k) { return pix(k, 0, 0, 255); });
  ASSERT_TRUE(knob->strip.map(strip101.data(), strip101.size()));
  ASSERT_EQ(cmd("ZR_Wid_Knob %o -mn 0 -mx 100 -val 50", knob), ZR_OK);
  EXPECT_EQ(knob->frame, 50);
  float mx = 0;
  ASSERT_EQ(cmd("ZR_Wid_Knob %o -mx 200 -mx", knob, &mx), ZR_OK);
  EXPECT_EQ(mx, 200.0f);
  EXPECT_EQ(knob->frame, 25);
  EXPECT_EQ(val(), 50.0f);
}

TEST_F(KnobScene, CallbackRunsOnlyForChangesShownInAWindow) {
  setVal(0.3);
  EXPECT_EQ(calls, 0);  // detached
  ASSERT_EQ(cmd("ZR_Wid %o -win %o", knob, win), ZR_OK);
  setVal(0.4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(win->repaints.size(), 1u);
  setVal(2.0);  // outside the strip: stored, but neither repainted nor called back
  EXPECT_EQ(knob->frame, 198);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(win->repaints.size(), 1u);
}

TEST_F(KnobScene, ValuesOutsideTheRangeOrNaNNeverReadOutsideTheStrip) {
  ASSERT_EQ(cmd("ZR_Wid %o -win %o", knob, win), ZR_OK);
  struct Case {
    double v;
    int shownFrame;
  } cases[] = {{2.0, 99}, {-1.0, 0}, {1e30, 99}, {-1e30, 0},
               {std::numeric_limits<double>::infinity(), 99}, {-std::numeric_limits<double>::infinity(), 0},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    setVal(c.v);
    // Drawn and hit-tested as the nearest frame (AddressSanitizer checks the reads).
    EXPECT_TRUE(same(shown(3, 3), pix(c.shownFrame, 255 - c.shownFrame, 7, 255)));
    EXPECT_TRUE(knob->hitTest(3, 3));
    // It can still be grabbed, and the drag starts from the frame shown.
    win->pointerMoved(0, 0);
    win->pointerMoved(110, 140);
    ASSERT_EQ(win->hovered, knob);
    win->buttonPressed(110, 140);
    win->pointerMoved(110, 141);
    EXPECT_EQ(knob->frame, c.shownFrame == 0 ? 0 : 98);
    win->buttonReleased();
  }
}

TEST_F(KnobScene, AOneFrameStripReadsTheLowerBound) {
  Bytes one = solidStrip(32, 32, 1, [](int) { return pix(1, 2, 3, 255); });
  ASSERT_TRUE(knob->strip.map(one.data(), one.size()));
  ASSERT_EQ(cmd("ZR_Wid_Knob %o -mn 0.25 -mx 1 -val 0.7", knob), ZR_OK);
  EXPECT_EQ(knob->frame, 0);
  EXPECT_EQ(val(), 0.25f);
  knob->mouseDown(0, 0);
  knob->mouseMove(5, -5);
  EXPECT_EQ(knob->frame, 0);
}

TEST_F(KnobScene, WithoutAStripValNeitherChangesNorDivides) {
  ZR_Wid_Knob* bare = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Knob -val 0.5", &bare), ZR_OK);
  EXPECT_EQ(bare->frame, 0);
  float v = -1;
  ASSERT_EQ(cmd("ZR_Wid_Knob %o -val", bare, &v), ZR_OK);
  EXPECT_EQ(v, 0.0f);
  bare->mouseDown(0, 0);
  bare->mouseMove(10, 0);
  EXPECT_EQ(bare->frame, 0);
}

// ---------------------------------------------------------------- meter

// The editor's index picture: bar k in columns 1 + 5k .. 4 + 5k, segment s
// on row 87 - 2s; blue = bar, red = segment, alpha 255; all else 0.
ZR_Pix_A32 meterIndex(int x, int y) {
  const int bar = (x - 1) / 5;
  const bool inBar = x >= 1 && (x - 1) % 5 < 4 && bar < 8;
  const bool inSegment = y <= 87 && y >= 1 && (87 - y) % 2 == 0;
  if (!inBar || !inSegment) return pix(0, 0, 0, 0);
  return pix((87 - y) / 2, 0, bar, 255);
}

const uint32_t kBg = 0xFF000000u, kFg = 0xFFC58FADu, kRg = 0xFFC0E0FFu;

struct MeterScene : Widgets {
  Bytes index = zrifOf(41, 89, meterIndex);
  RecordingWin* win = nullptr;
  ZR_Wid_Pal* meter = nullptr;
  ZR_Wid_Pal_Line lines[8];
  void SetUp() override {
    win = new RecordingWin(180, 183);
    ASSERT_EQ(cmd("ZR_Wid_Pal -w 41 -h 89 -l %i -t %i", &meter, 46, 67), ZR_OK);
    ASSERT_TRUE(meter->source.map(index.data(), index.size()));
    meter->showSource();
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(cmd("ZR_Wid_Pal %o -ln %o -cg %i -ch r -bg 0xFF000000 -mn 0 -mx 43 -fg 0xFFC58FAD -rl .999 "
                    "-rg 0xFFC0E0FF",
                    meter, &lines[i], i),
                ZR_OK);
  }
  void select(int bar) { ZR_Wid_Pal::m_ln(meter, ZR_value::ofObject(&lines[bar])); }
  // The colour of segment s of bar `bar` (every pixel of it must agree).
  uint32_t segment(int bar, int s) {
    uint32_t first = wordOf(meter->picture.row(87 - 2 * s)[1 + 5 * bar]);
    for (int x = 1 + 5 * bar; x < 5 + 5 * bar; ++x)
      EXPECT_EQ(wordOf(meter->picture.row(87 - 2 * s)[x]), first) << "bar " << bar << " segment " << s;
    return first;
  }
  void mark(int bar, int s, uint32_t word) {
    for (int x = 1 + 5 * bar; x < 5 + 5 * bar; ++x) meter->picture.row(87 - 2 * s)[x] = pixOf(word);
  }
};

TEST_F(MeterScene, LineSettingsReadBack) {
  select(5);
  int32_t mn = -1, mx = -1, bg = 0, fg = 0, rg = 0, cg = -1;
  float rl = 0;
  char* ch = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -mn -mx -bg -fg -rg -cg -rl -ch", meter, &mn, &mx, &bg, &fg, &rg, &cg, &rl, &ch), ZR_OK);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(mx, 43);
  EXPECT_EQ(static_cast<uint32_t>(bg), kBg);
  EXPECT_EQ(static_cast<uint32_t>(fg), kFg);
  EXPECT_EQ(static_cast<uint32_t>(rg), kRg);
  EXPECT_EQ(cg, 5);
  EXPECT_EQ(rl, 0.999f);
  EXPECT_STREQ(ch, "r");
  ZR_word ln = 0;
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -ln", meter, &ln), ZR_OK);
  EXPECT_EQ(ln, reinterpret_cast<ZR_word>(&lines[5]));
}

TEST_F(MeterScene, ChannelClearsItsByteAndAlphaInTheKey) {
  select(0);
  char* ch = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -cg 0xFF123456 -ch g -ch", meter, &ch), ZR_OK);
  EXPECT_STREQ(ch, "g");
  EXPECT_EQ(lines[0].cg, 0x00120056u);
  EXPECT_EQ(lines[0].ch, 1);
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -cg 0xFF123456 -ch x -ch", meter, &ch), ZR_OK);  // unknown letter: byte kept
  EXPECT_STREQ(ch, "g");
  EXPECT_EQ(lines[0].cg, 0x00120056u);
}

TEST_F(MeterScene, LineParametersWithoutALineChangeNothing) {
  ZR_Wid_Pal* fresh = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pal", &fresh), ZR_OK);
  for (auto handler : {&ZR_Wid_Pal::m_mn, &ZR_Wid_Pal::m_rl, &ZR_Wid_Pal::m_mx, &ZR_Wid_Pal::m_bg, &ZR_Wid_Pal::m_fg,
                       &ZR_Wid_Pal::m_rg, &ZR_Wid_Pal::m_cg, &ZR_Wid_Pal::m_ch, &ZR_Wid_Pal::m_level}) {
    ZR_value r = handler(fresh, ZR_value::ofInt(3));
    EXPECT_EQ(r.type, ZR_TYPE_NONE);
    EXPECT_EQ(r.data, 0);
  }
  fresh->level(0.5f, false);
  EXPECT_EQ(fresh->line, nullptr);
  // A record address written in the line, a framework object or a text is
  // not taken.
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -ln 0x1000 -level 1", fresh), ZR_OK);
  EXPECT_EQ(fresh->line, nullptr);
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -ln %o -level 1 -ln %s -level 1", fresh, meter, "text"), ZR_OK);
  EXPECT_EQ(fresh->line, nullptr);
}

TEST_F(MeterScene, FirstLevelClearsTheBarThenLightsItAndBlendsTheTop) {
  select(3);
  meter->level(0.7f, true);
  EXPECT_TRUE(lines[3].scanned);
  // 44 x 0.7 as a float is 30.799999: segments 0..29 lit, 30 blended by
  // f = 0.79999924: red trunc(197 f) = 157, green trunc(143 f) = 114, blue
  // trunc(173 f) = 138.
  for (int s = 0; s < 30; ++s) EXPECT_EQ(segment(3, s), kFg) << s;
  EXPECT_EQ(segment(3, 30), 0xFF9D728Au);
  for (int s = 31; s < 44; ++s) EXPECT_EQ(segment(3, s), kBg) << s;
  // All 176 pixels of the bar are painted, nothing else.
  int painted = 0;
  for (int y = 0; y < 89; ++y)
    for (int x = 0; x < 41; ++x) {
      const bool bar3 = x >= 16 && x <= 19 && meterIndex(x, y).alpha == 255;
      if (bar3) {
        ++painted;
      } else {
        ASSERT_TRUE(same(meter->picture.row(y)[x], meterIndex(x, y))) << x << "," << y;
      }
    }
  EXPECT_EQ(painted, 176);
  EXPECT_TRUE(win->repaints.empty());  // detached: nothing to repaint
}

TEST_F(MeterScene, TopSegmentBlendsByTheFractionalPart) {
  select(1);
  meter->level(0.51f, true);
  for (int s = 0; s < 22; ++s) EXPECT_EQ(segment(1, s), kFg);
  EXPECT_EQ(segment(1, 22), 0xFF563E4Cu);  // f = 0.43999863
  EXPECT_EQ(segment(1, 23), kBg);
  // The reference level: with rl 0.5, segments 22 and above light in rg.
  ZR_Wid_Pal::m_rl(meter, ZR_value::ofFloat(0.5f));
  meter->level(0.0f, true);
  meter->level(1.0f, true);
  for (int s = 0; s < 22; ++s) EXPECT_EQ(segment(1, s), kFg) << s;
  for (int s = 22; s < 44; ++s) EXPECT_EQ(segment(1, s), kRg) << s;
  // With rl .999 only the top segment (t = 1) does.
  ZR_Wid_Pal::m_rl(meter, ZR_value::ofFloat(0.999f));
  meter->level(0.0f, true);
  meter->level(1.0f, true);
  EXPECT_EQ(segment(1, 42), kFg);
  EXPECT_EQ(segment(1, 43), kRg);
}

TEST_F(MeterScene, FallingLevelRepaintsOnlyTheSegmentsItLeaves) {
  select(2);
  meter->level(0.9f, true);  // 39.6: segments 0..38 lit, 39 blended
  const uint32_t marker = 0xFF010203u;
  for (int s = 0; s < 44; ++s) mark(2, s, marker);
  meter->level(0.2f, true);  // 8.8
  for (int s = 0; s < 8; ++s) EXPECT_EQ(segment(2, s), marker) << s;
  EXPECT_EQ(segment(2, 8), ZR_palBlend(kBg, kFg, 44 * 0.2f - 8));
  for (int s = 9; s <= 39; ++s) EXPECT_EQ(segment(2, s), kBg) << s;
  for (int s = 40; s < 44; ++s) EXPECT_EQ(segment(2, s), marker) << s;
  // The same level again repaints only the top segment.
  for (int s = 0; s < 44; ++s) mark(2, s, marker);
  meter->level(0.2f, true);
  for (int s = 0; s < 44; ++s)
    EXPECT_EQ(segment(2, s), s == 8 ? ZR_palBlend(kBg, kFg, 44 * 0.2f - 8) : marker) << s;
}

TEST_F(MeterScene, LevelsOutsideZeroToOneAreLimited) {
  struct Case {
    float v;
    float as;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f}, {-0.01f, 0.0f}, {-1e30f, 0.0f},
               {1.0001f, 1.0f}, {1e30f, 1.0f}, {std::numeric_limits<float>::infinity(), 1.0f}};
  ZR_Wid_Pal_Line reference;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    select(4);
    meter->level(0.5f, true);
    meter->level(c.v, true);
    std::vector<uint32_t> got;
    for (int s = 0; s < 44; ++s) got.push_back(segment(4, s));
    meter->level(0.5f, true);
    meter->level(c.as, true);
    for (int s = 0; s < 44; ++s) EXPECT_EQ(got[s], segment(4, s)) << s;
    EXPECT_EQ(lines[4].lev, c.as);
  }
  // The blend never leaves the two colours: segment 0 at level 0 is bg.
  meter->level(-0.01f, true);
  EXPECT_EQ(segment(4, 0), kBg);
}

TEST_F(MeterScene, HugeSegmentRangesStayBounded) {
  ZR_Wid_Pal_Line wide;
  ZR_Wid_Pal::m_ln(meter, ZR_value::ofObject(&wide));
  ZR_Wid_Pal::m_mn(meter, ZR_value::ofInt(INT32_MIN));
  ZR_Wid_Pal::m_mx(meter, ZR_value::ofInt(INT32_MAX));
  ZR_Wid_Pal::m_cg(meter, ZR_value::ofInt(6));
  ZR_Wid_Pal::m_ch(meter, ZR_value::ofText("r"));
  const auto start = std::chrono::steady_clock::now();
  meter->level(1.0f, true);
  meter->level(0.0f, true);
  meter->level(0.7f, true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(MeterScene, BoxesFromALargerPictureAreClippedToASmallerOne) {
  select(7);
  meter->level(1.0f, true);  // boxes from the 41 x 89 picture
  Bytes small = zrifOf(20, 20, meterIndex);
  ASSERT_TRUE(meter->source.map(small.data(), small.size()));
  meter->showSource();
  ASSERT_EQ(meter->picture.width, 20);
  meter->level(0.0f, true);  // bar 7 lies outside: nothing to paint, nothing written beyond (ASan)
  select(2);
  meter->level(1.0f, true);  // bar 2's top segments (rows 1..19) are inside
  EXPECT_EQ(wordOf(meter->picture.row(19)[11]), kFg);  // segment 34
  EXPECT_EQ(wordOf(meter->picture.row(1)[11]), kRg);   // segment 43
}

TEST_F(MeterScene, TransparentIndexPixelsStayTransparent) {
  // A pixel of segment 5 of bar 3 with alpha 0 is painted with alpha 0.
  index[12 + 4 * (77 * 41 + 16) + 3] = 0;
  select(3);
  meter->level(1.0f, true);
  EXPECT_EQ(meter->picture.row(77)[16].alpha, 0);
  EXPECT_EQ(wordOf(meter->picture.row(77)[17]), kFg);
  // Half alpha: (255 x 128) / 255.
  index[12 + 4 * (77 * 41 + 18) + 3] = 128;
  meter->level(0.0f, true);
  meter->level(1.0f, true);
  EXPECT_EQ(meter->picture.row(77)[18].alpha, 128);
}

TEST_F(MeterScene, AttachedMeterRepaintsAndComposesItsBars) {
  ASSERT_EQ(cmd("ZR_Wid %o -win %o", meter, win), ZR_OK);
  select(0);
  meter->level(0.5f, false);  // scans, clears and repaints, then repaints again
  ASSERT_EQ(win->repaints.size(), 2u);
  EXPECT_EQ(win->repaints[1].left, 46);
  EXPECT_EQ(win->repaints[1].bottom, 67 + 89);
  meter->level(0.6f, true);
  EXPECT_EQ(win->repaints.size(), 2u);
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -level 0.25", meter), ZR_OK);  // the command repaints
  EXPECT_EQ(win->repaints.size(), 3u);
  Pic out;
  out.resize(180, 183);
  win->composeInto(out, ZR_Rect{0, 0, 180, 183});
  // Segment 0 of bar 0 (window 47, 154) is lit; the gap beside it shows the
  // cleared window; segment 43 (row 68) is bg.
  EXPECT_EQ(wordOf(out.row(67 + 87)[47]), kFg);
  EXPECT_EQ(wordOf(out.row(67 + 87)[46]), ZR_WIN_CLEAR_WORD);
  EXPECT_EQ(wordOf(out.row(67 + 1)[47]), kBg);
}

// The editor's own pictures, loaded by name with the application's commands.
TEST_F(Widgets, EditorPicturesLoadByName) {
  CaptureReports capture;
  ZR_Wid_Pic *caption = nullptr, *corner = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pic -l %i -t %i -res t_noise", &caption, 88, 36), ZR_OK);
  EXPECT_EQ(caption->width, 45);  // sizes still 0 take the picture's
  EXPECT_EQ(caption->height, 24);
  ASSERT_EQ(cmd("ZR_Wid_Pic -w 160 -h 10 -l 10 -t 0 -res amt", &corner), ZR_OK);
  EXPECT_EQ(corner->width, 160);  // sizes given stay
  EXPECT_EQ(corner->picture.width, 10);
  ZR_Wid_Butt* butt = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Butt -w 40 -h 24 -l %i -t %i -res peek -val 0", &butt, 94, 67), ZR_OK);
  EXPECT_EQ(butt->strip.frameCount, 2);
  EXPECT_EQ(butt->strip.width, 40);
  ZR_Wid_Knob* knob = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Knob -w 32 -h 32 -l %i -t %i -res knob -mn 0. -mx 1. -val 0.5", &knob, 98, 125), ZR_OK);
  EXPECT_EQ(knob->strip.frameCount, 100);
  EXPECT_EQ(knob->frame, 49);
  ZR_Wid_Pal* meter = nullptr;
  ASSERT_EQ(cmd("ZR_Wid_Pal -w 41 -h 89 -l %i -t %i -res i41x89", &meter, 46, 67), ZR_OK);
  ASSERT_EQ(meter->picture.width, 41);
  ASSERT_EQ(meter->picture.height, 89);
  EXPECT_NE(meter->picture.data, meter->source.data);  // a copy, which level() paints
  for (int y = 0; y < 89; ++y)
    for (int x = 0; x < 41; ++x) ASSERT_TRUE(same(meter->picture.row(y)[x], meter->source.row(y)[x]));
  EXPECT_TRUE(reports.empty());

  // Line 3 of the editor's meter: the first level 0.7 paints all 176 pixels
  // of bar 3 (columns 16 to 19), lights segments 0..29 and blends 30.
  ZR_Wid_Pal_Line line;
  ASSERT_EQ(cmd("ZR_Wid_Pal %o -ln %o -cg %i -ch r -bg 0xFF000000 -mn 0 -mx 43 -fg 0xFFC58FAD -rl .999 "
                "-rg 0xFFC0E0FF",
                meter, &line, 3),
            ZR_OK);
  meter->level(0.7f, true);
  int lit = 0, blended = 0, dark = 0, other = 0;
  for (int y = 0; y < 89; ++y)
    for (int x = 0; x < 41; ++x) {
      const ZR_Pix_A32 index = meter->source.row(y)[x];
      const uint32_t shown = wordOf(meter->picture.row(y)[x]);
      if (index.alpha == 0 || index.blue != 3) {
        EXPECT_EQ(shown, wordOf(index)) << x << "," << y;
        continue;
      }
      EXPECT_GE(x, 16);
      EXPECT_LE(x, 19);
      const uint32_t want = index.red < 30 ? kFg : index.red == 30 ? 0xFF9D728Au : kBg;
      EXPECT_EQ(shown, want) << "segment " << int(index.red);
      (shown == kFg ? lit : shown == kBg ? dark : shown == 0xFF9D728Au ? blended : other)++;
    }
  EXPECT_EQ(lit, 30 * 4);
  EXPECT_EQ(blended, 4);
  EXPECT_EQ(dark, 13 * 4);
  EXPECT_EQ(other, 0);
}

TEST(MeterBlend, EqualBytesStayEqualAndEndsAreExact) {
  // In double the two products of a byte b are exact and add up to b; in
  // float, sums such as 0.2 x 255 + 0.8 x 255 can fall just below 255.
  int floatWouldDiffer = 0;
  for (int i = 0; i <= 1000; ++i) {
    const float f = i / 1000.0f;
    EXPECT_EQ(ZR_palBlend(0xFF102030u, 0xFF102030u, f), 0xFF102030u) << f;
    EXPECT_EQ(ZR_palBlend(0xFF000000u, 0xFFC58FADu, f) >> 24, 0xFFu) << f;
    // Each step rounded to a float, also where the compiler keeps more bits.
    volatile float low = (1.0f - f) * 255.0f;
    volatile float high = f * 255.0f;
    volatile float inFloat = low + high;
    if (static_cast<int>(inFloat) != 255) ++floatWouldDiffer;
  }
  EXPECT_GT(floatWouldDiffer, 0);
  EXPECT_EQ(ZR_palBlend(0xFF000000u, 0xFFC58FADu, 0.0f), 0xFF000000u);
  EXPECT_EQ(ZR_palBlend(0xFF000000u, 0xFFC58FADu, 1.0f), 0xFFC58FADu);
}

}  // namespace
