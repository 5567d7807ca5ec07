// libFuzzer target over the command processor, as a hostile caller would
// drive it: a session of several command lines that build, query, rewire and
// delete objects of every class, in store mode, text mode or both.
//
// An input is a small program, not raw text, so that nearly every line names
// real classes and parameters (see `Decoder`):
//   byte 0    mode: bits 0-1 pick the flags (store, text, store, both), bits
//             2-3 the text buffer's size; 0xFF makes the rest one raw text
//             line per '\n' (text mode, no arguments: the lexer's corners)
//   then per line: a token count, then the tokens, each a kind byte and its
//             operand bytes: a class or parameter name from the dictionary,
//             "-delete", "-" alone, literal numbers and words, "%i" "%f" "%o"
//             "%s" with their values, an unknown placeholder, an empty token,
//             or raw characters.
// Objects made by earlier lines of the session are passed back as "%o", so a
// line can rewire or delete what another made; "-delete" may stand anywhere.
//
// The variadic arguments are laid out as a careful caller would for the line
// (`planArguments` follows the processor's reading rules: one argument per
// "%i" "%f" "%o" "%s" value, one result pointer per construction and per
// query that has a result).  Every slot after them is a trap: a pointer to a
// guarded cell.  The target aborts when the processor
//   - stores through a trap (it took more arguments than the line asks for),
//   - writes outside the caller's text buffer (guard bytes around it),
//   - leaves the command line changed after the call,
//   - reports a result size that does not fit the buffer, or a code that is
//     none of its four,
//   - hands a handler a text that is not terminated inside the line.
// Crashes, leaks and undefined behaviour are caught by ASan and UBSan.
//
// ZR_FUZZ_PRINT=1 prints each decoded line to standard error, to read a
// crash input: `ZR_FUZZ_PRINT=1 zr_fuzz_command crash-...`.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Wid/ZR_wid_pal.h"
#include "core/ZR_command.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "command_fuzz: %s\n", what);
  std::abort();
}

// Texts a caller may pass as "%s" or as a text pointer through "%o"; they
// live as long as the process, as a caller's tags must.
char kTexts[][16] = {"set", "adn", "sbn", "xyz", "backward", "forward", "current", "t_noise", "", "-1"};
const size_t kTextCount = sizeof kTexts / sizeof kTexts[0];

bool isCallerText(const char* t) {
  for (auto& s : kTexts)
    if (t >= s && t < s + sizeof s) return true;
  return false;
}

// The line being run, for the handlers' checks.
const char* g_line = nullptr;
size_t g_lineSize = 0;  // including the terminating NUL

void checkText(const ZR_value& v) {
  if (v.type != ZR_TYPE_TEXT) return;
  const char* t = v.asText();
  if (isCallerText(t)) return;
  if (t < g_line || t >= g_line + g_lineSize) fail("text value outside the command line");
  if (!std::memchr(t, 0, static_cast<size_t>(g_line + g_lineSize - t))) fail("text value not terminated");
  if (std::strchr(t, ' ')) fail("text value not terminated at its blank");
}

struct FuzzProbe : ZR_Object {
  int32_t number = 0;
  float real = 0.0f;
  char word[16] = "none";
  int depth = 0;

  static ZR_value m_n(FuzzProbe* p, ZR_value v) {
    checkText(v);
    if (v.given()) p->number = v.asIntTruncated();
    return ZR_value::ofInt(p->number);
  }
  static ZR_value m_r(FuzzProbe* p, ZR_value v) {
    checkText(v);
    if (v.type == ZR_TYPE_INT || v.type == ZR_TYPE_FLOAT) p->real = v.asNumber();
    return ZR_value::ofFloat(p->real);
  }
  static ZR_value m_t(FuzzProbe* p, ZR_value v) {
    checkText(v);
    if (v.type == ZR_TYPE_TEXT && v.asText()) {
      std::strncpy(p->word, v.asText(), sizeof p->word - 1);
      p->word[sizeof p->word - 1] = 0;
    }
    return ZR_value::ofText(p->word);
  }
  // The word as a byte block, with its length.
  static ZR_value m_b(FuzzProbe* p, ZR_value v) {
    checkText(v);
    return ZR_value::ofBlock(p->word, static_cast<int32_t>(std::strlen(p->word)));
  }
  static ZR_value m_o(FuzzProbe* p, ZR_value v) {
    checkText(v);
    return ZR_value::ofObject(p);
  }
  // Re-enters the processor on the same object; no result.
  static ZR_value m_nest(FuzzProbe* p, ZR_value v) {
    checkText(v);
    if (p->depth < 2) {
      ++p->depth;
      char line[] = "%o -n 7 -t nested";
      const char* outer = g_line;
      size_t outerSize = g_lineSize;
      g_line = line;
      g_lineSize = sizeof line;
      if (spcpp(line, static_cast<ZR_Object*>(p)) != ZR_OK) fail("nested command failed");
      g_line = outer;
      g_lineSize = outerSize;
      --p->depth;
    }
    return ZR_EMPTY;
  }
  static const ZR_param paramTable[];
};

const ZR_param FuzzProbe::paramTable[] = {
    {"", ZR_ctor_of<FuzzProbe>},
    {"n", ZR_handler_of<FuzzProbe, &FuzzProbe::m_n>},
    {"r", ZR_handler_of<FuzzProbe, &FuzzProbe::m_r>},
    {"t", ZR_handler_of<FuzzProbe, &FuzzProbe::m_t>},
    {"b", ZR_handler_of<FuzzProbe, &FuzzProbe::m_b>},
    {"o", ZR_handler_of<FuzzProbe, &FuzzProbe::m_o>},
    {"nest", ZR_handler_of<FuzzProbe, &FuzzProbe::m_nest>},
    {nullptr, ZR_Object::paramTable},
};

const std::vector<ZR_class>& classes() {
  static const std::vector<ZR_class> table = [] {
    std::vector<ZR_class> t = {{"FuzzProbe", FuzzProbe::paramTable}};
    for (const ZR_class* c = __ZR; c->name; ++c) t.push_back(*c);
    t.push_back({nullptr, nullptr});
    return t;
  }();
  return table;
}

// The dictionary: every class name, and every parameter name of every table
// in the chains, once each.
struct Dictionary {
  std::vector<std::string> classNames;
  std::vector<std::string> paramNames;
};

const Dictionary& dictionary() {
  static const Dictionary d = [] {
    Dictionary out;
    std::set<std::string> seen;
    for (const ZR_class* c = classes().data(); c->name; ++c) {
      out.classNames.push_back(c->name);
      for (const ZR_param* table = c->descriptor; table;) {
        const ZR_param* entry = table + 1;
        for (; entry->name; ++entry)
          if (seen.insert(entry->name).second) out.paramNames.push_back(entry->name);
        table = entry->base;
      }
    }
    return out;
  }();
  return d;
}

const ZR_param* classTable(const std::string& name) {
  for (const ZR_class* c = classes().data(); c->name; ++c)
    if (name == c->name) return c->descriptor;
  return nullptr;
}

// Queries whose handler gives no result, so a careful caller passes no
// result pointer for them.
bool queryHasNoResult(const std::string& name) {
  return name == "delete" || name == "gc" || name == "nest" || name == "level";
}

// The meter's line parameters give no result while no line is selected.
bool isMeterLineParam(const std::string& name) {
  return name == "mn" || name == "rl" || name == "mx" || name == "bg" || name == "fg" || name == "rg" ||
         name == "cg" || name == "ch";
}

// What a careful caller hands the parameters that keep a pointer to follow
// or call: its own callback ("com"), value records ("var") and meter line
// records ("ln"), never a text or a framework object.
void fuzzCallback(void*) {}
ZR_value g_records[2];
ZR_Wid_Pal_Line g_lines[2];

void* callersOwn(const std::string& param, uint8_t choice) {
  if (choice % 3 == 0) return nullptr;
  if (param == "com") return reinterpret_cast<void*>(&fuzzCallback);
  if (param == "var") return &g_records[choice % 2];
  return &g_lines[choice % 2];
}

bool keepsACallersPointer(const std::string& param) { return param == "com" || param == "var" || param == "ln"; }

// ---------------------------------------------------------------- tokens

enum TokenKind { LITERAL, VAR_INT, VAR_FLOAT, VAR_OBJECT, VAR_TEXT, HOLE };

struct Token {
  std::string text;  // as written in the line
  TokenKind kind = LITERAL;
  int32_t integer = 0;
  double real = 0.0;
  uint8_t choice = 0;  // which object or text, for "%o" and "%s"
};

const char* const kWords[] = {"set", "add", "sub", "stn", "adn", "sbn", "xyz", "backward", "forward",
                              "current", "label", "r", "x", "e", "0x", "1e", ".", "-", "+"};
const char* const kFloats[] = {"0.5", "1.", "-.5", "1e3", ".", "44100.7", "-1.9", "1e12", "0e5", "-1e-3"};
const double kReals[] = {0.0, 0.5, -1.9, 1.9, 44100.7, 1e12, -1e12, 1e-30, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()};

template <size_t N, class T>
const T& pick(const T (&table)[N], uint8_t b) {
  return table[b % N];
}

const int kMaxReals = 8;

class Decoder {
 public:
  Decoder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool done() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(byte()) << (8 * i);
    return static_cast<int32_t>(w);
  }

  // At most 23 tokens, so a line reads fewer arguments than are passed, and
  // at most 8 "%f", the doubles that travel in registers.
  std::vector<Token> line() {
    std::vector<Token> tokens;
    size_t count = byte() % 24;
    int reals = 0;
    for (size_t i = 0; i < count && !done(); ++i) {
      tokens.push_back(token());
      if (tokens.back().kind == VAR_FLOAT && ++reals > kMaxReals) tokens.back() = Token{"0.5"};
    }
    return tokens;
  }

 private:
  Token token() {
    const Dictionary& d = dictionary();
    Token t;
    switch (byte() % 16) {
      case 0: t.text = d.classNames[byte() % d.classNames.size()]; break;
      case 1: t.text = "-" + d.paramNames[byte() % d.paramNames.size()]; break;
      case 2: t.text = "-delete"; break;
      case 3: t.text = "-"; break;
      case 4: t.text = std::to_string(static_cast<int8_t>(byte())); break;
      case 5: t.text = std::to_string(word()); break;
      case 6: t.text = pick(kFloats, byte()); break;
      case 7: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(word()));
        t.text = hex;
        break;
      }
      case 8: t.text = pick(kWords, byte()); break;
      case 9:
        t.kind = VAR_INT;
        t.text = "%i";
        t.integer = static_cast<int16_t>(byte() | (byte() << 8));
        break;
      case 10:
        t.kind = VAR_FLOAT;
        t.text = "%f";
        t.real = pick(kReals, byte());
        break;
      case 11:
        t.kind = VAR_OBJECT;
        t.text = "%o";
        t.choice = byte();
        break;
      case 12:
        t.kind = VAR_TEXT;
        t.text = "%s";
        t.choice = byte();
        break;
      case 13:
        t.kind = HOLE;
        t.text = "%-";
        break;
      case 14: break;  // the empty token: two blanks in a row, or a trailing blank
      default: t.text = raw(); break;
    }
    return t;
  }

  // Up to 32 characters, none of them a blank, a NUL or a '%' (a raw token
  // is always a literal).
  std::string raw() {
    size_t length = byte() % 33;
    std::string s;
    for (size_t i = 0; i < length && !done(); ++i) {
      char c = static_cast<char>(byte());
      if (c == ' ' || c == 0 || c == '%') c = '_';
      s += c;
    }
    return s;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

std::string joined(const std::vector<Token>& tokens) {
  std::string line;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i) line += ' ';
    line += tokens[i].text;
  }
  return line;
}

// ---------------------------------------------------------------- arguments

const int kSlots = 40;       // pointer-sized arguments passed to every call
const int kRealSlots = kMaxReals;  // doubles: all of them travel in registers
const uint64_t kTrapFill = 0x5A5A5A5A5A5A5A5Aull;

struct Arguments {
  uintptr_t slots[kSlots] = {};
  double reals[kRealSlots] = {};
  int used = 0;
  int realsUsed = 0;
  uint64_t results[kSlots] = {};  // the cells result pointers point to
  uint64_t traps[kSlots] = {};    // the cells trap pointers point to
  std::vector<int> constructions;  // slots that receive a new object

  bool full() const { return used >= kSlots - 4; }
  void word(uintptr_t w) { slots[used++] = w; }
  void result(bool construction) {
    if (construction) constructions.push_back(used);
    slots[used] = reinterpret_cast<uintptr_t>(&results[used]);
    ++used;
  }
  void real(double r) { reals[realsUsed++] = r; }
  void armTraps() {
    for (int i = used; i < kSlots; ++i) {
      traps[i] = kTrapFill;
      slots[i] = reinterpret_cast<uintptr_t>(&traps[i]);
    }
  }
  void checkTraps() const {
    for (int i = 0; i < kSlots; ++i)
      if (traps[i] != (i >= used ? kTrapFill : 0)) fail("the processor took more arguments than the line gives");
  }
};

// What a careful caller knows about the session: the objects its earlier
// lines made, and which of them are still alive.
struct Session {
  std::vector<ZR_Object*> objects;
  int flags = ZR_EXEC_STORE;
  int capacity = 64;

  void forgetDead() {
    std::vector<ZR_Object*> live;
    for (ZR_Object* o : objects)
      if (ZR_Object::isLive(o)) live.push_back(o);
    objects.swap(live);
  }
  void remember(ZR_Object* o) {
    if (o && ZR_Object::isLive(o) && objects.size() < 16) objects.push_back(o);
  }
};

// The lexer's verdict on a literal token.
ZR_value lexed(const std::string& text) {
  std::string copy = text;
  int position = 0;
  return ZR_value(&copy[0], position, " ");
}

bool isNumber(int32_t type) { return type == ZR_TYPE_INT || type == ZR_TYPE_FLOAT || type == ZR_TYPE_OBJECT; }

// Lays out the arguments for a line by the processor's reading rules, as a
// caller who knows its parameters does.  It stops where a sound processor
// must stop reading: after an empty parameter name, and at a parameter that
// follows the deletion of the object it would act on.  A step that the
// processor may refuse (unknown parameter, wrong class) needs no care: the
// processor then reads no further.
class Planner {
 public:
  Planner(const std::vector<Token>& tokens, const Session& session, Arguments& args)
      : tokens_(tokens), session_(session), args_(args), store_(session.flags & ZR_EXEC_STORE) {}

  void plan() {
    if (tokens_.empty()) return;
    size_t i = 0;
    if (tokens_[0].text.empty() || tokens_[0].text[0] != '%') {
      if (!classTable(tokens_[0].text)) return;  // not found: nothing is read
      i = 1;
    }
    const Token* name = nullptr;  // null: the empty name of a construction step
    descriptorKnown_ = i == 1;
    meterTable_ = descriptorKnown_ && classTable(tokens_[0].text) == ZR_Wid_Pal::paramTable;
    for (;;) {
      if (args_.full()) return;
      const Token* value = nullptr;
      const Token* nextName = nullptr;
      if (i < tokens_.size()) {
        const Token& t = tokens_[i++];
        if (t.kind == LITERAL && isNameToken(t))
          nextName = &t;
        else
          value = &t;
      }
      if (!act(name, value)) return;
      if (nextName) {
        name = nextName;
      } else if (i < tokens_.size()) {
        name = &tokens_[i++];
      } else {
        return;
      }
      // A one-character name token ("-" alone) starts another step.
      if (name->text.size() == 1 && (name->kind != LITERAL || lexed(name->text).type == ZR_TYPE_TEXT)) name = nullptr;
    }
  }

 private:
  static bool isNameToken(const Token& t) {
    return !t.text.empty() && t.text[0] == '-' && lexed(t.text).type == ZR_TYPE_TEXT;
  }

  // Whether the meter has a line after "-ln" with `value`: an object from
  // the caller selects it (or none); a number written in the line is taken
  // only when it is 0, and other values change nothing.
  bool selectsALine(const Token& value, bool before) const {
    if (value.kind == VAR_OBJECT) return args_.slots[args_.used - 1] != 0;
    if (value.kind != LITERAL) return before;
    ZR_value v = lexed(value.text);
    return v.type == ZR_TYPE_OBJECT && v.data == 0 ? false : before;
  }

  // Reads the value's arguments for parameter `param`; returns its type.
  int32_t readValue(const Token* value, bool addressing, const std::string& param) {
    if (!value) return ZR_TYPE_NONE;
    switch (value->kind) {
      case VAR_INT: args_.word(static_cast<uint32_t>(value->integer)); return ZR_TYPE_INT;
      case VAR_FLOAT: args_.real(value->real); return ZR_TYPE_FLOAT;
      case VAR_TEXT: args_.word(reinterpret_cast<uintptr_t>(kTexts[value->choice % kTextCount])); return ZR_TYPE_TEXT;
      case VAR_OBJECT:
        if (keepsACallersPointer(param)) {
          args_.word(reinterpret_cast<uintptr_t>(callersOwn(param, value->choice)));
          return ZR_TYPE_OBJECT;
        }
        args_.word(reinterpret_cast<uintptr_t>(chooseObject(value->choice, addressing)));
        return ZR_TYPE_OBJECT;
      case HOLE: return ZR_TYPE_PLACEHOLDER;
      default: return lexed(value->text).type;
    }
  }

  // Returns false where a sound processor stops reading the line.
  bool act(const Token* name, const Token* value) {
    if (!name) {
      bool addressing = value && (value->kind == VAR_OBJECT || value->kind == VAR_INT || value->kind == VAR_FLOAT ||
                                  (value->kind == LITERAL && isNumber(lexed(value->text).type)));
      int32_t type = readValue(value, addressing, "");
      if (addressing) {
        if (value->kind != VAR_OBJECT) return false;  // no live object has a number written in the line
        current_ = reinterpret_cast<ZR_Object*>(args_.slots[args_.used - 1]);
        deleted_ = false;
        // Without a class named, the first object's class answers from now on.
        if (!descriptorKnown_) {
          meterTable_ = current_ && current_->descriptor == ZR_Wid_Pal::paramTable;
          descriptorKnown_ = true;
        }
        ZR_Wid_Pal* meter = meterTable_ ? dynamic_cast<ZR_Wid_Pal*>(current_) : nullptr;
        meterLine_ = meter && meter->line;
        return true;
      }
      if (store_ && type != ZR_TYPE_PLACEHOLDER) args_.result(true);
      current_ = kNewObject;
      deleted_ = false;
      meterLine_ = false;
      return true;
    }
    if (name->text.empty() || deleted_) return false;
    std::string param = name->text.substr(1);
    int32_t type = readValue(value, false, param);
    bool given = type >= ZR_TYPE_INT && type <= ZR_TYPE_OBJECT;
    if (given && meterTable_ && param == "ln") meterLine_ = selectsALine(*value, meterLine_);
    bool noResult = queryHasNoResult(param) || (meterTable_ && !meterLine_ && isMeterLineParam(param));
    if (!given && store_ && current_ && type != ZR_TYPE_PLACEHOLDER && !noResult) args_.result(false);
    if (param == "delete" && current_) {
      deleted_ = true;
      if (current_ != kNewObject) gone_.insert(current_);
    }
    return true;
  }

  // A session object, null, or (outside an addressing step) a caller's text.
  // A careful caller never passes an object that is gone, and addresses only
  // objects.
  void* chooseObject(uint8_t choice, bool addressing) {
    std::vector<ZR_Object*> usable;
    for (ZR_Object* o : session_.objects)
      if (!gone_.count(o)) usable.push_back(o);
    size_t n = usable.size();
    size_t k = choice % (n + 2);
    if (k < n) return usable[k];
    if (k == n + 1 && !addressing) return kTexts[choice % kTextCount];
    return nullptr;
  }

  static ZR_Object* const kNewObject;

  const std::vector<Token>& tokens_;
  const Session& session_;
  Arguments& args_;
  bool store_;
  ZR_Object* current_ = nullptr;
  bool deleted_ = false;
  std::set<ZR_Object*> gone_;
  bool descriptorKnown_ = false;  // a class named, or an object addressed
  bool meterTable_ = false;       // the meter's parameters answer
  bool meterLine_ = false;        // the meter addressed has a line selected
};

ZR_Object* const Planner::kNewObject = reinterpret_cast<ZR_Object*>(uintptr_t{1});

// Passes every slot to the processor.  On x86-64 an int argument is read
// from the low half of its pointer-sized slot, and the doubles travel in
// their own registers, so the processor takes exactly what it reads.
ZR_error callProcessor(int flags, char* line, char* text, int* size, ...) {
  va_list args;
  va_start(args, size);
  ZR_error e = spcpp_exec_with(classes().data(), flags, line, text, size, &args);
  va_end(args);
  return e;
}

#define ZR_S4(i) a.slots[i], a.slots[i + 1], a.slots[i + 2], a.slots[i + 3]
#define ZR_S20(i) ZR_S4(i), ZR_S4(i + 4), ZR_S4(i + 8), ZR_S4(i + 12), ZR_S4(i + 16)
ZR_error callWith(int flags, char* line, char* text, int* size, const Arguments& a) {
  static_assert(kSlots == 40 && kRealSlots == 8, "the call below passes 40 slots and 8 doubles");
  return callProcessor(flags, line, text, size, ZR_S20(0), ZR_S20(20), a.reals[0], a.reals[1], a.reals[2],
                       a.reals[3], a.reals[4], a.reals[5], a.reals[6], a.reals[7]);
}
#undef ZR_S20
#undef ZR_S4

// ---------------------------------------------------------------- running

const size_t kTextSize = 256;
const size_t kGuard = 32;
const unsigned char kGuardByte = 0xA5;
const int kCapacities[] = {256, 64, 16, 1};

bool printing() {
  static const bool on = std::getenv("ZR_FUZZ_PRINT") != nullptr;
  return on;
}

ZR_error runChecked(const std::string& input, int flags, int capacity, const Arguments* args) {
  std::vector<char> line(input.begin(), input.end());
  line.push_back(0);
  const std::vector<char> original = line;
  g_line = line.data();
  g_lineSize = line.size();

  std::vector<unsigned char> buffer(kGuard + kTextSize + kGuard, kGuardByte);
  char* text = reinterpret_cast<char*>(buffer.data() + kGuard);
  int size = capacity;
  ZR_error e = args ? callWith(flags, line.data(), text, &size, *args)
                    : spcpp_exec_with(classes().data(), flags, line.data(), text, &size, nullptr);
  g_line = nullptr;

  for (size_t i = 0; i < buffer.size(); ++i) {
    bool inside = i >= kGuard && i < kGuard + static_cast<size_t>(capacity);
    if (!inside && buffer[i] != kGuardByte) fail("byte outside the text buffer changed");
  }
  if (line != original) fail("command line not restored");
  if (e == ZR_OK) {
    if ((flags & ZR_EXEC_TEXT) && (size < 0 || (size > 0 && size >= capacity))) fail("result size does not fit the buffer");
  } else if (e != ZR_ERROR_COMMAND_NOT_FOUND && e != ZR_ERROR_COMMAND_NOT_PARAM && e != ZR_ERROR_COMMAND_NOT_SPACE) {
    fail("unexpected error code");
  }
  if (printing()) std::fprintf(stderr, "  -> %s\n", e);
  if (args) args->checkTraps();
  return e;
}

void runProgramLine(const std::vector<Token>& tokens, Session& session, std::vector<std::string>& keep) {
  session.forgetDead();
  Arguments args;
  Planner(tokens, session, args).plan();
  args.armTraps();
  // Objects keep a pointer to the line that made them: it lives for the session.
  keep.push_back(joined(tokens));
  if (printing()) std::fprintf(stderr, "[%d] '%s' (%d arguments)\n", session.flags, keep.back().c_str(), args.used);
  runChecked(keep.back(), session.flags, session.capacity, &args);
  for (int slot : args.constructions) session.remember(reinterpret_cast<ZR_Object*>(args.results[slot]));
}

void runRawLines(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> keep;
  size_t start = 0;
  while (start <= all.size() && keep.size() < 16) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (line.find('\0') == std::string::npos) {
      keep.push_back(line);
      if (printing()) std::fprintf(stderr, "[raw] '%s'\n", line.c_str());
      runChecked(keep.back(), ZR_EXEC_TEXT, static_cast<int>(kTextSize), nullptr);
    }
    start = end + 1;
  }
}

void endSession() {
  ZR_Object::deleteAll();
  if (ZR_Object::liveCount() != 0) fail("objects left after deleteAll");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The processor's diagnostics would drown the fuzzer's own output.
  if (!std::getenv("ZR_FUZZ_STDOUT")) {
    if (!std::freopen("/dev/null", "w", stdout)) fail("cannot silence standard output");
  }
  dictionary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return -1;
  if (data[0] == 0xFF) {
    runRawLines(data + 1, size - 1);
    endSession();
    return 0;
  }
  static const int kFlags[] = {ZR_EXEC_STORE, ZR_EXEC_TEXT, ZR_EXEC_STORE, ZR_EXEC_TEXT | ZR_EXEC_STORE};
  Session session;
  session.flags = kFlags[data[0] & 3];
  session.capacity = kCapacities[(data[0] >> 2) & 3];
  Decoder decoder(data + 1, size - 1);
  std::vector<std::string> keep;
  for (int n = 0; n < 12 && !decoder.done(); ++n) runProgramLine(decoder.line(), session, keep);
  endSession();
  return 0;
}
