// zr-command: runs framework command lines through the command processor,
// one per line, and prints each line's results and diagnostics, so a graph
// can be tried without writing C++.  See usage() for the syntax.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/ZR_command.h"

namespace {

const char kUsage[] =
    "usage: zr-command [FILE | -]\n"
    "       zr-command -e LINE [-e LINE ...]\n"
    "\n"
    "Runs each line through the command processor spcpp in text mode and prints\n"
    "it, then its diagnostics (\"spcpp: ...\"), then \"= \" and its results, or\n"
    "\"error: \" and the error's message. Lines come from FILE, from standard\n"
    "input (no FILE, or -), or from -e options. Empty lines and lines starting\n"
    "with '#' are skipped; every other character counts, a trailing blank too\n"
    "(a line may end in CR LF). Objects stay alive from line to line; whatever\n"
    "is still alive at the end is deleted.\n"
    "\n"
    "Naming objects:\n"
    "  NAME = LINE   runs LINE and names the object that its first result is\n"
    "                (the object it constructs, or one a query returns)\n"
    "  $NAME         in a line, stands for that object; it is written into the\n"
    "                line as its address (with its class, at the line's start),\n"
    "                which the processor checks: an address must name a live\n"
    "                object of the class the line names\n"
    "Results show named objects as $NAME. A name whose object was deleted can\n"
    "no longer be used. An object that another object made and owns (such as a\n"
    "transform's output buffer) can be a value (\"-i $W\") but not the object a\n"
    "line addresses, so it cannot be deleted behind its owner's back.\n"
    "\n"
    "\"%i\", \"%f\", \"%o\" and \"%s\" take their values from a C caller's arguments;\n"
    "here there are none, so they are placeholders: no value, no result.\n"
    "\n"
    "Exit status: 0 when every line succeeded, 1 when a line failed, 2 when the\n"
    "input cannot be read.\n";

struct Named {
  ZR_Object* object;
  bool owned;  // made by another object that deletes it, not by a command
};

class Session {
 public:
  // Runs one input line; false when it failed.
  bool run(const std::string& input) {
    std::printf("> %s\n", input.c_str());
    std::string name;
    std::string line = input;
    if (!splitName(input, name, line)) return false;
    std::string expanded;
    if (!expandNames(line, expanded)) return false;
    // Objects keep a pointer to the line that made them: it lives as long as
    // the session.
    lines_.push_back(expanded);
    std::vector<char> text(kTextSize, 0);
    int size = static_cast<int>(kTextSize);
    std::fflush(stdout);
    ZR_error e = spcpp_exec(ZR_EXEC_TEXT, &lines_.back()[0], text.data(), &size, nullptr);
    // A failed line reports no size, but what it wrote before failing is
    // NUL-terminated in the cleared buffer.
    std::string results = e == ZR_OK ? std::string(text.data(), static_cast<size_t>(size)) : std::string(text.data());
    bool bound = name.empty() || bind(name, results);
    if (e == ZR_OK || !results.empty()) std::printf("=%s%s\n", results.empty() ? "" : " ", withNames(results).c_str());
    if (e != ZR_OK) std::printf("error: %s\n", e);
    if (!bound) complain(name + ": the line's first result is no object");
    bool ok = e == ZR_OK && bound;
    std::fflush(stdout);
    return ok;
  }

  ~Session() { ZR_Object::deleteAll(); }

 private:
  static const size_t kTextSize = 1 << 16;

  static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  static bool isName(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s)
      if (!isNameChar(c)) return false;
    return true;
  }

  static bool complain(const std::string& what) {
    std::printf("zr-command: %s\n", what.c_str());
    return false;
  }

  // "NAME = LINE" gives the name and the line; any other line is all line.
  static bool splitName(const std::string& input, std::string& name, std::string& line) {
    size_t equals = input.find(" = ");
    if (equals == std::string::npos || !isName(input.substr(0, equals))) return true;
    name = input.substr(0, equals);
    line = input.substr(equals + 3);
    if (name.compare(0, 3, "ZR_") == 0) return complain("'" + name + "' is a class name, not a name for an object");
    return true;
  }

  // Replaces each "$NAME" token with the named object's address.
  bool expandNames(const std::string& line, std::string& out) {
    std::vector<std::string> tokens = splitTokens(line);
    for (size_t i = 0; i < tokens.size(); ++i) {
      std::string& t = tokens[i];
      if (t.size() < 2 || t[0] != '$') continue;
      std::string name = t.substr(1);
      auto found = names_.find(name);
      if (found == names_.end()) return complain("no object is named '" + name + "'");
      const Named& n = found->second;
      if (!ZR_Object::isLive(n.object)) return complain("'" + name + "' names an object that was deleted");
      if (n.owned && startsStep(tokens, i))
        return complain("'" + name + "' belongs to the object that made it and cannot be addressed");
      t = address(n.object);
      // A line cannot start with an address: it starts with the class.
      if (i == 0) t = classNameOf(n.object) + " " + t;
    }
    out.clear();
    for (size_t i = 0; i < tokens.size(); ++i) out += (i ? " " : "") + tokens[i];
    return true;
  }

  // Tokens as the processor sees them: split at every single blank.
  static std::vector<std::string> splitTokens(const std::string& line) {
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
      size_t blank = line.find(' ', start);
      tokens.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
      if (blank == std::string::npos) return tokens;
      start = blank + 1;
    }
  }

  // Whether token i may be the object a step addresses: the line's first
  // token, the one after the class name, or the one after "-" alone.
  static bool startsStep(const std::vector<std::string>& tokens, size_t i) {
    return i <= 1 || tokens[i - 1] == "-";
  }

  static std::string classNameOf(const ZR_Object* object) {
    for (const ZR_class* c = __ZR; c->name; ++c)
      if (c->descriptor == object->descriptor) return c->name;
    return "ZR_Object";
  }

  static std::string address(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
  }

  // The live object a result token is the address of, or null.
  static ZR_Object* objectAt(const std::string& token) {
    if (token.size() < 3 || token.compare(0, 2, "0x") != 0) return nullptr;
    char* end = nullptr;
    unsigned long long value = std::strtoull(token.c_str() + 2, &end, 16);
    if (*end) return nullptr;
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
    return ZR_Object::isLive(p) ? static_cast<ZR_Object*>(p) : nullptr;
  }

  bool bind(const std::string& name, const std::string& results) {
    std::string first = results.substr(0, results.find(' '));
    ZR_Object* object = objectAt(first);
    if (!object) return false;
    // Objects made by a command know their line; those their owner made do not.
    names_[name] = Named{object, object->command == nullptr};
    return true;
  }

  // The results with every live named object shown by its name.
  std::string withNames(const std::string& results) const {
    std::vector<std::string> tokens = splitTokens(results);
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
      std::string t = tokens[i];
      if (ZR_Object* object = objectAt(t))
        for (const auto& n : names_)
          if (n.second.object == object) t = "$" + n.first;
      out += (i ? " " : "") + t;
    }
    return out;
  }

  std::map<std::string, Named> names_;
  std::deque<std::string> lines_;
};

// Reads lines, skipping empty ones and comments, without their line end.
bool runStream(std::istream& in, Session& session) {
  bool ok = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    ok = session.run(line) && ok;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> lines;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "-e" && i + 1 < argc) {
      lines.push_back(argv[++i]);
    } else if (!file && lines.empty() && (a == "-" || a[0] != '-')) {
      file = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  Session session;
  bool ok = true;
  if (!lines.empty()) {
    for (const std::string& l : lines) ok = session.run(l) && ok;
  } else if (!file || std::strcmp(file, "-") == 0) {
    ok = runStream(std::cin, session);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zr-command: cannot read '%s'\n", file);
      return 2;
    }
    ok = runStream(in, session);
  }
  return ok ? 0 : 1;
}
