// The plug-in's editor on Windows: binds the host's editor calls to the
// framework window that shows the application's widgets.
#pragma once

#include "audio_effect.h"

class ZR_Main_Vst;
class ZR_Win_Win32;

class ZR_Main_Vst_Editor : public AEffEditor {
 public:
  explicit ZR_Main_Vst_Editor(ZR_Main_Vst* plugin);
  ~ZR_Main_Vst_Editor() override;

  // The editor's size, open or not.
  bool getRect(ERect** rect) override;
  // Sizes the host's window to the editor, creates our window in it and
  // attaches the widgets.  False (and nothing left open) when the window
  // cannot be made.
  bool open(void* parent) override;
  // Detaches the widgets and destroys our native window; the window object
  // stays for the next open.
  void close() override;
  void idle() override {}

  ZR_Win_Win32* window() const { return window_; }

 private:
  ZR_Win_Win32* window_;
  ZR_Main_Vst* plugin_;
};
