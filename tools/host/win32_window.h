// Plain Windows helpers shared by the test host and the Windows tests: a
// top-level window standing in for a host's editor frame, a message pump,
// and a capture of what a window shows on the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace win32 {

inline LRESULT CALLBACK plainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// A visible top-level window without frame of `width` x `height` at (0, 0),
// of a window class of its own (registered once).
inline HWND makeFrame(int width, int height) {
  static const ATOM frameClass = [] {
    WNDCLASSA c = {};
    c.lpfnWndProc = plainWindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    c.lpszClassName = "ZRHostFrame";
    return RegisterClassA(&c);
  }();
  if (!frameClass) return nullptr;
  return CreateWindowExA(0, "ZRHostFrame", "frame", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Dispatches this thread's messages for `milliseconds`, one at a time, so
// that the time limit holds even while each message takes long.
inline void pumpMessages(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  do {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      Sleep(2);
    }
  } while (static_cast<int32_t>(end - GetTickCount()) > 0);
}

// The window's top-left `width` x `height` pixels as the screen shows them
// (BitBlt from its drawing context): words 0x00RRGGBB, rows top to bottom;
// empty when the capture fails.
inline std::vector<uint32_t> captureWindow(HWND window, int width, int height) {
  std::vector<uint32_t> pixels;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY)) {
      GdiFlush();
      const uint32_t* words = static_cast<const uint32_t*>(bits);
      pixels.assign(words, words + static_cast<size_t>(width) * static_cast<size_t>(height));
      for (uint32_t& p : pixels) p &= 0xFFFFFFu;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return pixels;
}

// The colour (0x00RRGGBB) the screen shows at pixel (x, y) of `window`.
inline uint32_t shownAt(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  GdiFlush();
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

}  // namespace win32
