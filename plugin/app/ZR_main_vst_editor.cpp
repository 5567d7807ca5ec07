/*
 * Binds the host's editor calls to a framework window. Open builds the native window inside the
 * host's parent and attaches it to the application. Close detaches it and drops the native window.
 * The window object itself lives until the destructor.
 */
#include "ZR_main_vst_editor.h"

#include <windows.h>

#include "Win/ZR_win_win32.h"
#include "ZR_main_vst.h"

namespace {

// Shared by every editor in the module; the host reads it through the pointer getRect returns,
// after the call has ended.
ERect editorRect;

// The window's timer: the meter levels the audio thread left are drawn on
// the window's own thread.
void showMeterLevels(void* application) { static_cast<ZR_Application*>(application)->showMeterLevels(); }

}  // namespace

ZR_Main_Vst_Editor::ZR_Main_Vst_Editor(ZR_Main_Vst* plugin)
    : AEffEditor(plugin),
      window_(new ZR_Win_Win32(plugin->application().editorWidth, plugin->application().editorHeight)),
      plugin_(plugin) {
  window_->setTick(showMeterLevels, &plugin->application());
}

ZR_Main_Vst_Editor::~ZR_Main_Vst_Editor() {
  // Detaches from the application before the window object is deleted.
  if (systemWindow) close();
  delete window_;
  window_ = nullptr;
}

bool ZR_Main_Vst_Editor::getRect(ERect** rect) {
  if (!rect) return false;  // nowhere to put it
  ZR_Application& app = plugin_->application();
  editorRect.top = 0;
  editorRect.left = 0;
  editorRect.bottom = static_cast<int16_t>(app.editorHeight);
  editorRect.right = static_cast<int16_t>(app.editorWidth);
  *rect = &editorRect;
  return true;
}

bool ZR_Main_Vst_Editor::open(void* parentWindow) {
  HWND parent = static_cast<HWND>(parentWindow);
  if (!parent || !IsWindow(parent)) return false;
  // A second open without a close (some hosts do this) moves the editor.
  if (systemWindow) close();
  ZR_Application& app = plugin_->application();
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  // Fits the parent to the editor at its restored position; if the placement can't be read, the
  // parent is left as it is.
  if (GetWindowPlacement(parent, &placement))
    SetWindowPos(parent, nullptr, placement.rcNormalPosition.left, placement.rcNormalPosition.top, app.editorWidth,
                 app.editorHeight, 0);
  window_->hwnd(parent);
  if (!window_->nativeWindow) {
    window_->hwnd(nullptr);
    return false;
  }
  // Set only once the native window exists, so a failed open leaves isOpen false.
  systemWindow = parent;
  app.attachWindow(window_);
  window_->invalidate(ZR_Rect{0, 0, window_->width, window_->height});
  return true;
}

void ZR_Main_Vst_Editor::close() {
  plugin_->application().detachWindow(window_);
  window_->hwnd(nullptr);
  systemWindow = nullptr;
}
