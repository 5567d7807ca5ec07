// Dialogs a program built on the framework shows over the editor window.
// `ZR_Dlg` knows its owner, the editor window; `ZR_Dlg_File_Base` is the
// platform-neutral face of the file dialog (a binding such as
// ZR_Dlg_File_Win32 shows the platform's own open and save dialogs).
#pragma once

#include "Win/ZR_win.h"

class ZR_Dlg {
 public:
  explicit ZR_Dlg(ZR_Win* owner) : owner(owner) {}

  // The editor window the dialog belongs to; may be null.
  ZR_Win* owner;

 protected:
  // Dialogs are not deleted through this base.
  ~ZR_Dlg() = default;
};

class ZR_Dlg_File_Base : public ZR_Dlg {
 public:
  // `filter`: pairs of zero-terminated description and pattern, ended by an
  // empty string ("Presets\0*.bin\0All files\0*.*\0\0"); may be null.  It is
  // kept, not copied.
  ZR_Dlg_File_Base(ZR_Win* owner, char* filter) : ZR_Dlg(owner), filter(filter) {}

  // Asks the user for an existing file to open, or for a file to save.
  // Each returns the chosen path, or null when the user chose none.
  virtual char* open() = 0;
  virtual char* save() = 0;

  char* filter;

 protected:
  ~ZR_Dlg_File_Base() = default;
};
