// Catching the framework's error reports in tests instead of showing them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ZR_cfuncs.h"

namespace reporttest {

struct Report {
  std::string text;
  std::string caption;
  const char* buffer;  // where the text was handed over
};

inline std::vector<Report> reports;
inline int reporterAnswer = 1;

inline int captureReport(const char* text, const char* caption) {
  reports.push_back({text, caption, text});
  return reporterAnswer;
}

// Catches every report of its lifetime, answering `reporterAnswer` (1, the
// box's OK, unless a test says otherwise).
class CaptureReports {
 public:
  CaptureReports() : previous_(ZR_setErrorReporter(captureReport)) {
    reports.clear();
    reporterAnswer = 1;
  }
  ~CaptureReports() { ZR_setErrorReporter(previous_); }
  CaptureReports(const CaptureReports&) = delete;
  CaptureReports& operator=(const CaptureReports&) = delete;

 private:
  ZR_error_reporter previous_;
};

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace reporttest
