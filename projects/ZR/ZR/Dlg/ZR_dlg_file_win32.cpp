// The preset file dialog on Windows.
#include "Dlg/ZR_dlg_file_win32.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "Win/ZR_win_win32.h"

// The object as a caller outside the module allocates it: the virtual table,
// `owner`, `filter`, the dialog record, then the path buffer.  The record is
// the platform's current one, extension fields included (88 bytes in the
// 32-bit module, 152 in the 64-bit one); the common dialogs accept it and
// the size of the record of old systems only (76 and 136 bytes), nothing
// in between.
namespace {
constexpr std::size_t kPointer = sizeof(void*);
constexpr std::size_t kRecord = kPointer == 4 ? 88 : 152;

// Whether the dialog gave back the user's name whole: ended within the
// buffer, and with every character the user typed.  The ANSI dialog puts
// '?' in place of a character the code page cannot represent, and '?' is
// never part of a file name, so such a name would name another file.
bool wholePath(const char* path, std::size_t size) {
  return std::memchr(path, 0, size) && !std::strchr(path, '?');
}
}  // namespace
static_assert(sizeof(OPENFILENAMEA) == kRecord, "the file dialog record with its extension fields");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ZR_Dlg_File, owner) == kPointer, "owner follows the virtual table");
static_assert(offsetof(ZR_Dlg_File, filter) == 2 * kPointer, "then the filter");
static_assert(offsetof(ZR_Dlg_File, ofn) == 3 * kPointer, "then the dialog record");
static_assert(offsetof(ZR_Dlg_File, path) == 3 * kPointer + kRecord, "then the path buffer");
#pragma GCC diagnostic pop
static_assert(sizeof(ZR_Dlg_File) == 3 * kPointer + kRecord + ZR_Dlg_File_Win32::PATH_SIZE,
              "nothing after the path buffer");
static_assert(std::is_trivially_destructible<ZR_Dlg_File>::value,
              "a caller may release the memory without running a destructor");

ZR_Dlg_File_Win32::ZR_Dlg_File_Win32(ZR_Win* owner, char* filter)
    : ZR_Dlg_File_Base(owner, filter), ofn{}, path{} {
  ofn.lStructSize = sizeof ofn;
  ofn.hInstance = GetModuleHandleA(nullptr);
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = path;
  ofn.nMaxFile = PATH_SIZE;
  ofn.lpstrInitialDir = ".";
  ofn.lpstrTitle = "File preset";
  ofn.lpstrDefExt = "bin";
}

HWND ZR_Dlg_File_Win32::ownerWindow() const {
  // The owner may be any window object; only a Windows one has a host
  // window, and the host may have destroyed it without telling the editor.
  auto* window = dynamic_cast<ZR_Win_Win32*>(owner);
  if (!window || !window->parent || !IsWindow(window->parent)) return nullptr;
  return window->parent;
}

char* ZR_Dlg_File_Win32::open() { return run(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, GetOpenFileNameA); }

char* ZR_Dlg_File_Win32::save() { return run(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, GetSaveFileNameA); }

char* ZR_Dlg_File_Win32::run(DWORD flags, BOOL(WINAPI* show)(LPOPENFILENAMEA)) {
  // The dialog writes into `path` even when it fails: when the buffer is
  // too small it leaves the size it needed there.  The last confirmed path
  // is put back then, so that the next dialog proposes it again.
  char confirmed[PATH_SIZE];
  path[PATH_SIZE - 1] = 0;
  std::memcpy(confirmed, path, PATH_SIZE);
  ofn.hwndOwner = ownerWindow();
  ofn.Flags = flags;
  if (show(&ofn) && wholePath(path, PATH_SIZE)) return path;
  std::memcpy(path, confirmed, PATH_SIZE);
  return nullptr;
}

ZR_Dlg_File::ZR_Dlg_File(ZR_Win* owner, char* filter) : ZR_Dlg_File_Win32(owner, filter) {}
