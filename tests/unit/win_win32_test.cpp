// The editor window's Windows binding, on the real USER and GDI (runs in the
// Windows builds of the unit tests, under Wine with a display).
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Win/ZR_win_win32.h"
#include "Wid/ZR_wid.h"
#include "ZR_module.h"
#include "win32_window.h"

namespace {

// A widget that paints itself one opaque colour and records the mouse.
class SolidWid : public ZR_Wid {
 public:
  // The rectangle fields belong to ZR_Wid and are set directly; `colour` holds 0x00RRGGBB.
  SolidWid(int32_t l, int32_t t, int32_t w, int32_t h, std::uint32_t colour) : colour(colour) {
    left = l;
    top = t;
    width = w;
    height = h;
  }
  // detach() takes the widget out of its window's lists before the object goes away, so a window
  // that outlives it holds no link to it.
  ~SolidWid() override { detach(); }
  // Only the size of `src` matters here: the widget fills that many pixels of `target` from (dx,
  // dy). Each call's thread id is recorded so tests can check which thread painted.
  void draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) override {
    drawThreads.push_back(GetCurrentThreadId());
    for (int32_t y = 0; y < src.bottom - src.top; ++y)
      for (int32_t x = 0; x < src.right - src.left; ++x) {
        ZR_Pix_A32& p = target.row(dy + y)[dx + x];
        // The colour's low byte goes to the pixel's first channel and the next two bytes to the
        // following channels. For example, 0xC08040 gives 0x40, 0x80, 0xC0. Alpha is 255, so the
        // widget covers whatever lies under it.
        p = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
             static_cast<std::uint8_t>(colour >> 16), 255};
      }
  }
  // Mouse handlers only record what they receive, in the coordinates the window passes in.
  void mouseDown(int32_t x, int32_t y) override { downs.push_back({x, y}); }
  void mouseMove(int32_t x, int32_t y) override { moves.push_back({x, y}); }
  void mouseUp() override { ++ups; }

  std::uint32_t colour;  // 0x00RRGGBB
  std::vector<POINT> downs, moves;
  std::vector<DWORD> drawThreads;
  int ups = 0;
};

// EXPECT rather than ASSERT: a failed frame is reported, but the caller still continues with a
// null host.
HWND makeHostWindow() {
  HWND w = win32::makeFrame(300, 300);
  EXPECT_NE(w, nullptr);
  return w;
}

void pumpMessages(int milliseconds) { win32::pumpMessages(static_cast<DWORD>(milliseconds)); }

// The colour the screen shows at a client point, packed as 0x00RRGGBB, which is the same form as
// SolidWid's colour.
std::uint32_t shownAt(HWND window, int x, int y) { return win32::shownAt(window, x, y); }

// Walks the parent's direct children with FindWindowExA, starting from null and continuing after
// each child found.
int childCount(HWND parent) {
  int n = 0;
  for (HWND c = FindWindowExA(parent, nullptr, nullptr, nullptr); c; c = FindWindowExA(parent, c, nullptr, nullptr))
    ++n;
  return n;
}

class WinWin32 : public ::testing::Test {
 protected:
  // Each test gets a fresh 300x300 host. The 180x183 window needs three columns and three rows of
  // 64-pixel tiles, with the last column and row partly outside it.
  void SetUp() override { host = makeHostWindow(); }
  void TearDown() override {
    // The binding is undone before the host goes, so the binding destroys its own child window
    // rather than leaving that to the parent's destruction.
    win.hwnd(nullptr);
    DestroyWindow(host);
  }
  HWND host = nullptr;
  ZR_Win_Win32 win{180, 183};
};

TEST(WinWin32Class, NameCarriesTheModuleHandleAndIsRegisteredOnce) {
  char want[32];
  // The expected name is the prefix followed by the module handle as eight hex digits. It uses
  // hInstance when that is set and the executable's module otherwise, and only the low 32 bits are
  // kept.
  std::snprintf(want, sizeof want, "ZRFRAMEx%8.8X",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(
                    hInstance ? static_cast<HINSTANCE>(hInstance) : GetModuleHandleA(nullptr))));
  EXPECT_STREQ(ZR_Win_Win32::className(), want);
  WNDCLASSEXA info = {};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), want, &info));
  EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  EXPECT_EQ(info.hbrBackground, GetSysColorBrush(COLOR_BTNFACE));
  // Later windows reuse the class.
  ZR_Win_Win32 a(10, 10), b(10, 10);
  HWND host = makeHostWindow();
  // Both bindings must get a native window, so a second registration attempt on an already
  // registered class does not stop window creation.
  a.hwnd(host);
  b.hwnd(host);
  EXPECT_NE(a.nativeWindow, nullptr);
  EXPECT_NE(b.nativeWindow, nullptr);
  a.hwnd(nullptr);
  b.hwnd(nullptr);
  DestroyWindow(host);
}

TEST_F(WinWin32, BindingTwiceMakesOneWindowAndUnbindingTwiceDestroysItOnce) {
  // hwnd() returns the parent it is bound to. Binding again to the same parent keeps the first
  // native window instead of adding a second child.
  EXPECT_EQ(win.hwnd(host), host);
  HWND first = win.nativeWindow;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(win.hwnd(host), host);
  EXPECT_EQ(win.nativeWindow, first);
  EXPECT_EQ(childCount(host), 1);
  RECT r;
  GetWindowRect(first, &r);
  EXPECT_EQ(r.right - r.left, 180);
  EXPECT_EQ(r.bottom - r.top, 183);
  EXPECT_EQ(GetWindowLongA(first, GWL_STYLE) & 0x56000000, 0x56000000);
  EXPECT_NE(win.backTile.dc, nullptr);
  EXPECT_EQ(GetCurrentObject(win.backTile.dc, OBJ_BITMAP), win.backTile.bitmap);

  // Unbinding destroys the child and releases the back tile's device context. A second unbind
  // finds nothing to release and still returns null.
  EXPECT_EQ(win.hwnd(nullptr), nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(win.backTile.dc, nullptr);
  EXPECT_EQ(win.hwnd(nullptr), nullptr);
  EXPECT_EQ(childCount(host), 0);

  // Reopened in another parent: a new window of the same size at (0, 0).
  HWND other = makeHostWindow();
  // The host is moved to (40, 30), yet the child's origin mapped into the host stays at (0, 0).
  SetWindowPos(other, nullptr, 40, 30, 300, 300, SWP_NOZORDER);
  win.hwnd(other);
  ASSERT_NE(win.nativeWindow, nullptr);
  EXPECT_EQ(GetParent(win.nativeWindow), other);
  POINT origin = {0, 0};
  MapWindowPoints(win.nativeWindow, other, &origin, 1);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  win.hwnd(nullptr);
  DestroyWindow(other);
}

TEST_F(WinWin32, PaintsWhatTheWindowComposes) {
  // The corner widget ends at (180, 183), on the last pixels of the partly outside bottom-right
  // tile (128..192, 128..192).
  SolidWid back(0, 0, 180, 183, 0x336699), box(50, 60, 80, 70, 0xC08040), corner(170, 175, 10, 8, 0x10E020);
  win.hwnd(host);
  for (ZR_Wid* w : {static_cast<ZR_Wid*>(&back), static_cast<ZR_Wid*>(&box), static_cast<ZR_Wid*>(&corner)})
    ZR_Win::attach(&win, w);
  win.invalidate(ZR_Rect{0, 0, 180, 183});

  ZR_Pic_Base<ZR_Pix_A32> composed;
  composed.resize(180, 183);
  // Every third pixel of the composed picture must match the screen, so the binding shows exactly
  // what composition produces.
  win.composeInto(composed, ZR_Rect{0, 0, 180, 183});
  int differences = 0;
  for (int y = 0; y < 183; y += 3)
    for (int x = 0; x < 180; x += 3) {
      const ZR_Pix_A32 p = composed.row(y)[x];
      const std::uint32_t want = static_cast<std::uint32_t>(p.red) << 16 | p.green << 8 | p.blue;
      if (shownAt(win.nativeWindow, x, y) != want) ++differences;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(shownAt(win.nativeWindow, 60, 70), 0xC08040u);
  EXPECT_EQ(shownAt(win.nativeWindow, 175, 180), 0x10E020u);
}

TEST_F(WinWin32, ARepaintAskedOnAnotherThreadIsPaintedAtTheNextTick) {
  SolidWid back(0, 0, 180, 183, 0x202020);
  win.hwnd(host);
  ZR_Win::attach(&win, &back);
  win.invalidate(ZR_Rect{0, 0, 180, 183});
  // The first pump lets the new window paint once, giving the test a known starting colour.
  pumpMessages(50);  // the new window's own first paint
  ASSERT_EQ(shownAt(win.nativeWindow, 100, 100), 0x202020u);

  back.colour = 0xA0B0C0;
  DWORD otherThread = 0;
  std::thread other([&] {
    otherThread = GetCurrentThreadId();
    // An invalidate from another thread only marks tiles. The area 64..128 is exactly tile (1, 1),
    // which contains (100, 100).
    win.invalidate(ZR_Rect{64, 64, 128, 128});
  });
  other.join();
  ASSERT_NE(otherThread, GetCurrentThreadId());
  for (DWORD t : back.drawThreads) EXPECT_EQ(t, GetCurrentThreadId());
  back.drawThreads.clear();
  // Nothing was drawn on the other thread...
  EXPECT_EQ(shownAt(win.nativeWindow, 100, 100), 0x202020u);
  EXPECT_TRUE(back.drawThreads.empty());
  // ...the window's own thread paints the marked tile at its next tick.
  pumpMessages(4 * ZR_Win_Win32::TICK_MS);
  EXPECT_EQ(shownAt(win.nativeWindow, 100, 100), 0xA0B0C0u);
  EXPECT_EQ(shownAt(win.nativeWindow, 10, 10), 0x202020u);  // an unmarked tile
}

TEST_F(WinWin32, APaintGivesUpAfterASecondWhileAnotherThreadHoldsTheLockAndRepaintsLater) {
  SolidWid back(0, 0, 180, 183, 0x111111);
  win.hwnd(host);
  ZR_Win::attach(&win, &back);
  win.invalidate(ZR_Rect{0, 0, 180, 183});
  // The colour is changed after the invalidate, so only a later, successful paint can show
  // 0x445566.
  back.colour = 0x445566;

  std::atomic<bool> holding{false};
  std::thread holder([&] {
    // The holder takes the paint mutex and keeps it for 1.5 s, longer than paintArea waits.
    WaitForSingleObject(win.paintLock, INFINITE);
    holding = true;
    Sleep(1500);
    ReleaseMutex(win.paintLock);
  });
  while (!holding) Sleep(1);
  const auto start = std::chrono::steady_clock::now();
  HDC dc = GetDC(win.nativeWindow);
  // paintArea returns false after waiting. The 900..1450 ms bounds accept a wait of about one
  // second but reject waiting for the holder's release. The pixel keeps its old colour.
  EXPECT_FALSE(win.paintArea(dc, ZR_Rect{0, 0, 180, 183}));
  ReleaseDC(win.nativeWindow, dc);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(waited.count(), 900);
  EXPECT_LT(waited.count(), 1450);
  EXPECT_EQ(shownAt(win.nativeWindow, 90, 90), 0x111111u);
  holder.join();
  // The skipped area was marked; the next tick paints it.
  pumpMessages(4 * ZR_Win_Win32::TICK_MS);
  EXPECT_EQ(shownAt(win.nativeWindow, 90, 90), 0x445566u);
}

TEST_F(WinWin32, AnAbandonedLockDoesNotStopLaterPaints) {
  SolidWid back(0, 0, 180, 183, 0x010203);
  win.hwnd(host);
  ZR_Win::attach(&win, &back);
  // The thread ends while owning the mutex, which leaves the mutex abandoned. The next wait still
  // gains ownership.
  std::thread quitter([&] { WaitForSingleObject(win.paintLock, INFINITE); });  // ends holding it
  quitter.join();
  HDC dc = GetDC(win.nativeWindow);
  EXPECT_TRUE(win.paintArea(dc, ZR_Rect{0, 0, 180, 183}));
  // The second call succeeds only if the first one released the lock it took over.
  EXPECT_TRUE(win.paintArea(dc, ZR_Rect{0, 0, 180, 183}));
  ReleaseDC(win.nativeWindow, dc);
  EXPECT_EQ(shownAt(win.nativeWindow, 5, 5), 0x010203u);
}

TEST_F(WinWin32, EraseAndCloseMessages) {
  win.hwnd(host);
  EXPECT_EQ(SendMessageA(win.nativeWindow, WM_ERASEBKGND, 0, 0), 1);
  // WM_CLOSE returns 0 and neither destroys the child nor posts WM_QUIT.
  EXPECT_EQ(SendMessageA(win.nativeWindow, WM_CLOSE, 0, 0), 0);
  // A child of the host's window never ends the host's message loop.
  EXPECT_TRUE(IsWindow(win.nativeWindow));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// Each coordinate is cut to 16 bits, so -5 travels as 0xFFFB. The receiver must sign-extend it to
// get -5 back.
LPARAM at(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

TEST_F(WinWin32, ACapturedWidgetGetsSignedCoordinatesAndLosesTheMouseWithTheCapture) {
  SolidWid target(20, 20, 40, 40, 0x808080);
  win.hwnd(host);
  ZR_Win::attach(&win, &target);
  // Only knobs and buttons are hovered; press through a captured widget.
  win.captured = &target;
  SendMessageA(win.nativeWindow, WM_MOUSEMOVE, 0, at(-5, -300));
  ASSERT_EQ(target.moves.size(), 1u);
  // Client (-5, -300) minus the widget's origin (20, 20) gives (-25, -320): sign-extended and
  // unclamped.
  EXPECT_EQ(target.moves[0].x, -25);
  EXPECT_EQ(target.moves[0].y, -320);

  SendMessageA(win.nativeWindow, WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30));
  EXPECT_EQ(GetCapture(), win.nativeWindow);
  // Another window takes the mouse: no button-up will come.
  HWND other = makeHostWindow();
  // When another window takes the capture, the binding drops `captured` and sends the widget
  // exactly one mouseUp.
  SetCapture(other);
  EXPECT_EQ(win.captured, nullptr);
  EXPECT_EQ(target.ups, 1);
  ReleaseCapture();
  DestroyWindow(other);
}

TEST_F(WinWin32, LeaveReportsAreAskedForAgainAfterTheWindowIsMadeAnew) {
  win.hwnd(host);
  SendMessageA(win.nativeWindow, WM_MOUSEMOVE, 0, at(10, 10));
  // The first move asks for a leave report. A newly made window starts at 0 because the earlier
  // request belonged to the destroyed window.
  EXPECT_EQ(win.trackingLeave, 1);
  win.hwnd(nullptr);
  win.hwnd(host);
  EXPECT_EQ(win.trackingLeave, 0);
  SendMessageA(win.nativeWindow, WM_MOUSEMOVE, 0, at(10, 10));
  EXPECT_EQ(win.trackingLeave, 1);
  SendMessageA(win.nativeWindow, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(win.trackingLeave, 0);
}

TEST_F(WinWin32, ALeaveDoesNotTakeAnotherWindowsCapture) {
  win.hwnd(host);
  HWND other = makeHostWindow();
  SetCapture(other);
  // Handling a leave must not release or take the capture held by another window.
  SendMessageA(win.nativeWindow, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(GetCapture(), other);
  ReleaseCapture();
  DestroyWindow(other);
}

TEST_F(WinWin32, TwoHundredBindingsLeaveNoWindowOrContextBehind) {
  SolidWid back(0, 0, 180, 183, 0x303030);
  std::vector<HDC> contexts;
  std::vector<HWND> windows;
  for (int i = 0; i < 200; ++i) {
    win.hwnd(host);
    ASSERT_NE(win.nativeWindow, nullptr) << i;
    ZR_Win::attach(&win, &back);
    win.invalidate(ZR_Rect{0, 0, 180, 183});
    windows.push_back(win.nativeWindow);
    contexts.push_back(win.backTile.dc);
    // The widget is detached before each unbind, so every cycle starts from an empty widget list.
    ZR_Win::attach(nullptr, &back);
    win.hwnd(nullptr);
  }
  EXPECT_EQ(childCount(host), 0);
  for (size_t i = 0; i < windows.size(); ++i) {
    EXPECT_FALSE(IsWindow(windows[i])) << i;
    // GetObjectType returns 0 for a handle that no longer names a GDI object, so each back tile
    // context was deleted.
    EXPECT_EQ(GetObjectType(contexts[i]), 0u) << i;
  }
}

TEST(WinWin32Lifetime, TheDestructorUnbindsAndClosesTheLock) {
  HWND host = makeHostWindow();
  HWND native;
  HANDLE lock;
  {
    ZR_Win_Win32 win(50, 50);
    win.hwnd(host);
    native = win.nativeWindow;
    lock = win.paintLock;
  }
  EXPECT_FALSE(IsWindow(native));
  DWORD flags;
  // GetHandleInformation fails on a closed handle, so the destructor closed the paint lock.
  EXPECT_FALSE(GetHandleInformation(lock, &flags));
  DestroyWindow(host);
}

}  // namespace
#endif
