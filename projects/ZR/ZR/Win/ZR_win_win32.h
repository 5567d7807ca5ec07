// The editor window on Windows: a native child window inside the host's
// window that shows the composed tiles and delivers the mouse.
//
// Painting happens on the thread that created the native window only.  A
// repaint asked for on that thread is done at once; one asked for on any
// other thread (host automation moving a knob, say) marks the tiles it
// covers, and the window's timer paints them on its own thread a few
// milliseconds later.  So no thread but the window's ever draws or waits
// for the paint lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "Win/ZR_win.h"
#include "ZR_export.h"

struct HWND__;
struct HDC__;

class ZR_EXPORT ZR_Win_Win32 : public ZR_Win {
 public:
  ZR_Win_Win32(int width, int height);
  ~ZR_Win_Win32();

  // Binds the window to the host's window `parent` (creating the native
  // child window at its top-left corner), or with null unbinds it
  // (destroying the native window).  Returns the parent now bound.
  HWND__* hwnd(HWND__* parent);

  // Repaints `area` now on the window's thread; from another thread it is
  // repainted at the window's next timer tick.
  void invalidate(const ZR_Rect& area) override;

  // Composes `area` tile by tile and copies each tile to `dc`, under the
  // paint lock.  False when the lock could not be had within a second (the
  // area is then marked to be painted again).
  bool paintArea(HDC__* dc, const ZR_Rect& area);

  // Called on the window's thread at every timer tick, before the marked
  // tiles are painted: the owner hands over what other threads produced
  // (the meter's levels).
  void setTick(void (*tick)(void* data), void* data);

  // The window class name, "ZRFRAMEx" and the module handle in hexadecimal.
  static const char* className();

  // The native window's messages (the window procedure forwards them).
  std::intptr_t handleMessage(HWND__* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  enum { TIMER_ID = 1, TICK_MS = 30, PAINT_WAIT_MS = 1000 };

  HWND__* parent = nullptr;        // the host's window; null while unbound
  HWND__* nativeWindow = nullptr;  // our child window
  std::int32_t trackingLeave = 0;  // the platform reports the pointer leaving
  void* paintLock;                 // mutex held while tiles are composed and copied

 private:
  void createNativeWindow();
  void destroyNativeWindow();
  void markDirty(const ZR_Rect& area);
  void paintMarked();
  bool onWindowThread() const;

  unsigned long windowThread_ = 0;
  // One bit per tile (row-major), the top bit for "the whole window" when
  // the grid has more tiles than bits.
  std::atomic<std::uint32_t> dirty_{0};
  void (*tick_)(void*) = nullptr;
  void* tickData_ = nullptr;
};
