// The preset file dialog on the real common dialogs (runs in the Windows
// builds of the unit tests, under Wine with a display): a helper thread plays
// the user, typing names, answering the dialog's questions or cancelling.
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Dlg/ZR_dlg_file_win32.h"
#include "Win/ZR_win_win32.h"
#include "win32/file_dialog_user.h"
#include "win32_window.h"

namespace {

char kFilter[] = "Presets\0*.bin\0All files\0*.*\0";

std::string currentFolder() {
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

void touch(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  CloseHandle(f);
}

// Each test works in a fresh folder of its own, which is also the current
// folder: the dialogs start in ".".
class DlgFile : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = currentFolder();
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    folder = std::string(temp) + "zr-dialog-" + std::to_string(GetCurrentProcessId()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
    folder = currentFolder();  // as the dialogs write it
  }
  void TearDown() override {
    SetCurrentDirectoryA(previousFolder_.c_str());
    removeFolder(folder);
  }

  static void removeFolder(const std::string& dir) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") DeleteFileA((dir + "\\" + name).c_str());
      } while (FindNextFileA(find, &entry));
      FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
  }

  std::string in(const std::string& name) const { return folder + "\\" + name; }

  char* save(const std::function<void(FileDialogUser&)>& act) { return show(&ZR_Dlg_File::save, act); }
  char* open(const std::function<void(FileDialogUser&)>& act) { return show(&ZR_Dlg_File::open, act); }

  char* show(char* (ZR_Dlg_File::*dialogOf)(), const std::function<void(FileDialogUser&)>& act) {
    FileDialogUser user(GetCurrentThreadId());
    char* result = withUser<char*>(user, [&] { return (dlg.*dialogOf)(); }, act);
    log = user.log;
    EXPECT_TRUE(user.problems.empty()) << ::testing::PrintToString(user.problems);
    return result;
  }

  // Confirms the dialog with `name` as the only thing the user does.
  static std::function<void(FileDialogUser&)> typing(const std::string& name) {
    return [name](FileDialogUser& user) {
      if (!user.waitForDialog()) return;
      user.type(name);
      user.closedOrAsked();
    };
  }
  static void cancelling(FileDialogUser& user) {
    if (user.waitForDialog()) user.cancel();
  }

  std::string folder;
  ZR_Dlg_File dlg{nullptr, kFilter};
  std::vector<std::string> log;

 private:
  std::string previousFolder_;
};

TEST(DlgFileRecord, ConstructorFillsTheWholeRecord) {
  ZR_Win owner(10, 10);
  ZR_Dlg_File dlg(&owner, kFilter);
  EXPECT_EQ(dlg.owner, &owner);
  EXPECT_EQ(dlg.filter, kFilter);
  const OPENFILENAMEA& r = dlg.ofn;
  EXPECT_EQ(r.lStructSize, sizeof(void*) == 4 ? 88u : 152u);
  EXPECT_EQ(r.hwndOwner, nullptr);
  EXPECT_EQ(r.hInstance, GetModuleHandleA(nullptr));
  EXPECT_EQ(r.lpstrFilter, kFilter);
  EXPECT_EQ(r.lpstrCustomFilter, nullptr);
  EXPECT_EQ(r.nMaxCustFilter, 0u);
  EXPECT_EQ(r.nFilterIndex, 0u);
  EXPECT_EQ(r.lpstrFile, dlg.path);
  EXPECT_EQ(r.nMaxFile, 4096u);
  EXPECT_EQ(r.lpstrFileTitle, nullptr);
  EXPECT_EQ(r.nMaxFileTitle, 0u);
  EXPECT_STREQ(r.lpstrInitialDir, ".");
  EXPECT_STREQ(r.lpstrTitle, "File preset");
  EXPECT_EQ(r.Flags, 0u);
  EXPECT_STREQ(r.lpstrDefExt, "bin");
  EXPECT_EQ(r.lCustData, 0);
  EXPECT_EQ(r.lpfnHook, nullptr);
  EXPECT_EQ(r.lpTemplateName, nullptr);
  EXPECT_EQ(r.pvReserved, nullptr);
  EXPECT_EQ(r.dwReserved, 0u);
  EXPECT_EQ(r.FlagsEx, 0u);
  EXPECT_STREQ(dlg.path, "");
  // open() and save() are the first two slots of the virtual table.
  ZR_Dlg_File_Base& base = dlg;
  EXPECT_EQ(reinterpret_cast<void*>(&base), reinterpret_cast<void*>(&dlg));
}

// The owner window is the host's window of a Windows editor window that is
// attached to a live window; anything else gives a dialog without owner.
TEST(DlgFileOwner, OnlyALiveHostWindowOfAWindowsEditorOwnsTheDialog) {
  HWND frame = win32::makeFrame(300, 300);
  ASSERT_NE(frame, nullptr);
  HWND gone = win32::makeFrame(300, 300);
  DestroyWindow(gone);
  ZR_Win plain(10, 10);
  ZR_Win_Win32 attached(180, 183), detached(180, 183), stale(180, 183);
  attached.hwnd(frame);
  stale.parent = gone;  // the host destroyed its window behind the editor's back
  const struct {
    const char* what;
    ZR_Win* owner;
    HWND want;
  } cases[] = {
      {"no owner", nullptr, nullptr},
      {"an editor window that is not a Windows one", &plain, nullptr},
      {"a detached Windows editor window", &detached, nullptr},
      {"a Windows editor window whose host window is gone", &stale, nullptr},
      {"an attached Windows editor window", &attached, frame},
  };
  for (const auto& c : cases) EXPECT_EQ(ZR_Dlg_File(c.owner, kFilter).ownerWindow(), c.want) << c.what;
  stale.parent = nullptr;
  attached.hwnd(nullptr);
  DestroyWindow(frame);
}

TEST_F(DlgFile, SaveAddsTheDefaultExtensionAndOwnsTheHostWindow) {
  HWND frame = win32::makeFrame(300, 300);
  ASSERT_NE(frame, nullptr);
  ZR_Win_Win32 editor(180, 183);
  editor.hwnd(frame);
  dlg.owner = &editor;
  HWND owner = nullptr;
  char* got = save([&](FileDialogUser& user) {
    if (!user.waitForDialog()) return;
    owner = GetWindow(user.dialog(), GW_OWNER);
    user.type("my preset");
    user.closedOrAsked();
  });
  EXPECT_EQ(owner, frame);
  EXPECT_EQ(dlg.ofn.Flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST));
  ASSERT_EQ(got, dlg.path);
  EXPECT_EQ(std::string(got), in("my preset.bin"));
  editor.hwnd(nullptr);
  DestroyWindow(frame);
}

TEST_F(DlgFile, SaveOverAnExistingFileAsksFirst) {
  touch(in("kept.bin"));
  // "No" keeps the dialog open; cancelling it then chooses nothing.
  char* got = save([](FileDialogUser& user) {
    if (!user.waitForDialog()) return;
    user.type("kept");
    if (user.closedOrAsked()) return;
    user.answer(IDNO);
    user.cancel();
  });
  EXPECT_EQ(got, nullptr);
  EXPECT_STREQ(dlg.path, "");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("exists"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "cancelled");
  // "Yes" chooses the file.
  got = save([](FileDialogUser& user) {
    if (!user.waitForDialog()) return;
    user.type("kept.bin");
    if (user.closedOrAsked()) return;
    user.answer(IDYES);
    user.closedOrAsked();
  });
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("exists"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "closed");
  ASSERT_EQ(got, dlg.path);
  EXPECT_EQ(std::string(got), in("kept.bin"));
}

TEST_F(DlgFile, OpenAcceptsOnlyExistingFiles) {
  touch(in("there.bin"));
  char* got = open([](FileDialogUser& user) {
    if (!user.waitForDialog()) return;
    user.type("missing.bin");
    if (user.closedOrAsked()) return;
    user.answer(IDOK);
    user.cancel();
  });
  EXPECT_EQ(got, nullptr);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("not exist"), std::string::npos) << log[0];
  EXPECT_STREQ(dlg.path, "");

  got = open(typing("there.bin"));
  EXPECT_EQ(dlg.ofn.Flags, static_cast<DWORD>(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
  ASSERT_EQ(got, dlg.path);
  EXPECT_EQ(std::string(got), in("there.bin"));
}

TEST_F(DlgFile, CancelChoosesNothingAndTheNextDialogProposesTheLastFile) {
  ASSERT_NE(save(typing("first")), nullptr);
  const std::string first = in("first.bin");
  EXPECT_EQ(save(cancelling), nullptr);
  EXPECT_EQ(std::string(dlg.path), first);
  std::string proposed;
  EXPECT_EQ(open([&](FileDialogUser& user) {
              if (!user.waitForDialog()) return;
              proposed = user.fileName();
              user.cancel();
            }),
            nullptr);
  EXPECT_NE(proposed.find("first.bin"), std::string::npos) << proposed;
  EXPECT_EQ(std::string(dlg.path), first);
}

// Names come back byte for byte: spaces, characters of the ANSI code page
// beyond ASCII, and long paths (the platform's dialog handles paths below
// its 260-character limit; the path buffer holds far more).
TEST_F(DlgFile, NamesComeBackWhole) {
  const std::string longName = std::string(250 - folder.size() - 1 - 4, 'n');
  const std::string names[] = {"two  spaces and a tail ", "\xE9t\xE9 \xE0 No\xEBl", longName};
  for (const std::string& name : names) {
    char* got = save(typing(name));
    const std::string want = in(name + ".bin");
    ASSERT_EQ(got, dlg.path) << name;
    EXPECT_EQ(std::string(got), want);
    // The path names the file the user meant: writing to it creates that file.
    touch(got);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(got, &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << got;
    FindClose(find);
    EXPECT_EQ(std::string(found.cFileName), name + ".bin");
  }
  EXPECT_EQ(in(longName + ".bin").size(), 250u);
}

// A character the ANSI code page cannot represent would come back as '?',
// which names no file the user meant: refused, the last file kept.
TEST_F(DlgFile, ANameTheCodePageCannotHoldIsRefused) {
  ASSERT_NE(save(typing("kept")), nullptr);
  char* got = save([](FileDialogUser& user) {
    if (!user.waitForDialog()) return;
    user.typeWide(L"\x0416\x0443\x043A preset");
    user.closedOrAsked();
  });
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(std::string(dlg.path), in("kept.bin"));
}

// A path longer than the buffer is refused by the platform, which then
// leaves the size it needed in the buffer; the last confirmed path is put
// back, and a path that just fits comes back whole.
TEST_F(DlgFile, APathLongerThanTheBufferIsRefusedAndTheLastOneKept) {
  ASSERT_NE(save(typing("kept")), nullptr);
  const std::string kept = in("kept.bin");
  const std::string want = in("a somewhat longer name.bin");
  dlg.ofn.nMaxFile = static_cast<DWORD>(want.size());  // no room for the terminator
  EXPECT_EQ(save(typing("a somewhat longer name")), nullptr);
  EXPECT_EQ(std::string(dlg.path), kept);
  dlg.ofn.nMaxFile = static_cast<DWORD>(want.size() + 1);
  char* got = save(typing("a somewhat longer name"));
  ASSERT_EQ(got, dlg.path);
  EXPECT_EQ(std::string(got), want);
}

}  // namespace
#endif
