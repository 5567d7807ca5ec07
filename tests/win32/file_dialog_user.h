// A user for the preset file dialogs in tests: while one thread shows the
// platform's open or save dialog (modal, on that thread), a helper thread
// finds it, types a file name into it and confirms, answers the questions
// the dialog asks on its own (replace an existing file? the file does not
// exist), or cancels.
//
// The dialog is a "#32770" window titled "File preset" with the file name
// box (control 0x47c); a question is another "#32770" window of the same
// thread, owned by the dialog (its title may be empty).  The helper only
// posts its clicks, so that it never waits on the dialog's thread while
// that one waits in a question.  What it saw goes to `log`; anything that
// did not come within the time limit goes to `problems`, and every dialog
// is cancelled then, so that the dialog's thread always returns.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class FileDialogUser {
 public:
  enum { FILE_NAME_BOX = 0x47c, QUESTION_TEXT = 0xffff, WAIT_MS = 20000 };

  explicit FileDialogUser(DWORD dialogThread) : thread_(dialogThread) {}

  // Waits for the file dialog to be shown; null (and a problem) when it
  // does not come.
  HWND waitForDialog() {
    HWND found = nullptr;
    waitFor([&] { return (found = fileDialog()) != nullptr; }, "no file dialog titled \"File preset\" appeared");
    dialog_ = found;
    return found;
  }

  // The text of the file name box: the file the dialog proposes.
  std::string fileName() {
    char text[4096] = "";
    GetDlgItemTextA(dialog_, FILE_NAME_BOX, text, sizeof text);
    return text;
  }

  // Types `name` (bytes of the ANSI code page) and confirms.
  void type(const std::string& name) {
    SetDlgItemTextA(dialog_, FILE_NAME_BOX, name.c_str());
    confirm();
  }
  // Types a name given in UTF-16, as a user's keyboard may produce
  // characters the ANSI code page lacks, and confirms.
  void typeWide(const std::wstring& name) {
    SetDlgItemTextW(dialog_, FILE_NAME_BOX, name.c_str());
    confirm();
  }

  // After confirming: waits until the dialog has closed (true) or asks a
  // question (false; its text is in `question`).
  bool closedOrAsked() {
    question = std::string();
    questionWindow_ = nullptr;
    const bool came = waitFor([&] { return !IsWindow(dialog_) || (questionWindow_ = questionBox()) != nullptr; },
                              "the dialog neither closed nor asked anything");
    if (!came) return false;
    if (questionWindow_) {
      char text[512] = "";
      GetDlgItemTextA(questionWindow_, QUESTION_TEXT, text, sizeof text);
      question = text;
      log.push_back("asked: " + question);
      return false;
    }
    log.push_back("closed");
    return true;
  }

  // Answers the question with its button IDYES, IDNO or IDOK; the file
  // dialog stays open after "no" and "ok".
  void answer(int button) {
    PostMessageA(questionWindow_, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    waitFor([&] { return !IsWindow(questionWindow_); }, "the question stayed after its answer");
  }

  void cancel() {
    PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (waitFor([&] { return !IsWindow(dialog_); }, "the dialog stayed after cancel")) log.push_back("cancelled");
  }

  HWND dialog() const { return dialog_; }

  std::string question;
  std::vector<std::string> log;
  std::vector<std::string> problems;

  // Cancels every dialog of the thread, questions first.
  void closeAll() {
    for (int round = 0; round < 50 && anyDialog(); ++round) {
      EnumThreadWindows(thread_, cancelOne, 0);
      Sleep(100);
    }
  }

 private:
  void confirm() { PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

  bool waitFor(const std::function<bool()>& condition, const char* problem) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) {
        problems.push_back(problem);
        closeAll();
        return false;
      }
      Sleep(20);
    }
    return true;
  }

  // The file dialog (owner null), or a question the dialog `owner` asks.
  struct Search {
    HWND owner;
    HWND found;
  };

  static bool isDialog(HWND w) {
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    return IsWindowVisible(w) && std::string(cls) == "#32770";
  }
  static BOOL CALLBACK visit(HWND w, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (!isDialog(w)) return TRUE;
    if (search->owner) {
      // A dialog that is closing may have lost its controls already; a
      // question is told by its owner.
      if (GetWindow(w, GW_OWNER) != search->owner) return TRUE;
    } else {
      char title[64] = "";
      GetWindowTextA(w, title, sizeof title);
      if (std::string(title) != "File preset" || !GetDlgItem(w, FILE_NAME_BOX)) return TRUE;
    }
    search->found = w;
    return FALSE;
  }
  static BOOL CALLBACK cancelOne(HWND w, LPARAM) {
    if (isDialog(w)) PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }

  HWND find(HWND owner) const {
    Search search = {owner, nullptr};
    EnumThreadWindows(thread_, visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  HWND fileDialog() const { return find(nullptr); }
  HWND questionBox() const { return dialog_ ? find(dialog_) : nullptr; }
  bool anyDialog() const { return fileDialog() || questionBox(); }

  DWORD thread_;
  HWND dialog_ = nullptr;
  HWND questionWindow_ = nullptr;
};

// Shows a dialog on this thread with `show` while `act` plays the user on a
// helper thread; returns what `show` returned.
template <class Result>
Result withUser(FileDialogUser& user, const std::function<Result()>& show,
                const std::function<void(FileDialogUser&)>& act) {
  std::thread helper([&] {
    act(user);
    // A dialog the script left open would keep this thread waiting.
    if (user.problems.empty() && user.dialog() && IsWindow(user.dialog())) {
      user.problems.push_back("the dialog was left open");
      user.closeAll();
    }
  });
  Result result = show();
  helper.join();
  return result;
}
