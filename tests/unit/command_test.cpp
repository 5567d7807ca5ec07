/*
 * Exercises the command processor spcpp_exec_with against a private class table rather than the
 * program's own. Probe records every handler call in a shared list, and SubProbe overrides only
 * "n", reaching the rest through Probe's table. run and runText pack their trailing arguments into
 * a va_list and call the processor in store or text mode on a writable line. The fixture clears
 * the record before each test and deletes every live object after it, so objects a test makes with
 * new or by command need no cleanup of their own.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "core/ZR_command.h"

namespace {

// A small class with one parameter of each kind, recording every handler
// call so tests can see order, values and the in-place termination.
struct Probe : ZR_Object {
  // Shared by every Probe and SubProbe. Entries read "name" for a bare query, "name:text" for text
  // and "name:type/int" otherwise.
  static std::vector<std::string> calls;
  // The defaults 5, "set" and 0.5 are what the query tests expect back.
  int32_t number = 5;
  const char* word = "set";
  float real = 0.5f;

  // As the tests expect it, "-n -5" records "n:2/-5": the value's type number, then its asInt. A
  // float records whatever asInt gives for it, which SetsFromLineAndArguments computes rather than
  // writes out.
  static void record(const char* name, ZR_value v) {
    std::string s = name;
    if (v.type == ZR_TYPE_TEXT) s += std::string(":") + v.asText();
    else if (v.given()) s += ":" + std::to_string(v.type) + "/" + std::to_string(v.asInt());
    calls.push_back(s);
  }
  // Changes the number only when a value was given, and always returns it, so a bare "-n" works as
  // a query.
  static ZR_value m_n(Probe* p, ZR_value v) {
    record("n", v);
    if (v.given()) p->number = v.asInt();
    return ZR_value::ofInt(p->number);
  }
  // Any text value sets "changed", whatever the text; the record still shows the text given.
  static ZR_value m_w(Probe* p, ZR_value v) {
    record("w", v);
    if (v.type == ZR_TYPE_TEXT) p->word = "changed";
    return ZR_value::ofText(p->word);
  }
  // Converts with asNumber, so an integer or a float argument both land as a float.
  static ZR_value m_r(Probe* p, ZR_value v) {
    record("r", v);
    if (v.given()) p->real = v.asNumber();
    return ZR_value::ofFloat(p->real);
  }
  // Returns nothing: in text mode it adds no output, not even a separating blank.
  static ZR_value m_nothing(Probe*, ZR_value v) {
    record("nothing", v);
    return ZR_EMPTY;
  }
  static ZR_value m_self(Probe* p, ZR_value v) {
    record("self", v);
    return ZR_value::ofObject(p);
  }
  // Re-enters the processor from inside a handler.
  static ZR_value m_nest(Probe* p, ZR_value v) {
    record("nest", v);
    char line[] = "%o -n 77";
    spcpp(line, p);
    return ZR_EMPTY;
  }
  static const ZR_param paramTable[];
};
std::vector<std::string> Probe::calls;

// Its "n" records "sub.n" and leaves number untouched, so a test can tell which table was
// searched.
struct SubProbe : Probe {
  static ZR_value m_n(SubProbe* p, ZR_value v) {
    record("sub.n", v);
    return ZR_value::ofInt(-1);
  }
  static const ZR_param paramTable[];
};

// The empty name is the constructor. The {nullptr, table} entry ends the table and chains lookup
// to ZR_Object's, which is where "-delete" comes from.
const ZR_param Probe::paramTable[] = {
    {"", ZR_ctor_of<Probe>},
    {"n", ZR_handler_of<Probe, &Probe::m_n>},
    {"w", ZR_handler_of<Probe, &Probe::m_w>},
    {"r", ZR_handler_of<Probe, &Probe::m_r>},
    {"nothing", ZR_handler_of<Probe, &Probe::m_nothing>},
    {"self", ZR_handler_of<Probe, &Probe::m_self>},
    {"nest", ZR_handler_of<Probe, &Probe::m_nest>},
    {nullptr, ZR_Object::paramTable},
};
// Only "n" is overridden; "w", "r" and "delete" are found through Probe's table.
const ZR_param SubProbe::paramTable[] = {
    {"", ZR_ctor_of<SubProbe>},
    {"n", ZR_handler_of<SubProbe, &SubProbe::m_n>},
    {nullptr, Probe::paramTable},
};

// Names matched against a line's first token. ZR_Object is nameable, but NothingToConstruct shows
// that naming it alone constructs nothing.
const ZR_class kClasses[] = {
    {"ZR_Object", ZR_Object::paramTable},
    {"Probe", Probe::paramTable},
    {"SubProbe", SubProbe::paramTable},
    {nullptr, nullptr},
};

// The line is taken by reference so that &line[0] stays valid after the call: a constructed object
// keeps it as its command pointer.
ZR_error run(std::string& line, ...) {
  va_list args;
  va_start(args, line);
  ZR_error e = spcpp_exec_with(kClasses, ZR_EXEC_STORE, &line[0], nullptr, nullptr, &args);
  va_end(args);
  return e;
}

// The buffer carries 8 guard bytes of '#' past capacity, checked after the call. size goes in as
// the capacity and comes back as the count written, without the NUL: "5 set" gives 5.
ZR_error runText(std::string& line, std::string& out, int capacity, int* written, ...) {
  std::vector<char> buffer(static_cast<size_t>(capacity) + 8, '#');
  va_list args;
  va_start(args, written);
  int size = capacity;
  ZR_error e = spcpp_exec_with(kClasses, ZR_EXEC_TEXT, &line[0], buffer.data(), &size, &args);
  va_end(args);
  // Nothing may be written past the buffer.
  for (int i = capacity; i < capacity + 8; ++i) EXPECT_EQ(buffer[static_cast<size_t>(i)], '#');
  // strnlen keeps the read inside capacity when no NUL was written.
  out.assign(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(capacity)));
  *written = size;
  return e;
}

class Command : public ::testing::Test {
 protected:
  void SetUp() override { Probe::calls.clear(); }
  // Also frees objects the tests made with new, as long as they are live.
  void TearDown() override { ZR_Object::deleteAll(); }
};

TEST_F(Command, ConstructAndStore) {
  std::string line = "Probe";
  Probe* p = nullptr;
  EXPECT_EQ(run(line, &p), ZR_OK);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->descriptor, Probe::paramTable);
  EXPECT_EQ(p->command, &line[0]);
}

TEST_F(Command, SetsFromLineAndArguments) {
  std::string line = "Probe -n -5 -r %f -n %i";
  Probe* p = nullptr;
  EXPECT_EQ(run(line, &p, 2.25, 42), ZR_OK);
  EXPECT_EQ(p->real, 2.25f);
  EXPECT_EQ(p->number, 42);
  std::vector<std::string> want = {"n:2/-5", "r:3/" + std::to_string(ZR_value::ofFloat(2.25f).asInt()), "n:2/42"};
  EXPECT_EQ(Probe::calls, want);
}

// A stack object has no descriptor until one is set by hand. Each query stores through its own
// next argument: "-n" into an int32_t, and "-w" a text pointer into a ZR_word.
TEST_F(Command, QueriesInOrderStoreThroughTheirOwnArguments) {
  Probe probe;
  probe.descriptor = Probe::paramTable;
  std::string line = "%o -n -w";
  int32_t n = 0;
  ZR_word w = 0;
  EXPECT_EQ(run(line, &probe, &n, &w), ZR_OK);
  EXPECT_EQ(n, 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(w), "set");
  EXPECT_EQ(Probe::calls, (std::vector<std::string>{"n", "w"}));
}

TEST_F(Command, ClassThenQueryConstructsThenQueries) {
  std::string line = "Probe -n";
  Probe* p = nullptr;
  int32_t n = 0;
  EXPECT_EQ(run(line, &p, &n), ZR_OK);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(n, 5);
}

// "-5" would be read as a value, but "-x" after "-n" is a name, so "-n" runs as a query first.
TEST_F(Command, NegativeNumberIsAValueAndNameAfterNameIsAQuery) {
  std::string line = "Probe -n -x";
  Probe* p = nullptr;
  int32_t n = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(line, &p, &n), ZR_ERROR_COMMAND_NOT_PARAM);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(n, 5);  // "-n" was queried before "-x" failed
  // The diagnostic prints the whole line, then the name from where lookup failed.
  EXPECT_EQ(out, "spcpp: Probe -n -x\nspcpp: param 'x' not found\n");
}

// The handler must see "r" alone, not "r -n 3", which shows the token was terminated.
ZR_value captureText(Probe*, ZR_value v) {
  EXPECT_STREQ(v.asText(), "r");
  return ZR_EMPTY;
}
// Five bytes with an embedded NUL, to check that the copy is not cut at it.
ZR_value blockResult(Probe*, ZR_value) { return ZR_value::ofBlock("ab\0cd", 5); }

const ZR_param kExtraTable[] = {{"", ZR_ctor_of<Probe>},
                                {"ch", ZR_handler_of<Probe, &captureText>},
                                {"b", ZR_handler_of<Probe, &blockResult>},
                                {nullptr, Probe::paramTable}};
const ZR_class kExtraClasses[] = {{"T", kExtraTable}, {nullptr, nullptr}};

// Flags 0 and no arguments. Afterwards the line must read exactly as before, blanks restored over
// the temporary terminators.
TEST_F(Command, TextIsTerminatedInPlaceAndRestored) {
  char line[] = "T -ch r -n 3";
  EXPECT_EQ(spcpp_exec_with(kExtraClasses, 0, line, nullptr, nullptr, nullptr), ZR_OK);
  EXPECT_STREQ(line, "T -ch r -n 3");
}

// "-delete" comes from ZR_Object through two chain links, and liveCount confirms the object went.
TEST_F(Command, BaseParameterFoundThroughTheChainAndHidden) {
  std::string line = "SubProbe -n 9 -w x -delete";
  SubProbe* p = nullptr;
  EXPECT_EQ(run(line, &p), ZR_OK);
  EXPECT_EQ(Probe::calls, (std::vector<std::string>{"sub.n:2/9", "w:x"}));
  EXPECT_EQ(ZR_Object::liveCount(), 0);  // deleted through the base chain
}

// With "Probe" named, Probe's table is used and the number becomes 3. With no name, the object's
// own SubProbe table gives "sub.n".
TEST_F(Command, NamedClassDescriptorWinsOverTheObjects) {
  SubProbe* s = new SubProbe;
  s->descriptor = SubProbe::paramTable;
  std::string line = "Probe %o -n 3";
  EXPECT_EQ(run(line, s), ZR_OK);
  EXPECT_EQ(s->number, 3);  // Probe's handler, not SubProbe's
  std::string own = "%o -n 4";
  EXPECT_EQ(run(own, s), ZR_OK);
  EXPECT_EQ(Probe::calls.back(), "sub.n:2/4");
}

// "%o" alone calls no handler, and "-delete" on a null object is accepted with ZR_OK.
TEST_F(Command, ObjectAloneAndDelete) {
  Probe* p = new Probe;
  std::string alone = "%o";
  EXPECT_EQ(run(alone, p), ZR_OK);
  EXPECT_TRUE(Probe::calls.empty());
  std::string del = "%o -delete";
  EXPECT_EQ(run(del, p), ZR_OK);
  EXPECT_FALSE(ZR_Object::isLive(p));
  std::string nullDelete = "%o -delete";
  EXPECT_EQ(run(nullDelete, static_cast<void*>(nullptr)), ZR_OK);
}

TEST_F(Command, PlaceholdersConsumeNothing) {
  Probe probe;
  probe.descriptor = Probe::paramTable;
  // "%-junk" is a placeholder value: the query stores nothing and takes no argument.
  std::string line = "%o -n %-junk -w";
  ZR_word w = 0;
  EXPECT_EQ(run(line, &probe, &w), ZR_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(w), "set");
  // A trailing "%" alone is also a placeholder: "-n" stays a bare query and records just "n".
  std::string trailing = "Probe -n %";
  Probe* unused = nullptr;
  EXPECT_EQ(run(trailing, &unused), ZR_OK);
  EXPECT_EQ(Probe::calls.back(), "n");
}

TEST_F(Command, ReentrantHandlers) {
  std::string line = "Probe -nest -n";
  Probe* p = nullptr;
  int32_t n = 0;
  EXPECT_EQ(run(line, &p, &n), ZR_OK);
  EXPECT_EQ(n, 77);
}

// A leading blank, an empty line, a number and a longer name that only starts with "Probe" all
// fail the class lookup.
TEST_F(Command, UnknownCommandsReportTheLine) {
  const char* lines[] = {"Nothing -x 1", " Probe", "", "5 -n", "Probes"};
  for (const char* l : lines) {
    std::string line = l;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(line, nullptr), ZR_ERROR_COMMAND_NOT_FOUND) << l;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("spcpp: command '") + l + "' not found\n");
  }
}

TEST_F(Command, ParametersBeforeAFailureStayApplied) {
  std::string line = "Probe -n 12 -bogus 1 -n 13";
  Probe* p = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(line, &p), ZR_ERROR_COMMAND_NOT_PARAM);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "spcpp: Probe -n 12 -bogus 1 -n 13\nspcpp: param 'bogus 1 -n 13' not found\n");
  // The first "-n 12" stays applied; the "-n 13" after the failure never runs.
  EXPECT_EQ(p->number, 12);
}

TEST_F(Command, NothingToConstruct) {
  // ZR_Object names a class that constructs nothing, and "%s" or "%i" supply values, not objects.
  const char* lines[] = {"ZR_Object", "%s -n", "%i"};
  for (const char* l : lines) {
    std::string line = l;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(line, "text", 7), ZR_ERROR_COMMAND_NOT_FOUND) << l;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("spcpp: "), std::string::npos);
  }
}

TEST_F(Command, AddressesWrittenInTheLineMustNameLiveObjectsOfTheClass) {
  Probe* p = new Probe;
  p->descriptor = Probe::paramTable;
  char hex[64];
  // An address written in the line is accepted only when it is a live object of the named class.
  std::snprintf(hex, sizeof hex, "Probe 0x%llX -n 31", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  std::string line = hex;
  EXPECT_EQ(run(line), ZR_OK);
  EXPECT_EQ(p->number, 31);
  // In order: not a live object, a decimal number, a fraction, and zero.
  const char* bad[] = {"Probe 0x1234 -n 1", "Probe 7 -delete", "Probe 1.5 -n 2", "ZR_Object 0 -delete"};
  for (const char* l : bad) {
    std::string b = l;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(b), ZR_ERROR_COMMAND_NOT_FOUND) << l;
    testing::internal::GetCapturedStdout();
  }
  // A live object of another class is refused too.
  ZR_Object* other = new ZR_Object;
  other->descriptor = ZR_Object::paramTable;
  std::snprintf(hex, sizeof hex, "Probe 0x%llX -n 1", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(other)));
  std::string wrong = hex;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(wrong), ZR_ERROR_COMMAND_NOT_FOUND);
  testing::internal::GetCapturedStdout();
}

TEST_F(Command, TextModeResults) {
  Probe probe;
  probe.descriptor = Probe::paramTable;
  std::string line = "%o -n -w -nothing -r";
  std::string out;
  int written = 0;
  EXPECT_EQ(runText(line, out, 64, &written, &probe), ZR_OK);
  // Results are joined by single blanks and the float is printed with six decimals: 14 characters
  // in all.
  EXPECT_EQ(out, "5 set 0.500000");
  EXPECT_EQ(written, 14);

  std::string two = "%o -n -w";
  EXPECT_EQ(runText(two, out, 64, &written, &probe), ZR_OK);
  EXPECT_EQ(out, "5 set");
  EXPECT_EQ(written, 5);

  std::string make = "Probe";
  // Constructing in text mode writes the new object's address as "0x" and uppercase hex digits.
  EXPECT_EQ(runText(make, out, 64, &written), ZR_OK);
  EXPECT_EQ(out.substr(0, 2), "0x");
  EXPECT_EQ(out.find_first_not_of("0123456789ABCDEF", 2), std::string::npos);
  EXPECT_EQ(written, static_cast<int>(out.size()));
}

TEST_F(Command, TextModeNeverWritesPastTheBuffer) {
  Probe probe;
  probe.descriptor = Probe::paramTable;
  // Capacities 0 to 7 span both sides of the 6 bytes that "5 set" and its NUL need.
  for (int capacity = 0; capacity <= 7; ++capacity) {
    std::string line = "%o -n -w";
    std::string out;
    int written = -1;
    ZR_error e = runText(line, out, capacity, &written, &probe);
    // "5 set" and its NUL need 6 bytes.
    EXPECT_EQ(e, capacity >= 6 ? ZR_OK : ZR_ERROR_COMMAND_NOT_SPACE) << capacity;
  }
}

TEST_F(Command, ByteBlockResultsAreCopiedRaw) {
  char line[] = "T -b";
  char buffer[32];
  int size = sizeof buffer;
  // The returned size counts every byte copied, so the embedded NUL is kept.
  EXPECT_EQ(spcpp_exec_with(kExtraClasses, ZR_EXEC_TEXT, line, buffer, &size, nullptr), ZR_OK);
  // The construction's address comes first, then a blank and the 5 raw bytes.
  std::string all(buffer, static_cast<size_t>(size));
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all.substr(0, 2), "0x");
  EXPECT_EQ(all.substr(all.size() - 6), std::string(" ab\0cd", 6));
}

}  // namespace

// An empty token where a parameter name belongs (two blanks, or a trailing
// blank) names nothing: the line stops there, and no construction takes an
// argument the caller meant for something else.
TEST_F(Command, EmptyNameTokensAreReportedAndTakeNoArgument) {
  // trap follows the object, so any argument consumed wrongly would land in it.
  const struct {
    const char* line;
    int32_t numberAfter;
    const char* reported;  // the parameter line of the diagnostic
  } cases[] = {
      {"%o -n 9 ", 9, "param '' not found"},
      {"%o  -n 9", 5, "param ' -n 9' not found"},
      {"%o -n 9  -w", 9, "param ' -w' not found"},
  };
  for (const auto& c : cases) {
    Probe* p = new Probe;
    p->descriptor = Probe::paramTable;
    std::string line = c.line;
    void* trap = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(line, p, &trap), ZR_ERROR_COMMAND_NOT_PARAM) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("spcpp: ") + c.line + "\nspcpp: " + c.reported + "\n");
    EXPECT_EQ(trap, nullptr) << c.line;
    EXPECT_EQ(p->number, c.numberAfter) << c.line;
  }
  // Constructing: the new object is stored, the trailing blank takes nothing.
  std::string trailing = "Probe -n %i ";
  Probe* made = nullptr;
  void* trap = nullptr;
  int liveBefore = ZR_Object::liveCount();
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(trailing, &made, 12, &trap), ZR_ERROR_COMMAND_NOT_PARAM);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->number, 12);
  EXPECT_EQ(trap, nullptr);
  EXPECT_EQ(ZR_Object::liveCount(), liveBefore + 1);
}

// Once a handler has deleted the object, the rest of the line cannot reach
// it: the next parameter is reported and nothing more runs or is stored.
TEST_F(Command, ParametersAfterTheObjectsDeletionAreRefused) {
  // Each diagnostic names the rest of the line from the first parameter after the deletion.
  const struct {
    const char* line;
    const char* param;
    std::vector<std::string> calls;  // handler calls of the probe
  } cases[] = {
      {"%o -delete -n", "n", {}},
      {"%o -delete -n 4", "n 4", {}},
      {"%o -delete -delete", "delete", {}},
      {"%o -n 3 -delete 1 -w -n", "w -n", {"n:2/3"}},
  };
  for (const auto& c : cases) {
    Probe* p = new Probe;
    p->descriptor = Probe::paramTable;
    Probe::calls.clear();
    std::string line = c.line;
    void* trap = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(line, p, &trap), ZR_ERROR_COMMAND_NOT_FOUND) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("spcpp: ") + c.line + "\nspcpp: object deleted before param '" + c.param + "'\n");
    EXPECT_FALSE(ZR_Object::isLive(p)) << c.line;
    EXPECT_EQ(trap, nullptr) << c.line;
    EXPECT_EQ(Probe::calls, c.calls) << c.line;
  }
  EXPECT_EQ(ZR_Object::liveCount(), 0);
  // "-" alone starts another object, which the rest of the line addresses.
  std::string again = "Probe -delete - -n 4";
  Probe* first = nullptr;
  Probe* second = nullptr;
  EXPECT_EQ(run(again, &first, &second), ZR_OK);
  // The first is gone; the second may well have been given its memory.
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(ZR_Object::liveCount(), 1);
  ASSERT_TRUE(ZR_Object::isLive(second));
  EXPECT_EQ(second->number, 4);
}

// An object the caller passes that was made by a command knows its class;
// a named class it does not derive from refuses it, as it refuses addresses
// written in the line.
TEST_F(Command, CallersObjectsOfAnotherClassAreRefused) {
  Probe* probe = new Probe;
  probe->descriptor = Probe::paramTable;
  SubProbe* sub = new SubProbe;
  sub->descriptor = SubProbe::paramTable;
  const struct {
    const char* line;
    ZR_Object* object;
    ZR_error expected;
  } cases[] = {
      {"SubProbe %o -r 2", probe, ZR_ERROR_COMMAND_NOT_FOUND},
      {"Probe %o -r 2", sub, ZR_OK},
      {"ZR_Object %o -r 2", probe, ZR_ERROR_COMMAND_NOT_PARAM},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(line, c.object), c.expected) << c.line;
    testing::internal::GetCapturedStdout();
  }
  // Only the accepted case changed a value, the SubProbe's real, to 2.
  EXPECT_EQ(probe->real, 0.5f);
  EXPECT_EQ(sub->real, 2.0f);
}
