// The error box text and the lookup of the module's "DATA" resources.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ZR_cfuncs.h"
#include "report_capture.h"

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>
#include <utility>
#endif

namespace {

using namespace reporttest;

// True when tail is a suffix of s. The size test comes first, so s.size() - tail.size() never
// wraps below zero: for s "ab" and tail "abc" it gives false without calling compare.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ZR_error_func takes its string fields as non-const char*, so literals and c_str() results are
// cast to match. A null pointer passes through as null.
char* text(const char* s) { return const_cast<char*>(s); }

// ---------------------------------------------------------------- error box

struct ErrorCase {
  const char* file;
  int line;
  const char* proc;
  const char* date;
  const char* time;
  const char* message;
  // What the capturing reporter returns for this case; ZR_error_func is expected to hand it back
  // unchanged, zero and negative values included.
  int answer;
  // The whole text the reporter must receive: six labelled lines joined by newlines, with no
  // newline after the last.
  const char* expected;
};

// The cases cover a plain report and all-empty fields. A message full of printf directives must
// appear literally, so the message is never used as a format. The int extremes check how the line
// number is printed. A message with its own newline gives seven lines, and null fields are
// expected to print as "(null)".
const ErrorCase kErrorCases[] = {
    {"c:\\src\\ZR_Pic.cpp", 57, "ZR_Pic_Base", "Jan  5 2024", "09:08:07", "Bad picture header", 1,
     "Error: Bad picture header\nFile: c:\\src\\ZR_Pic.cpp\nLine: 57\nProc: ZR_Pic_Base\n"
     "Date: Jan  5 2024\nTime: 09:08:07"},
    {"", 0, "", "", "", "", 2, "Error: \nFile: \nLine: 0\nProc: \nDate: \nTime: "},
    {"a.cpp", -1, "p", "Dec 31 1999", "23:59:59", "100% %s %d %n", 0,
     "Error: 100% %s %d %n\nFile: a.cpp\nLine: -1\nProc: p\nDate: Dec 31 1999\nTime: 23:59:59"},
    {"f", INT_MAX, "q", "d", "t", "m", -7,
     "Error: m\nFile: f\nLine: 2147483647\nProc: q\nDate: d\nTime: t"},
    {"f", INT_MIN, "q", "d", "t", "two\nlines", 1,
     "Error: two\nlines\nFile: f\nLine: -2147483648\nProc: q\nDate: d\nTime: t"},
    {nullptr, 3, nullptr, nullptr, nullptr, nullptr, 1,
     "Error: (null)\nFile: (null)\nLine: 3\nProc: (null)\nDate: (null)\nTime: (null)"},
};

TEST(ErrorFunc, FormatsTheSixLinesAndCaptionsThemError) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.expected);
    CaptureReports capture;
    // This must follow the CaptureReports constructor, which resets reporterAnswer to 1 and clears
    // the earlier case's reports.
    reporterAnswer = c.answer;
    int answer = ZR_error_func(text(c.file), c.line, text(c.proc), text(c.date), text(c.time), c.message);
    EXPECT_EQ(answer, c.answer);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, c.expected);
    EXPECT_EQ(reports[0].caption, "ERROR");
  }
}

TEST(ErrorFunc, ErrorCodeTextAsMessage) {
  CaptureReports capture;
  // ZR_ERROR_RESOURCE_CANNOT_LOAD is itself the message string. Only the first line is checked,
  // since the other lines echo the call's own fields.
  ZR_error_func(text("x.cpp"), 130, text("ZR_resource"), text("Feb 29 2024"), text("12:00:00"),
                ZR_ERROR_RESOURCE_CANNOT_LOAD);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(linesOf(reports[0].text)[0], "Error: Cannot load resource");
}

TEST(ErrorFunc, UsesOneStaticBuffer) {
  CaptureReports capture;
  ZR_error_func(text("a"), 1, text("b"), text("c"), text("d"), "first");
  ZR_error_func(text("a"), 2, text("b"), text("c"), text("d"), "second, longer");
  ASSERT_EQ(reports.size(), 2u);
  // Both reports were handed the same address, so every report is formatted into one buffer. A
  // caller that keeps the pointer sees it overwritten by the next report.
  EXPECT_EQ(reports[0].buffer, reports[1].buffer);
  // The second text fully replaced the first, terminator included.
  EXPECT_EQ(std::string(reports[1].buffer), reports[1].text);
  EXPECT_EQ(linesOf(reports[1].text)[0], "Error: second, longer");
}

// The text is cut to 4095 characters plus the terminator; shorter texts pass
// whole.  Lengths are around the bound and far beyond it.
TEST(ErrorFunc, CutsTheTextAtTheBufferSize) {
  const std::string tail = "\nFile: f.cpp\nLine: 12\nProc: proc\nDate: Mar  1 2024\nTime: 01:02:03";
  // The characters around the message. With room = ZR_ERROR_TEXT_SIZE - 1, the text fits exactly
  // when n = room - fixed.
  const size_t fixed = std::string("Error: ").size() + tail.size();
  const size_t room = ZR_ERROR_TEXT_SIZE - 1;
  // The lengths sit one below, at and one above the exact fit. At n = room the message alone fills
  // the text and the whole tail is lost, and the last two lengths are far past the bound.
  const size_t lengths[] = {0, 1, room - fixed - 1, room - fixed, room - fixed + 1, room, 10000, 1000000};
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    CaptureReports capture;
    std::string message(n, 'x');
    ZR_error_func(text("f.cpp"), 12, text("proc"), text("Mar  1 2024"), text("01:02:03"), message.c_str());
    ASSERT_EQ(reports.size(), 1u);
    std::string full = "Error: " + message + tail;
    // substr clamps to full's size, so a text shorter than room is compared whole.
    EXPECT_EQ(reports[0].text, full.substr(0, room));
    EXPECT_EQ(reports[0].text.size(), std::min(full.size(), room));
  }
}

TEST(ErrorFunc, CutsLongFieldsAfterTheMessageToo) {
  CaptureReports capture;
  std::string proc(8000, 'p');
  ZR_error_func(text("f"), 5, text(proc.c_str()), text("d"), text("t"), "m");
  ASSERT_EQ(reports.size(), 1u);
  std::string head = "Error: m\nFile: f\nLine: 5\nProc: ";
  // The 8000-character proc overflows before the date and time are reached, so the expected text
  // is the head padded with 'p' up to ZR_ERROR_TEXT_SIZE - 1 characters.
  EXPECT_EQ(reports[0].text, head + std::string(ZR_ERROR_TEXT_SIZE - 1 - head.size(), 'p'));
}

TEST(ErrorFunc, ReportMacroPassesTheCallersSourceAndBuildTime) {
  CaptureReports capture;
  // Taken one line above the ZR_REPORT call, so adding one gives the __LINE__ the macro itself
  // sees and should report.
  const int line = __LINE__ + 1;
  ZR_REPORT("Caller", "Something failed");
  ASSERT_EQ(reports.size(), 1u);
  std::vector<std::string> lines = linesOf(reports[0].text);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Error: Something failed");
  // The macro is expected to pass the caller's __FILE__, __DATE__ and __TIME__, so this
  // translation unit's own values are the expected ones.
  EXPECT_EQ(lines[1], std::string("File: ") + __FILE__);
  EXPECT_EQ(lines[2], "Line: " + std::to_string(line));
  EXPECT_EQ(lines[3], "Proc: Caller");
  EXPECT_EQ(lines[4], std::string("Date: ") + __DATE__);
  EXPECT_EQ(lines[5], std::string("Time: ") + __TIME__);
}

TEST(ErrorFunc, SetReporterReturnsThePreviousAndNullRestoresThePlatformOne) {
  // Setting null first saves whatever reporter was installed and puts in the platform one, so each
  // return value below is known. The last call restores the saved reporter.
  ZR_error_reporter before = ZR_setErrorReporter(nullptr);
  EXPECT_EQ(ZR_setErrorReporter(captureReport), &ZR_platformErrorBox);
  EXPECT_EQ(ZR_setErrorReporter(nullptr), &captureReport);
  EXPECT_EQ(ZR_setErrorReporter(before), &ZR_platformErrorBox);
}

#if defined(_WIN32)

// The real message box, answered by a second thread as a user would: it
// waits for the reporting thread's "ERROR" window, reads what it shows and
// presses its one button.  Should the box never show the expected text, the
// helper still closes whatever window the reporting thread opened, so the
// test fails instead of waiting forever.
struct BoxSeen {
  bool found = false;
  std::string caption;
  std::vector<std::string> texts;  // of the child windows
  // Counts only child windows whose class name is Button, compared without regard to case.
  int buttons = 0;
};

// Called by EnumChildWindows once for each child of the box. It records every child's text, cut to
// 4095 characters, and returning TRUE keeps the enumeration going.
BOOL CALLBACK collectChild(HWND child, LPARAM param) {
  BoxSeen& seen = *reinterpret_cast<BoxSeen*>(param);
  char text[4096] = "", cls[64] = "";
  GetWindowTextA(child, text, sizeof text);
  GetClassNameA(child, cls, sizeof cls);
  seen.texts.push_back(text);
  if (lstrcmpiA(cls, "Button") == 0) ++seen.buttons;
  return TRUE;
}

struct BoxSearch {
  DWORD thread;
  // Stays null until findBox sees a visible window captioned ERROR on the reporting thread.
  HWND box;
};

// Returning FALSE stops EnumThreadWindows at the first visible window whose caption is exactly
// ERROR. Captions are read into 64 bytes before the comparison.
BOOL CALLBACK findBox(HWND window, LPARAM param) {
  BoxSearch& search = *reinterpret_cast<BoxSearch*>(param);
  char caption[64] = "";
  GetWindowTextA(window, caption, sizeof caption);
  if (IsWindowVisible(window) && std::strcmp(caption, "ERROR") == 0) {
    search.box = window;
    return FALSE;
  }
  return TRUE;
}

// Posts WM_CLOSE to every window of the reporting thread, so even a box with an unexpected caption
// closes and ZR_error_func can return.
BOOL CALLBACK closeWindow(HWND window, LPARAM) {
  PostMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Runs on the helper thread; job.first is the reporting thread's id and job.second is where the
// findings go. It polls every 100 ms because the box only appears after the other thread has
// entered ZR_error_func.
DWORD WINAPI answerBox(LPVOID param) {
  std::pair<DWORD, BoxSeen*>& job = *static_cast<std::pair<DWORD, BoxSeen*>*>(param);
  BoxSearch search = {job.first, nullptr};
  for (int tries = 0; tries < 600 && !search.box; ++tries) {  // up to 60 s: Wine's first window is slow
    Sleep(100);
    EnumThreadWindows(job.first, findBox, reinterpret_cast<LPARAM>(&search));
  }
  // On time-out, closing the thread's windows unblocks the reporting thread, and seen.found stays
  // false for the test's assertion.
  if (!search.box) {
    EnumThreadWindows(job.first, closeWindow, 0);
    return 1;
  }
  BoxSeen& seen = *job.second;
  seen.found = true;
  char caption[64] = "";
  GetWindowTextA(search.box, caption, sizeof caption);
  seen.caption = caption;
  // The children are read before the button is pressed, while the box still exists.
  EnumChildWindows(search.box, collectChild, reinterpret_cast<LPARAM>(&seen));
  // Press OK as the user would: the box's own button.
  HWND ok = FindWindowExA(search.box, nullptr, "Button", nullptr);
  // Posting rather than sending keeps this thread from waiting on the box's message loop. A box
  // without a button is closed with WM_CLOSE instead.
  if (ok)
    PostMessageA(ok, BM_CLICK, 0, 0);
  else
    PostMessageA(search.box, WM_CLOSE, 0, 0);
  return 0;
}

TEST(ErrorFunc, WindowsReporterShowsAModalBoxWithOneOkButton) {
  // Null installs the platform reporter, which is the real box under test here.
  ZR_error_reporter before = ZR_setErrorReporter(nullptr);
  BoxSeen seen;
  std::pair<DWORD, BoxSeen*> job(GetCurrentThreadId(), &seen);
  // The helper must start before the report, because ZR_error_func stays inside the modal box
  // until the helper presses its button.
  HANDLE helper = CreateThread(nullptr, 0, answerBox, &job, 0, nullptr);
  ASSERT_NE(helper, nullptr);
  int answer = ZR_error_func(text("g.cpp"), 9, text("P"), text("Apr  2 2024"), text("10:11:12"), "boom");
  // The wait ends because the helper returns either way, by pressing the button or by closing the
  // windows after its 60-second search.
  WaitForSingleObject(helper, INFINITE);
  CloseHandle(helper);
  ZR_setErrorReporter(before);

  ASSERT_TRUE(seen.found) << "no window captioned ERROR appeared";
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(seen.caption, "ERROR");
  EXPECT_EQ(seen.buttons, 1);
  const std::string expected = "Error: boom\nFile: g.cpp\nLine: 9\nProc: P\nDate: Apr  2 2024\nTime: 10:11:12";
  bool shown = false;
  for (std::string t : seen.texts) {
    // Carriage returns are removed, so a text shown with CR LF line breaks still matches the
    // LF-only expected text.
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    // It is enough that any one child holds the whole text; the test does not assume which child
    // shows it.
    shown = shown || t == expected;
  }
  EXPECT_TRUE(shown) << "the box's texts: " << ::testing::PrintToString(seen.texts);
}

#else

TEST(ErrorFunc, NativeReporterWritesCaptionAndTextToStandardError) {
  ZR_error_reporter before = ZR_setErrorReporter(nullptr);
  // Captures the process's standard error through gtest's internal helpers. The platform reporter
  // is expected to write the caption, then the text, each ended by a newline, and to answer 1.
  testing::internal::CaptureStderr();
  int answer = ZR_error_func(text("g.cpp"), 9, text("P"), text("Apr  2 2024"), text("10:11:12"), "boom");
  std::string err = testing::internal::GetCapturedStderr();
  ZR_setErrorReporter(before);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(err, "ERROR\nError: boom\nFile: g.cpp\nLine: 9\nProc: P\nDate: Apr  2 2024\nTime: 10:11:12\n");
}

#endif

// ---------------------------------------------------------------- resources

std::string sourceRoot() {
  std::string path = __FILE__;  // <root>/tests/unit/resources_test.cpp
  // Three cuts at the last separator drop the file name, unit and tests, leaving the source root.
  for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of("/\\"));
  return path;
}

// A failed open is recorded as a test failure naming the path, and an empty string comes back, so
// callers go on and fail their own comparisons.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Listed {
  std::string name;
  std::string file;
};

// The resources the script lists, read independently of the build step.
std::vector<Listed> listedResources() {
  // The script and the files it names are read from the source tree, so each lookup in the built
  // module is checked against its inputs.
  const std::string dir = sourceRoot() + "/plugin/resources/";
  std::vector<Listed> listed;
  std::istringstream in(readFile(dir + "ZuverAduz.rc"));
  // Matches lines of the form NAME DATA "file", with anything after. m[1] is the name and m[2] the
  // path relative to the resources directory. Lines of any other resource type, and names starting
  // with a digit, are skipped.
  const std::regex entry("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+DATA\\s+\"([^\"]+)\".*$");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) listed.push_back({m[1], dir + m[2].str()});
  }
  return listed;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Alternates case starting with upper, so "about" becomes "AbOuT", a spelling neither lower nor
// upper produces.
std::string mixed(std::string s) {
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char>(i % 2 ? std::tolower(static_cast<unsigned char>(s[i]))
                                   : std::toupper(static_cast<unsigned char>(s[i])));
  return s;
}

TEST(Resource, ScriptListsTheAboutText) {
  bool found = false;
  for (const Listed& r : listedResources()) found |= upper(r.name) == "ABOUT";
  EXPECT_TRUE(found);
}

TEST(Resource, EveryListedResourceIsFoundInAnyCaseWithTheFilesBytes) {
  std::vector<Listed> listed = listedResources();
  ASSERT_FALSE(listed.empty());
  for (const Listed& r : listed) {
    SCOPED_TRACE(r.name);
    CaptureReports capture;
    const std::string bytes = readFile(r.file);
    // The first lookup fixes the pointer that every other spelling must return. Lookups ignore
    // case and return the same data each time, not a fresh copy.
    const unsigned char* first = ZR_resource(lower(r.name).c_str());
    ASSERT_NE(first, nullptr);
    // The data is expected to start on an 8-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 8, 0u);
    // The lower spelling is asked for again last, so a repeat lookup after the other spellings
    // must still return the same pointer.
    for (const std::string& spelling : {lower(r.name), upper(r.name), mixed(r.name), lower(r.name)}) {
      SCOPED_TRACE(spelling);
      EXPECT_EQ(ZR_resource(spelling.c_str()), first);
      EXPECT_EQ(ZR_resourceSize(spelling.c_str()), bytes.size());
    }
    // memcmp runs only over the file's size, which the loop above has already matched to
    // ZR_resourceSize.
    EXPECT_EQ(std::memcmp(first, bytes.data(), bytes.size()), 0);
    // A successful lookup raises no report.
    EXPECT_TRUE(reports.empty());
  }
}

TEST(Resource, AboutTextNamesTheProduct) {
  CaptureReports capture;
  const unsigned char* about = ZR_resource("about");
  ASSERT_NE(about, nullptr);
  const char head[] = "Zuver Aduz\n";
  // Checked before memcmp, so the comparison never reads past the end of the resource.
  ASSERT_GE(ZR_resourceSize("about"), sizeof head - 1);
  EXPECT_EQ(std::memcmp(about, head, sizeof head - 1), 0);
}

// Checks the six-line report ZR_resource raises for a failed lookup. Date and time come from the
// build, so only their shape is matched, in the layout of __DATE__ and __TIME__, where a day below
// 10 is padded with a space.
void expectResourceReport(const Report& report, const std::string& message) {
  std::vector<std::string> lines = linesOf(report.text);
  ASSERT_EQ(lines.size(), 6u) << report.text;
  EXPECT_EQ(lines[0], "Error: " + message);
  EXPECT_TRUE(endsWith(lines[1], "ZR_cfuncs.cpp")) << lines[1];
  EXPECT_EQ(lines[1].rfind("File: ", 0), 0u);
  EXPECT_EQ(lines[2], "Line: 121");
  EXPECT_EQ(lines[3], "Proc: ZR_resource");
  EXPECT_TRUE(std::regex_match(lines[4], std::regex("Date: [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}"))) << lines[4];
  EXPECT_TRUE(std::regex_match(lines[5], std::regex("Time: [0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << lines[5];
  EXPECT_EQ(report.caption, "ERROR");
}

TEST(Resource, MissingNameReportsItsNameAndReturnsNull) {
  // Near misses must all fail: a prefix, an extension, leading or trailing spaces and an extra
  // letter. Matching is therefore on the whole name, with only case ignored, and the empty name is
  // looked up like any other.
  const char* missing[] = {"nosuch", "ABOUTX", "abou", "about.txt", " about", "about ", "", "knobs"};
  for (const char* name : missing) {
    SCOPED_TRACE(name);
    CaptureReports capture;
    EXPECT_EQ(ZR_resource(name), nullptr);
    ASSERT_EQ(reports.size(), 1u);
    // The report's message is the name that was asked for.
    expectResourceReport(reports[0], name);
    // For a missing name ZR_resourceSize gives 0 and raises no second report.
    EXPECT_EQ(ZR_resourceSize(name), 0u);
    EXPECT_EQ(reports.size(), 1u);  // the size query reports nothing
  }
}

TEST(Resource, NullNameReportsNotFoundAndReturnsNull) {
  CaptureReports capture;
  EXPECT_EQ(ZR_resource(nullptr), nullptr);
  ASSERT_EQ(reports.size(), 1u);
  // With a null name there is nothing to print, so the message is ZR_ERROR_RESOURCE_CANNOT_FIND
  // instead of a name.
  expectResourceReport(reports[0], ZR_ERROR_RESOURCE_CANNOT_FIND);
  EXPECT_EQ(ZR_resourceSize(nullptr), 0u);
  EXPECT_EQ(reports.size(), 1u);
}

TEST(Resource, FailureThenSuccessStillFindsTheResource) {
  CaptureReports capture;
  EXPECT_EQ(ZR_resource("missing"), nullptr);
  // A failed lookup leaves nothing behind that spoils later ones; the single report counted is the
  // one for the miss.
  const unsigned char* about = ZR_resource("ABOUT");
  EXPECT_NE(about, nullptr);
  EXPECT_EQ(ZR_resource("About"), about);
  EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
