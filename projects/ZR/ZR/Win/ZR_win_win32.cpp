// The editor window's Windows binding.
#include "Win/ZR_win_win32.h"

#include <windows.h>

#include <cstdio>

#include "ZR_module.h"

namespace {

// Recovers the object that createNativeWindow stored in GWLP_USERDATA. destroyNativeWindow clears
// that slot before destroying the window, so later messages take the null branch below instead of
// reaching a dead object.
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<ZR_Win_Win32*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages sent while the window is being created come before the object
  // is stored.
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  return static_cast<LRESULT>(self->handleMessage(window, message, static_cast<std::uintptr_t>(wParam),
                                                  static_cast<std::intptr_t>(lParam)));
}

// A null hInstance falls back to the handle of the process's executable module.
HINSTANCE moduleInstance() { return hInstance ? static_cast<HINSTANCE>(hInstance) : GetModuleHandleA(nullptr); }

// The class record, with the cursor and background brush loaded when the
// module starts.
WNDCLASSEXA classRecord() {
  WNDCLASSEXA c = {};
  c.cbSize = sizeof c;
  c.lpfnWndProc = windowProc;
  c.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  return c;
}

// hInstance and lpszClassName stay empty here and are filled in only at the first registration.
WNDCLASSEXA windowClass = classRecord();
// This holds 8 prefix characters, 8 hex digits and the terminator, which is 17 of the 32 bytes.
char windowClassName[32];
ATOM windowClassAtom = 0;

// Registers the class once per process: the first window does it.
void registerWindowClass() {
  // A function-local static is initialized exactly once, even when several threads make the first
  // call at the same time.
  static const bool registered = [] {
    // "%8.8X" always writes exactly 8 digits from the low 32 bits of the module handle. Modules
    // with different handles therefore register differently named classes.
    std::snprintf(windowClassName, sizeof windowClassName, "ZRFRAMEx%8.8X",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(moduleInstance())));
    windowClass.hInstance = moduleInstance();
    windowClass.lpszClassName = windowClassName;
    windowClassAtom = RegisterClassExA(&windowClass);
    return true;
  }();
  (void)registered;
}

// Mouse coordinates are two signed 16-bit numbers.
int pointerX(std::intptr_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
// For example, lParam 0xFFF6000A gives x 10 and y -10. Without the int16 cast, y would read 65526
// when a captured drag goes above the window.
int pointerY(std::intptr_t lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

}  // namespace

// Registering first guarantees the returned name has been written.
const char* ZR_Win_Win32::className() {
  registerWindowClass();
  return windowClassName;
}

ZR_Win_Win32::ZR_Win_Win32(int width, int height) : ZR_Win(width, height) {
  // The mutex is unnamed and not owned at first, and only paintArea takes it.
  paintLock = CreateMutexA(nullptr, FALSE, nullptr);
}

ZR_Win_Win32::~ZR_Win_Win32() {
  // Unbinding goes through destroyNativeWindow, which kills the timer and the window before the
  // mutex handle is closed.
  if (parent) hwnd(nullptr);
  if (paintLock) CloseHandle(paintLock);
}

HWND ZR_Win_Win32::hwnd(HWND newParent) {
  registerWindowClass();
  // Binding the same parent again changes nothing. A different parent destroys the old child
  // window before the new one is made.
  if (newParent == parent) return parent;
  if (parent) destroyNativeWindow();
  parent = newParent;
  if (!parent) return nullptr;
  // If creation fails, parent is still returned but nativeWindow stays null, so invalidate and
  // paintMarked do nothing.
  createNativeWindow();
  return parent;
}

void ZR_Win_Win32::createNativeWindow() {
  nativeWindow = CreateWindowExA(0, windowClassName, "Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 0, 0, width, height, parent, nullptr, moduleInstance(), nullptr);
  if (!nativeWindow) return;
  // Messages for a window are handled on the thread that created it, and onWindowThread compares
  // against this id.
  windowThread_ = GetCurrentThreadId();
  // A new window has no leave report requested yet.
  trackingLeave = 0;
  // The pointer is stored only after creation, so messages sent during creation reach
  // DefWindowProcA through windowProc.
  SetWindowLongPtrA(nativeWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  HDC windowDc = GetDC(nativeWindow);
  backTile.dc = CreateCompatibleDC(windowDc);
  ReleaseDC(nativeWindow, windowDc);
  // paintArea copies tiles from backTile.dc with BitBlt, so the tile bitmap must be selected into
  // it.
  if (backTile.dc) SelectObject(backTile.dc, backTile.bitmap);
  // WM_TIMER arrives every TICK_MS on this thread and drives tick_ and paintMarked.
  SetTimer(nativeWindow, TIMER_ID, TICK_MS, nullptr);
}

void ZR_Win_Win32::destroyNativeWindow() {
  if (nativeWindow) {
    KillTimer(nativeWindow, TIMER_ID);
    // No message may reach this object through the dying window.
    SetWindowLongPtrA(nativeWindow, GWLP_USERDATA, 0);
    if (GetCapture() == nativeWindow) ReleaseCapture();
    DestroyWindow(nativeWindow);
    nativeWindow = nullptr;
  }
  if (backTile.dc) {
    DeleteDC(backTile.dc);
    backTile.dc = nullptr;
  }
  trackingLeave = 0;
  // Pending marks belonged to the destroyed window.
  dirty_.store(0, std::memory_order_relaxed);
}

void ZR_Win_Win32::setTick(void (*tick)(void*), void* data) {
  // tick_ is read only in WM_TIMER on the window thread, and a null tick skips the call.
  tick_ = tick;
  tickData_ = data;
}

bool ZR_Win_Win32::onWindowThread() const { return GetCurrentThreadId() == windowThread_; }

void ZR_Win_Win32::invalidate(const ZR_Rect& area) {
  if (!nativeWindow) return;
  if (!onWindowThread()) {
    // Other threads only set bits, so drawing stays on the window thread.
    markDirty(area);
    return;
  }
  HDC dc = GetDC(nativeWindow);
  if (!dc) return;
  paintArea(dc, area);
  ReleaseDC(nativeWindow, dc);
}

void ZR_Win_Win32::markDirty(const ZR_Rect& area) {
  const ZR_Rect r = ZR_intersect(area, ZR_Rect{0, 0, width, height});
  if (ZR_isEmpty(r)) return;
  std::uint32_t bits = 0;
  // Tiles use bits 0 to 30. A larger grid marks bit 31 alone, and paintMarked then repaints the
  // whole window.
  if (columns * rows > 31) {
    bits = 1u << 31;
  } else {
    // right and bottom are exclusive, hence the minus 1. With tileSize 64 and 4 columns, area
    // {70,10,130,40} covers row 0, columns 1 and 2, which gives bits 0b110. Area {0,0,64,64}
    // covers tile 0 only.
    for (int row = r.top / tileSize; row <= (r.bottom - 1) / tileSize; ++row)
      for (int column = r.left / tileSize; column <= (r.right - 1) / tileSize; ++column)
        bits |= 1u << (row * columns + column);
  }
  // fetch_or merges marks from several threads without losing any. Release pairs with the acquire
  // exchange in paintMarked.
  dirty_.fetch_or(bits, std::memory_order_release);
}

void ZR_Win_Win32::paintMarked() {
  // Taking and clearing the marks is one atomic step, so a mark set after it waits for the next
  // tick.
  const std::uint32_t bits = dirty_.exchange(0, std::memory_order_acquire);
  if (!bits || !nativeWindow) return;
  HDC dc = GetDC(nativeWindow);
  if (!dc) {
    // The marks go back to be painted at the next tick.
    dirty_.fetch_or(bits, std::memory_order_relaxed);
    return;
  }
  if (bits & (1u << 31)) {
    paintArea(dc, ZR_Rect{0, 0, width, height});
  } else {
    for (int tile = 0; tile < columns * rows; ++tile) {
      if (!(bits & (1u << tile))) continue;
      // A tile index is row * columns + column. With 4 columns, tile 6 is at column 2, row 1.
      const int left = tile % columns * tileSize, top = tile / columns * tileSize;
      // paintArea has already re-marked the tile it could not lock for. The loop stops rather than
      // waiting up to PAINT_WAIT_MS again for each tile after it.
      if (!paintArea(dc, ZR_Rect{left, top, left + tileSize, top + tileSize})) break;
    }
  }
  ReleaseDC(nativeWindow, dc);
}

bool ZR_Win_Win32::paintArea(HDC dc, const ZR_Rect& area) {
  const DWORD waited = WaitForSingleObject(paintLock, PAINT_WAIT_MS);
  // An abandoned lock is ours now: whoever held it has gone, and its
  // half-composed tile is composed anew below.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    // The area is painted again at a later tick.
    markDirty(area);
    return false;
  }
  // composeArea reports each part with its tile's column and row. The source offset maps window
  // coordinates into the tile bitmap: with tileSize 64, left 70 in column 1 reads from x 6.
  composeArea(area, [&](const ZR_Rect& part, int32_t column, int32_t row) {
    if (ZR_isEmpty(part)) return;
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, backTile.dc,
           part.left - column * tileSize, part.top - row * tileSize, SRCCOPY);
  });
  // The single back tile is reused for every tile, so composing and copying stay together under
  // the lock.
  ReleaseMutex(paintLock);
  return true;
}

std::intptr_t ZR_Win_Win32::handleMessage(HWND window, unsigned message, std::uintptr_t wParam,
                                          std::intptr_t lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      const RECT& r = paint.rcPaint;
      // EndPaint must follow BeginPaint even when dc is null or the lock wait fails.
      const bool painted = dc && paintArea(dc, ZR_Rect{r.left, r.top, r.right, r.bottom});
      EndPaint(window, &paint);
      (void)painted;  // a skipped area is marked and painted at the next tick
      return 0;
    }
    case WM_ERASEBKGND:
      // Reporting the background as erased keeps the class brush from flashing before the tiles
      // are drawn.
      return 1;  // every pixel is painted
    case WM_CLOSE:
      return 0;  // a child of the host's window never ends the host's loop
    case WM_TIMER:
      if (wParam == TIMER_ID) {
        // The tick runs first, so what it hands over is drawn in this same tick.
        if (tick_) tick_(tickData_);
        paintMarked();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      // A leave request is used up by WM_MOUSELEAVE. The flag re-arms it on the next move instead
      // of on every move.
      if (!trackingLeave) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, HOVER_DEFAULT};
        if (TrackMouseEvent(&track)) trackingLeave = 1;
      }
      pointerMoved(pointerX(lParam), pointerY(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      // Capture keeps moves and the button-up coming while a drag leaves the window.
      SetCapture(window);
      buttonPressed(pointerX(lParam), pointerY(lParam));
      return 0;
    case WM_LBUTTONUP:
      // Releasing capture here sends WM_CAPTURECHANGED, whose handler also calls buttonReleased.
      // buttonReleased can therefore run more than once per press.
      if (GetCapture() == window) ReleaseCapture();
      buttonReleased();
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: no button-up will come.
      if (reinterpret_cast<HWND>(lParam) != window) buttonReleased();
      return 0;
    case WM_MOUSELEAVE:
      // The leave request is used up, so the next move requests a new one.
      trackingLeave = 0;
      // Only our own capture is ours to release.
      if (GetCapture() == window) ReleaseCapture();
      buttonReleased();
      return 0;
    default:
      break;
  }
  // Unhandled messages and other timer ids go to DefWindowProcA.
  return DefWindowProcA(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}
