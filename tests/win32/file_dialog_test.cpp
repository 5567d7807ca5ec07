// The preset file dialog as a program outside the module uses it: the
// object allocated by the caller at the documented size, built by the
// exported constructor, its dialogs called through the virtual table, owned
// by an editor window made with the window's own exports.
#include <windows.h>
#include <commdlg.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "file_dialog_user.h"
#include "win32_window.h"

namespace {

#if defined(__i386__)
#define ZR_MEMBER __attribute__((thiscall))
#else
#define ZR_MEMBER
#endif

// The object as the caller sees it.
struct FileDialog {
  void** vtable;
  void* owner;
  char* filter;
  OPENFILENAMEA ofn;
  char path[4096];
};
#if defined(__i386__)
static_assert(sizeof(FileDialog) == 4196, "virtual table, owner, filter, 88-byte record, path");
#else
static_assert(sizeof(FileDialog) == 4272, "virtual table, owner, filter, 152-byte record, path");
#endif

typedef void(ZR_MEMBER* DialogCtor)(void* self, void* owner, char* filter);
typedef char*(ZR_MEMBER* DialogShow)(void* self);
typedef void(ZR_MEMBER* WindowCtor)(void* self, int width, int height);
typedef void(ZR_MEMBER* WindowDtor)(void* self);
typedef HWND(ZR_MEMBER* WindowBind)(void* self, HWND parent);

HMODULE pluginModule() {
  for (const char* name : {"ZuverAduz.dll", "ZuverAduz64.dll"})
    if (HMODULE module = GetModuleHandleA(name)) return module;
  return nullptr;
}

template <class T>
T exported(const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(pluginModule(), name)));
}

char kFilter[] = "Presets\0*.bin\0\0";
const unsigned char kGuard = 0xA5;

TEST(DllFileDialog, ExportedConstructorAndVirtualDialogsOwnedByTheEditorsHost) {
  auto makeDialog = exported<DialogCtor>("_ZN11ZR_Dlg_FileC1EP6ZR_WinPc");
  auto makeWindow = exported<WindowCtor>("_ZN12ZR_Win_Win32C1Eii");
  auto bind = exported<WindowBind>("_ZN12ZR_Win_Win324hwndEP6HWND__");
  auto dropWindow = exported<WindowDtor>("_ZN12ZR_Win_Win32D1Ev");
  ASSERT_TRUE(makeDialog && makeWindow && bind && dropWindow);

  // The editor window attached to the host's frame; its size is the
  // module's business, so it gets ample room.
  alignas(16) static unsigned char windowMemory[64 * 1024];
  makeWindow(windowMemory, 180, 183);
  HWND frame = win32::makeFrame(300, 300);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(bind(windowMemory, frame), frame);

  // The dialog at exactly its documented size, with guard bytes behind.
  std::vector<unsigned char> memory(sizeof(FileDialog) + 64, kGuard);
  auto* dlg = reinterpret_cast<FileDialog*>(memory.data());
  makeDialog(dlg, windowMemory, kFilter);
  for (std::size_t i = sizeof(FileDialog); i < memory.size(); ++i) ASSERT_EQ(memory[i], kGuard) << i;
  EXPECT_EQ(dlg->owner, static_cast<void*>(windowMemory));
  EXPECT_EQ(dlg->filter, kFilter);
  EXPECT_EQ(dlg->ofn.lStructSize, sizeof(OPENFILENAMEA));
  EXPECT_EQ(dlg->ofn.lpstrFilter, kFilter);
  EXPECT_EQ(dlg->ofn.lpstrFile, dlg->path);
  EXPECT_EQ(dlg->ofn.nMaxFile, 4096u);
  EXPECT_STREQ(dlg->ofn.lpstrTitle, "File preset");
  EXPECT_STREQ(dlg->ofn.lpstrDefExt, "bin");
  EXPECT_STREQ(dlg->ofn.lpstrInitialDir, ".");
  EXPECT_STREQ(dlg->path, "");

  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  const std::string want = std::string(folder) + "\\dll preset.bin";
  DeleteFileA(want.c_str());
  auto open = reinterpret_cast<DialogShow>(dlg->vtable[0]);
  auto save = reinterpret_cast<DialogShow>(dlg->vtable[1]);

  FileDialogUser saver(GetCurrentThreadId());
  HWND owner = nullptr;
  char* saved = withUser<char*>(saver, [&] { return save(dlg); }, [&](FileDialogUser& user) {
    if (!user.waitForDialog()) return;
    owner = GetWindow(user.dialog(), GW_OWNER);
    user.type("dll preset");
    user.closedOrAsked();
  });
  EXPECT_TRUE(saver.problems.empty()) << ::testing::PrintToString(saver.problems);
  EXPECT_EQ(owner, frame);
  ASSERT_EQ(saved, dlg->path);
  EXPECT_EQ(std::string(saved), want);

  // Opening wants the file to exist.
  HANDLE f = CreateFileA(want.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  FileDialogUser opener(GetCurrentThreadId());
  char* opened = withUser<char*>(opener, [&] { return open(dlg); }, [](FileDialogUser& user) {
    if (!user.waitForDialog()) return;
    user.type("dll preset.bin");
    user.closedOrAsked();
  });
  EXPECT_TRUE(opener.problems.empty()) << ::testing::PrintToString(opener.problems);
  ASSERT_EQ(opened, dlg->path);
  EXPECT_EQ(std::string(opened), want);
  for (std::size_t i = sizeof(FileDialog); i < memory.size(); ++i) ASSERT_EQ(memory[i], kGuard) << i;

  DeleteFileA(want.c_str());
  bind(windowMemory, nullptr);
  dropWindow(windowMemory);
  DestroyWindow(frame);
}

}  // namespace
