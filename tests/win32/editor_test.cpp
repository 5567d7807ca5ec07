// The plug-in's editor in a real window, driven as a host and a user drive
// it: opened in a top-level window, clicked and dragged with real mouse
// messages to the editor's native window, automated by the host, fed by the
// audio thread, and opened and closed many times while audio runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "effect_record.h"
#include "heap_usage.h"
#include "win32_window.h"

namespace {

struct EditorRect {
  int16_t top, left, bottom, right;
};

enum { kEditorWidth = 180, kEditorHeight = 183 };

// Where the layout puts the controls (window pixels).
const POINT kOnOff = {46 + 20, 37 + 12};
const POINT kLearn = {94 + 20, 67 + 12};
const POINT kKnob = {98 + 16, 125 + 16};
const int kMeterLeft = 46, kMeterTop = 67;

// Enough for the editor's timer to hand over and paint what others changed.
void settle() { win32::pumpMessages(150); }

std::string editorClassName() {
  char name[32];
  std::snprintf(name, sizeof name, "ZRFRAMEx%8.8X",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(pluginModule())));
  return name;
}

uint32_t shown(HWND window, POINT p) { return win32::shownAt(window, p.x, p.y); }

int brightness(uint32_t c) { return static_cast<int>((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)); }

std::vector<uint32_t> capture(HWND window) { return win32::captureWindow(window, kEditorWidth, kEditorHeight); }

LPARAM at(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    Entry entry = pluginEntry();
    ASSERT_NE(entry, nullptr);
    effect = entry(answerVersion);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->flags & 1, 1) << "the plug-in offers an editor";
    dispatch(kOpen);
    dispatch(kSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(kSetBlockSize, 0, 512);
    dispatch(kMainsChanged, 0, 1);
    frame = win32::makeFrame(400, 400);
    ASSERT_NE(frame, nullptr);
  }
  void TearDown() override {
    if (effect) {
      dispatch(kEditClose);
      dispatch(kMainsChanged, 0, 0);
      dispatch(kClose);
    }
    if (frame) DestroyWindow(frame);
    win32::pumpMessages(20);
  }
  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  HWND open() {
    EXPECT_EQ(dispatch(kEditOpen, 0, 0, frame), 1);
    HWND editor = FindWindowExA(frame, nullptr, editorClassName().c_str(), nullptr);
    settle();
    return editor;
  }
  void process(const std::vector<float>& in, int blocks) {
    std::vector<float> input(in), out0(in.size()), out1(in.size());
    float* inputs[1] = {input.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    for (int b = 0; b < blocks; ++b) effect->processReplacing(effect, inputs, outputs, static_cast<int32_t>(in.size()));
  }
  // A click: the pointer arrives, then the button goes down and up.
  void click(HWND editor, POINT p) {
    SendMessageA(editor, WM_MOUSEMOVE, 0, at(p));
    SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(p));
    SendMessageA(editor, WM_LBUTTONUP, 0, at(p));
  }
  std::vector<int32_t> thresholds() {
    void* chunk = nullptr;
    const intptr_t size = dispatch(kGetChunk, 0, 0, &chunk);
    EXPECT_EQ(size, 2060);
    std::vector<int32_t> t(513);
    if (size == 2060) std::memcpy(t.data(), chunk, 513 * 4);
    return t;
  }

  Effect* effect = nullptr;
  HWND frame = nullptr;
};

TEST_F(Editor, RectIs180By183OpenOrNot) {
  EditorRect* rect = nullptr;
  EXPECT_EQ(dispatch(kEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, kEditorHeight);
  EXPECT_EQ(rect->right, kEditorWidth);
  open();
  rect = nullptr;
  EXPECT_EQ(dispatch(kEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right, kEditorWidth);
}

TEST_F(Editor, HostileCallsAreRefusedWithoutHarm) {
  EXPECT_EQ(dispatch(kEditGetRect, 0, 0, nullptr), 0);
  EXPECT_EQ(dispatch(kEditClose), 0);  // never opened
  EXPECT_EQ(dispatch(kEditOpen, 0, 0, nullptr), 0);
  EXPECT_EQ(dispatch(kEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234))), 0);
  EXPECT_EQ(dispatch(kEditIdle), 0);
  // Opened twice in the same frame: still one editor window.
  HWND editor = open();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(dispatch(kEditOpen, 0, 0, frame), 1);
  int children = 0;
  for (HWND c = FindWindowExA(frame, nullptr, nullptr, nullptr); c; c = FindWindowExA(frame, c, nullptr, nullptr))
    ++children;
  EXPECT_EQ(children, 1);
  // A window message the host might send: closing must not end its loop.
  HWND now = FindWindowExA(frame, nullptr, nullptr, nullptr);
  SendMessageA(now, WM_CLOSE, 0, 0);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_TRUE(IsWindow(now));
}

TEST_F(Editor, OpensItsWindowInTheHostsFrameAndShowsTheSamePicturesEachTime) {
  HWND editor = open();
  ASSERT_NE(editor, nullptr);
  RECT r;
  GetWindowRect(editor, &r);
  EXPECT_EQ(r.right - r.left, kEditorWidth);
  EXPECT_EQ(r.bottom - r.top, kEditorHeight);
  // The frame was sized to the editor.
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.right - r.left, kEditorWidth);
  EXPECT_EQ(r.bottom - r.top, kEditorHeight);
  const std::vector<uint32_t> first = capture(editor);

  dispatch(kEditClose);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(FindWindowExA(frame, nullptr, nullptr, nullptr), nullptr);
  HWND again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(capture(again), first);
  // Not one colour: the pictures are there.
  int distinct = 0;
  for (size_t i = 1; i < first.size(); ++i) distinct += first[i] != first[i - 1];
  EXPECT_GT(distinct, 500);
}

TEST_F(Editor, ClickingOnOffSwitchesStateAndTheHostSeesIt) {
  HWND editor = open();
  ASSERT_EQ(effect->getParameter(effect, 0), 1.0f);
  const uint32_t on = shown(editor, kOnOff);
  click(editor, kOnOff);
  settle();
  EXPECT_EQ(effect->getParameter(effect, 0), 0.0f);
  SendMessageA(editor, WM_MOUSEMOVE, 0, at(POINT{5, 5}));  // away, so no hover look
  EXPECT_NE(shown(editor, kOnOff), on);
  click(editor, kOnOff);
  settle();
  EXPECT_EQ(effect->getParameter(effect, 0), 1.0f);
}

TEST_F(Editor, ClickingLearnStartsAndStopsLearning) {
  HWND editor = open();
  std::vector<float> quiet(512), loud(512);
  uint32_t seed = 1;
  for (size_t i = 0; i < quiet.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
    quiet[i] = 0.01f * noise;
    loud[i] = 0.5f * noise;
  }
  process(quiet, 20);
  for (int32_t t : thresholds()) ASSERT_EQ(t, 0) << "nothing learnt before the button";

  click(editor, kLearn);
  process(quiet, 40);
  const std::vector<int32_t> learnt = thresholds();
  int nonZero = 0;
  for (int32_t t : learnt) nonZero += t != 0;
  EXPECT_GT(nonZero, 100);

  click(editor, kLearn);
  process(loud, 40);
  EXPECT_EQ(thresholds(), learnt) << "learning stopped with the second click";
}

TEST_F(Editor, DraggingTheKnobMovesLevelAndAHostSeesIt) {
  HWND editor = open();
  ASSERT_EQ(effect->getParameter(effect, 1), 0.0f);
  SendMessageA(editor, WM_MOUSEMOVE, 0, at(kKnob));
  SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(kKnob));
  // Thirty pixels to the right, in steps, as a real drag arrives.
  for (int dx = 3; dx <= 30; dx += 3)
    SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, at(POINT{kKnob.x + dx, kKnob.y}));
  SendMessageA(editor, WM_LBUTTONUP, 0, at(POINT{kKnob.x + 30, kKnob.y}));
  // One frame per pixel: frame 30 of 100.
  EXPECT_NEAR(effect->getParameter(effect, 1), 30.0 / 99.0, 1e-6);
}

TEST_F(Editor, HoverBrightensTheKnobAndLeavingRestoresIt) {
  HWND editor = open();
  SendMessageA(editor, WM_MOUSEMOVE, 0, at(POINT{5, 5}));
  const std::vector<uint32_t> plain = capture(editor);
  SendMessageA(editor, WM_MOUSEMOVE, 0, at(kKnob));
  const std::vector<uint32_t> hovered = capture(editor);
  int brighter = 0, changedOutside = 0;
  for (int y = 0; y < kEditorHeight; ++y)
    for (int x = 0; x < kEditorWidth; ++x) {
      const size_t i = static_cast<size_t>(y * kEditorWidth + x);
      const bool inKnob = x >= 98 && x < 130 && y >= 125 && y < 157;
      if (inKnob && brightness(hovered[i]) > brightness(plain[i])) ++brighter;
      if (!inKnob && hovered[i] != plain[i]) ++changedOutside;
    }
  EXPECT_GT(brighter, 100);
  EXPECT_EQ(changedOutside, 0);
  SendMessageA(editor, WM_MOUSEMOVE, 0, at(POINT{5, 5}));
  EXPECT_EQ(capture(editor), plain);
}

TEST_F(Editor, ADisabledKnobIgnoresPresses) {
  HWND editor = open();
  effect->setParameter(effect, 0, 0.0f);  // State off disables the knob
  settle();
  SendMessageA(editor, WM_MOUSEMOVE, 0, at(kKnob));
  SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(kKnob));
  SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, at(POINT{kKnob.x + 20, kKnob.y}));
  SendMessageA(editor, WM_LBUTTONUP, 0, at(POINT{kKnob.x + 20, kKnob.y}));
  EXPECT_EQ(effect->getParameter(effect, 1), 0.0f);
}

TEST_F(Editor, HostAutomationMovesTheButtonAndTheKnobFromAnyThread) {
  HWND editor = open();
  SendMessageA(editor, WM_MOUSEMOVE, 0, at(POINT{5, 5}));
  const std::vector<uint32_t> start = capture(editor);
  effect->setParameter(effect, 1, 1.0f);
  settle();
  const std::vector<uint32_t> turned = capture(editor);
  int knobChanged = 0;
  for (int y = 125; y < 157; ++y)
    for (int x = 98; x < 130; ++x) knobChanged += turned[y * kEditorWidth + x] != start[y * kEditorWidth + x];
  EXPECT_GT(knobChanged, 20);

  // From the host's automation thread: painted by the editor's own thread.
  std::thread automation([&] {
    effect->setParameter(effect, 1, 0.0f);
    effect->setParameter(effect, 0, 0.0f);
  });
  automation.join();
  settle();
  const std::vector<uint32_t> back = capture(editor);
  for (int y = 125; y < 157; ++y)
    for (int x = 98; x < 130; ++x)
      knobChanged += back[y * kEditorWidth + x] != turned[y * kEditorWidth + x];
  EXPECT_GT(knobChanged, 40);
  EXPECT_NE(shown(editor, kOnOff), start[kOnOff.y * kEditorWidth + kOnOff.x]);
}

TEST_F(Editor, TheMeterFollowsTheAudio) {
  HWND editor = open();
  // A full-scale sine centred on bin 80 of the analysis lights bar 7 only.
  std::vector<float> sine(512);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * 80.0 * static_cast<double>(i) / 1024.0));
  process(sine, 16);
  settle();
  // Bar k: columns 1 + 5k .. 4 + 5k of the meter; segment s: row 87 - 2s.
  auto segment = [&](int bar, int s) { return POINT{kMeterLeft + 2 + 5 * bar, kMeterTop + 87 - 2 * s}; };
  // Nothing learnt: the whole bar is above its threshold and shows in the
  // second colour, 0xC0E0FF.
  for (int s : {0, 10, 25, 29}) {
    const uint32_t c = shown(editor, segment(7, s));
    EXPECT_NEAR(static_cast<int>(c >> 16 & 255), 0xC0, 1) << "bar 7 segment " << s;
    EXPECT_NEAR(static_cast<int>(c >> 8 & 255), 0xE0, 1) << "bar 7 segment " << s;
    EXPECT_NEAR(static_cast<int>(c & 255), 0xFF, 1) << "bar 7 segment " << s;
  }
  for (int bar = 0; bar < 7; ++bar) EXPECT_LT(brightness(shown(editor, segment(bar, 10))), 30) << "bar " << bar;
  EXPECT_LT(brightness(shown(editor, segment(7, 40))), 30);

  // Silence: the bars fall at the next feed.
  process(std::vector<float>(512, 0.0f), 16);
  settle();
  EXPECT_LT(brightness(shown(editor, segment(7, 10))), 30);
}

TEST_F(Editor, TwoHundredOpensAndClosesWithAudioRunningLeaveNothingBehind) {
  std::atomic<bool> running{true};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> in(64), out0(64), out1(64);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
    float* inputs[1] = {in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    while (running) {
      effect->processReplacing(effect, inputs, outputs, 64);
      ++blocks;
    }
  });
  HWND last = nullptr;
  uint64_t before = 0;
  for (int i = 0; i < 220; ++i) {
    // The first cycles settle the heap (window classes, fonts, caches).
    if (i == 20) before = heapBytesInUse();
    ASSERT_EQ(dispatch(kEditOpen, 0, 0, frame), 1) << i;
    last = FindWindowExA(frame, nullptr, editorClassName().c_str(), nullptr);
    ASSERT_NE(last, nullptr) << i;
    win32::pumpMessages(i % 10 == 0 ? 40 : 1);  // now and then long enough for the meter's timer
    if (i % 2) effect->setParameter(effect, 1, static_cast<float>(i % 7) / 7.0f);
    dispatch(kEditClose);
  }
  running = false;
  audio.join();
  const uint64_t after = heapBytesInUse();
  EXPECT_LT(after, before + 4096) << "heap bytes in use before " << before << ", after " << after;
  EXPECT_GT(blocks.load(), 200);
  EXPECT_FALSE(IsWindow(last));
  EXPECT_EQ(FindWindowExA(frame, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
