// The preset file dialog on Windows: the platform's standard open and save
// dialogs (ANSI), owned by the host's window that the editor lives in.
//
// A program outside the module creates the object itself: it allocates
// sizeof(ZR_Dlg_File) bytes and runs the exported constructor on them, then
// calls open() and save() through the virtual table (slots 0 and 1).  The
// layout is therefore fixed and checked at compile time (ZR_dlg_file_win32.cpp).
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "Dlg/ZR_dlg.h"
#include "ZR_export.h"

class ZR_EXPORT ZR_Dlg_File_Win32 : public ZR_Dlg_File_Base {
 public:
  enum { PATH_SIZE = 4096 };

  // Fills the dialog record: the filter, `path` as the file buffer, the
  // initial folder ".", the title "File preset" and the extension "bin"
  // added to names typed without one.  The owner window is looked up at
  // each dialog, as the editor may be attached to another window by then.
  ZR_Dlg_File_Win32(ZR_Win* owner, char* filter);

  // Each shows its dialog modally on the calling thread and returns `path`
  // when the user confirmed a file, null otherwise.  `path` keeps the last
  // confirmed file (proposed by the next dialog) whatever the dialog did.
  char* open() override;
  char* save() override;

  // The window that owns the dialogs: the host's window the owner is
  // attached to, when the owner is a Windows editor window and that window
  // still exists; null otherwise.
  HWND ownerWindow() const;

  OPENFILENAMEA ofn;
  char path[PATH_SIZE];

 protected:
  ~ZR_Dlg_File_Win32() = default;

 private:
  char* run(DWORD flags, BOOL(WINAPI* show)(LPOPENFILENAMEA));
};

class ZR_EXPORT ZR_Dlg_File final : public ZR_Dlg_File_Win32 {
 public:
  ZR_Dlg_File(ZR_Win* owner, char* filter);
};
