// Loads the built ZuverAduz.dll the way a host program does (LoadLibrary and
// GetProcAddress, nothing linked) and checks the framework's exports: the
// error codes, the empty value, the class table, the command processor and
// the exported constructors.
//
//   zr_dll_tests PATH\TO\ZuverAduz.dll [gtest flags]
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Path taken from the command line; SetUp repeats it in its failure message when the load did not
// succeed.
std::string g_dllPath;
// Module handle loaded once in main before any test runs and freed after all of them. Each test's
// SetUp asserts it is non-null, so no test body runs against a failed load.
HMODULE g_dll = nullptr;

// The records as a host sees them, written out here rather than taken from
// the framework's headers, so that the layouts are checked rather than
// assumed.  The value word and every pointer are 4 bytes in the 32-bit
// plug-in and 8 bytes in the 64-bit one; the type and length stay 32-bit.
typedef const char* Error;

// The do-nothing virtual function exists only to give the struct a leading virtual-table pointer,
// so that sizeof matches the module's record. The empty value is expected as data 0, type 1,
// length -1.
struct Value {
  virtual void changed(void*) {}
  intptr_t data;
  int32_t type;
  int32_t length;
};

// Only the exported constructor touches this layout here; every field is pointer-sized, so the
// record is four words on either target.
struct ChainItem {
  ChainItem* prev;
  ChainItem* next;
  void* data;
  void* list;
};

// A descriptor is an array of these. Entry 0 has an empty name and holds the constructor, or null
// when the class cannot be built. Named parameters follow, and a closing entry with a null name
// carries the base class's descriptor in fn.
struct Param {
  const char* name;
  const void* fn;
};

// The class table is an array of these, ended by an entry whose name and descriptor are both null.
struct ClassEntry {
  const char* name;
  const Param* descriptor;
};

// Leading fields of every object the command processor constructs. The tests read the descriptor
// and the command line straight out of a new object.
struct Object {
  void* vtable;
  const Param* descriptor;
  char* command;
};

#if defined(__i386__)
// These checks fail the build if this compiler pads the mirrors differently from the module. For
// example, Value on the 64-bit target is an 8-byte table pointer, 8-byte data and two 4-byte
// words, 24 in all.
static_assert(sizeof(void*) == 4, "the 32-bit plug-in");
static_assert(sizeof(Value) == 16, "value record: virtual table, data, type, length");
static_assert(sizeof(ChainItem) == 16, "list item: prev, next, data, list");
static_assert(sizeof(Param) == 8, "parameter entry: name, function");
static_assert(sizeof(ClassEntry) == 8, "class entry: name, descriptor");
static_assert(sizeof(Object) == 12, "object: virtual table, descriptor, command");
#elif defined(__x86_64__)
static_assert(sizeof(void*) == 8, "the 64-bit plug-in");
static_assert(sizeof(Value) == 24, "value record: virtual table, pointer-sized data, type, length");
static_assert(sizeof(ChainItem) == 32, "list item: four pointers");
static_assert(sizeof(Param) == 16, "parameter entry: name, function");
static_assert(sizeof(ClassEntry) == 16, "class entry: name, descriptor");
static_assert(sizeof(Object) == 24, "object: virtual table, descriptor, command");
#else
#error "the plug-in is built for 32-bit or 64-bit x86 Windows"
#endif

// Member functions called through their exported addresses.  The 32-bit
// target passes `this` in ECX (thiscall); on the 64-bit target a member
// function takes `this` as its first argument like any other function.
#if defined(__i386__)
#define ZR_MEMBER __attribute__((thiscall))
#else
#define ZR_MEMBER
#endif

// The arguments after the line are consumed in order, one for each %o or %i placeholder and one
// for each parameter that hands back a result.
typedef Error (*Spcpp)(char* command, ...);
// The execText helper below passes flags 1, which selects text mode. Size goes in as the room in
// text and comes back as the length written.
typedef Error (*SpcppExec)(int flags, char* command, char* text, int* size, va_list* args);
typedef void (*Initall)();
typedef void(ZR_MEMBER* ItemCtor)(void* self, void* data);
typedef void(ZR_MEMBER* AppCtor)(void* self);
typedef int(ZR_MEMBER* HasChunk)(void* self);
// Returns the value record by value, so a call must use exactly this signature for the result to
// arrive where the module puts it.
typedef Value(ZR_MEMBER* GetState)(void* self);

// The exported names, as the linker writes them.  C++ entries carry the
// compiler's mangling.
const char kChainItemCtor[] = "_ZN13ZR_Chain_ItemC1EPv";
// Constructor of the application base, called on raw memory by the test that checks its defaults.
const char kApptplCtor[] = "_ZN9ZR_ApptplC1Ev";
const char kInitall[] = "ZR_initall";

struct ErrorCode {
  const char* name;
  const char* text;
};

// Each name is an exported variable holding a pointer to its text. The tests compare these
// pointers, not the strings, so a code is matched by identity.
const ErrorCode kErrorCodes[] = {
    {"ZR_OK", "Operation OK"},
    {"ZR_ERROR_UNKNOWN", "Unknown error"},
    {"ZR_ERROR_FILE_CANNOT_OPEN", "Cannot open file"},
    {"ZR_ERROR_FILE_CANNOT_READ", "Cannot read file"},
    {"ZR_ERROR_FILE_CANNOT_CLOSE", "Cannot close file"},
    {"ZR_ERROR_MEMORY_CANNOT_ALLOCATE", "Cannot allocate memory"},
    {"ZR_ERROR_MEMORY_CANNOT_REALLOC", "Cannot re-allocate memory"},
    {"ZR_ERROR_MEMORY_CANNOT_FREE", "Cannot free memory"},
    {"ZR_ERROR_PARAM_REQUIRED", "Argument required"},
    {"ZR_ERROR_RESOURCE_CANNOT_LOAD", "Cannot load resource"},
    {"ZR_ERROR_RESOURCE_CANNOT_FIND", "Cannot find resource"},
    {"ZR_ERROR_RESOURCE_CANNOT_LOCK", "Cannot lock resource"},
    {"ZR_ERROR_AUDIO", "Audio operating error"},
    {"ZR_ERROR_AUDIO_CANNOT_OPEN", "Cannot open audio device"},
    {"ZR_ERROR_AUDIO_CANNOT_INPUT_STOP", "Cannot stop input audio device"},
    {"ZR_ERROR_AUDIO_CANNOT_INPUT_CLOSE", "Cannot close input audio device"},
    {"ZR_ERROR_AUDIO_CANNOT_OUTPUT_RESET", "Cannot reset output audio device"},
    {"ZR_ERROR_AUDIO_CANNOT_OUTPUT_CLOSE", "Cannot close output audio device"},
    {"ZR_ERROR_COMMAND_NOT_FOUND", "Command not found"},
    {"ZR_ERROR_COMMAND_NOT_PARAM", "Param not found"},
    {"ZR_ERROR_COMMAND_NOT_SPACE", "Not enough space for command result"},
};

// The class table's order; a module carries a growing prefix-respecting
// subset of it as the classes are built.
const char* const kClassOrder[] = {
    "ZR_Object",        "ZR_Soundpipe",       "ZR_Buffer",           "ZR_Effect",
    "ZR_Effect_Zero",   "ZR_Effect_Hipass",   "ZR_Effect_Lopass",    "ZR_Effect_Freqmul",
    "ZR_Effect_Nefreqmul", "ZR_Effect_Gtzero", "ZR_Effect_Ltzero",   "ZR_Effect_Bapass",
    "ZR_Effect_Ampdet", "ZR_Effect_Copy",     "ZR_Effect_Oper",      "ZR_Effect_Koef",
    "ZR_Effect_Dist",   "ZR_Effect_Deline",   "ZR_Effect_Oversam",   "ZR_Effect_Shift",
    "ZR_Effect_Nshift", "ZR_Fourier_Transform", "ZR_Fourier_Noisegate", "ZR_Wid",
    "ZR_Wid_Pic",       "ZR_Wid_Butt",        "ZR_Wid_Knob",         "ZR_Wid_Pal",
    "ZR_Wid_Text",
};
// Each walk over the table or a descriptor stops at this bound. Reaching it counts as a missing
// closing entry rather than reading on without end.
const int kMaxClasses = 64;   // far more than the table ever holds
const int kMaxParams = 64;    // per descriptor

// GetProcAddress returns a function-pointer type. Casting through void* turns it into either a
// data pointer for exported variables or another function type. A name that is not exported gives
// null.
template <class T>
T symbol(const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}

// An exported error code is a variable, so its symbol is the variable's address and must be
// dereferenced to reach the text. A missing export yields null, so later comparisons fail instead
// of crashing.
Error error(const char* name) {
  Error* p = symbol<Error*>(name);
  return p ? *p : nullptr;
}

// True when `p` lies inside the loaded module's image.
bool inModule(const void* p) {
  // The module handle is the image's base address. The DOS header's e_lfanew locates the NT
  // headers, whose SizeOfImage gives the extent of the mapped image.
  auto base = reinterpret_cast<const unsigned char*>(g_dll);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  auto q = static_cast<const unsigned char*>(p);
  return q >= base && q < base + nt->OptionalHeader.SizeOfImage;
}

// The table itself is exported, so the symbol's address is its first entry.
const ClassEntry* classTable() { return symbol<const ClassEntry*>("__ZR"); }

// Linear search by name; null when the name is absent or the table is not exported.
const Param* descriptorOf(const char* name) {
  const ClassEntry* table = classTable();
  for (int i = 0; table && i < kMaxClasses && table[i].name; ++i)
    if (std::strcmp(table[i].name, name) == 0) return table[i].descriptor;
  return nullptr;
}

// Runs spcpp_exec in text mode with no variadic arguments.
Error execText(char* line, char* text, int* size, ...) {
  va_list args;
  va_start(args, size);
  Error e = symbol<SpcppExec>("spcpp_exec")(1, line, text, size, &args);
  va_end(args);
  return e;
}

// Every test derives from this fixture, so a failed load fails each test at SetUp.
class Dll : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(g_dll, nullptr) << "could not load " << g_dllPath; }
};

// Existence only: each export must resolve to a non-null address. Values are checked by the tests
// that follow.
TEST_F(Dll, ExportsEveryFrameworkSymbol) {
  std::vector<const char*> names = {"__ZR",      "ZR_EMPTY",     "ZR_specialobject", "hInstance",
                                    "spcpp",     "spcpp_exec",   kInitall,           kChainItemCtor,
                                    kApptplCtor};
  for (const ErrorCode& code : kErrorCodes) names.push_back(code.name);
  for (const char* name : names) EXPECT_NE(symbol<void*>(name), nullptr) << name;
}

// Checks that every code's text matches, lies inside the module's own image, and has a pointer
// shared with no other code. The set catches two codes aliasing one string.
TEST_F(Dll, ErrorCodesPointAtTheirTextsAndAreDistinct) {
  std::set<Error> seen;
  for (const ErrorCode& code : kErrorCodes) {
    Error e = error(code.name);
    ASSERT_NE(e, nullptr) << code.name;
    EXPECT_STREQ(e, code.text) << code.name;
    EXPECT_TRUE(inModule(e)) << code.name << " points outside the module";
    EXPECT_TRUE(seen.insert(e).second) << code.name << " shares its pointer with another code";
  }
}

// A virtual-table pointer inside the module shows that the record was constructed by the module's
// own code when it loaded.
TEST_F(Dll, EmptyValueIsSetAtStartUp) {
  const Value* empty = symbol<const Value*>("ZR_EMPTY");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->data, 0);
  EXPECT_EQ(empty->type, 1);
  EXPECT_EQ(empty->length, -1);
  const void* vtable = *reinterpret_cast<void* const*>(empty);
  EXPECT_TRUE(inModule(vtable)) << "the empty value's virtual table is not the module's";
}

// The exported variable must hold the very handle LoadLibrary returned to this process.
TEST_F(Dll, ModuleEntryStoredTheInstanceHandle) {
  HINSTANCE* instance = symbol<HINSTANCE*>("hInstance");
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(*instance, static_cast<HINSTANCE>(g_dll));
}

// The order index only moves forward, so each name must appear in kClassOrder after the previous
// one. A table ZR_Object, ZR_Buffer passes even though ZR_Soundpipe is skipped. ZR_Buffer followed
// by ZR_Soundpipe fails, because the search for ZR_Soundpipe starts past ZR_Buffer and runs off
// the end.
TEST_F(Dll, ClassTableFollowsTheClassOrderAndEndsWithNull) {
  const ClassEntry* table = classTable();
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table[0].name, nullptr);
  EXPECT_STREQ(table[0].name, "ZR_Object");
  size_t order = 0;
  int i = 0;
  for (; i < kMaxClasses && table[i].name; ++i) {
    const char* name = table[i].name;
    while (order < sizeof kClassOrder / sizeof *kClassOrder && std::strcmp(kClassOrder[order], name) != 0) ++order;
    ASSERT_LT(order, sizeof kClassOrder / sizeof *kClassOrder) << name << " is unknown or out of order";
    ++order;
    EXPECT_NE(table[i].descriptor, nullptr) << name;
  }
  // If i reached the bound, no entry with a null name was found.
  ASSERT_LT(i, kMaxClasses) << "the class table has no closing entry";
  // The closing entry must have a null descriptor as well as a null name.
  EXPECT_EQ(table[i].descriptor, nullptr);
}

// First pins the root's exact shape: no constructor, a single "delete" parameter, and a closing
// entry with no base. Every other class is then followed up its base chain until it reaches the
// root.
TEST_F(Dll, DescriptorsChainToTheRootTable) {
  const ClassEntry* table = classTable();
  const Param* root = descriptorOf("ZR_Object");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root[0].name, "");
  EXPECT_EQ(root[0].fn, nullptr) << "ZR_Object cannot be constructed";
  EXPECT_STREQ(root[1].name, "delete");
  EXPECT_EQ(root[2].name, nullptr);
  EXPECT_EQ(root[2].fn, nullptr) << "ZR_Object has no base";

  // The table is known to be non-null here, because the root was found in it.
  for (int i = 0; i < kMaxClasses && table[i].name; ++i) {
    const Param* d = table[i].descriptor;
    int depth = 0;
    // The depth bound stops a cycle of descriptors that never reaches the root. The root itself is
    // not walked again, since its shape was checked above.
    while (d && d != root && depth < kMaxClasses) {
      ASSERT_STREQ(d[0].name, "") << table[i].name;
      // Counts parameters up to the closing entry. For entries "", "-x", then a null name, p stops
      // at 2, and d[2].fn is the base descriptor to follow next.
      int p = 1;
      while (p < kMaxParams && d[p].name) ++p;
      ASSERT_LT(p, kMaxParams) << table[i].name << ": no closing entry";
      d = static_cast<const Param*>(d[p].fn);
      ++depth;
    }
    EXPECT_EQ(d, root) << table[i].name << " does not chain to ZR_Object";
  }
}

struct CommandCase {
  const char* line;
  const char* expected;  // exported name of the expected code
};

// Each line is copied into a writable buffer, because the processor takes a mutable line. The test
// then requires the line to read exactly as before after the call. A leading space, an unknown
// class and a class with no constructor all count as command-not-found.
TEST_F(Dll, CommandsRunThroughTheModulesOwnProcessor) {
  Spcpp spcpp = symbol<Spcpp>("spcpp");
  ASSERT_NE(spcpp, nullptr);
  const CommandCase cases[] = {
      {"%o", "ZR_OK"},
      {"%o -delete", "ZR_OK"},
      {"%o -nosuchparam", "ZR_ERROR_COMMAND_NOT_PARAM"},
      {"Nothing -x 1", "ZR_ERROR_COMMAND_NOT_FOUND"},
      {" ZR_Object", "ZR_ERROR_COMMAND_NOT_FOUND"},
      {"ZR_Object", "ZR_ERROR_COMMAND_NOT_FOUND"},  // a class without constructor
  };
  for (const CommandCase& c : cases) {
    std::vector<char> line(c.line, c.line + std::strlen(c.line) + 1);
    Error expected = error(c.expected);
    ASSERT_NE(expected, nullptr) << c.expected;
    // The single variadic argument is the object for %o, here null. It is cast to void* so that a
    // pointer-sized argument is passed.
    Error got = spcpp(line.data(), static_cast<void*>(nullptr));
    EXPECT_EQ(got, expected) << "'" << c.line << "' gave " << (got ? got : "(null)");
    EXPECT_STREQ(line.data(), c.line) << "the line was not restored";
  }
}

// Uses the first class that has a constructor. The new object keeps the line's own pointer, so the
// vector must outlive the object. It does here, lasting until after the delete.
TEST_F(Dll, ConstructsAndDeletesAnObject) {
  // Any class of the module's table that has a constructor.
  const ClassEntry* table = classTable();
  const ClassEntry* cls = nullptr;
  for (int i = 0; i < kMaxClasses && table[i].name && !cls; ++i)
    if (table[i].descriptor[0].fn) cls = &table[i];
  ASSERT_NE(cls, nullptr) << "no class of the module can be constructed";

  std::vector<char> line(cls->name, cls->name + std::strlen(cls->name) + 1);
  Object* object = nullptr;
  // The first variadic argument receives the new object's address.
  ASSERT_EQ(symbol<Spcpp>("spcpp")(line.data(), &object), error("ZR_OK")) << cls->name;
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->descriptor, cls->descriptor) << "descriptor not stored in the new object";
  EXPECT_EQ(object->command, line.data()) << "command line not stored in the new object";
  EXPECT_TRUE(inModule(object->vtable));

  // Deletes the object through the %o placeholder.
  char remove[] = "%o -delete";
  EXPECT_EQ(symbol<Spcpp>("spcpp")(remove, object), error("ZR_OK"));
}

// A pipe built by commands in the module, run by its exported process():
// a one-sample delay line turns an impulse into the impulse one sample
// later, scaled by the tap's amplitude and the group's gain.
typedef int(ZR_MEMBER* PipeProcess)(void* self);

// The pipe is built with block length 8, passed for %i. The -b result and the -e result are both
// written to began, which must read 1 once the pipe is ended.
TEST_F(Dll, DrivesAPipeThroughTheModule) {
  Spcpp spcpp = symbol<Spcpp>("spcpp");
  PipeProcess process = symbol<PipeProcess>("_ZN12ZR_Soundpipe7processEv");
  ASSERT_NE(process, nullptr);
  void* pipe = nullptr;
  int32_t began = 0;
  char makePipe[] = "ZR_Soundpipe -bl %i -b";
  ASSERT_EQ(spcpp(makePipe, &pipe, 8, &began), error("ZR_OK"));
  // Local mirror of a buffer's leading fields; only count and data are read.
  struct Buffer {  // the leading fields of a sample buffer
    void* vtable;
    const void* descriptor;
    char* command;
    int32_t length, count;
    char* tag;
    int32_t* data;
  };
  Buffer* in = nullptr;
  Buffer* out = nullptr;
  char makeBuffer[] = "ZR_Buffer";
  char makeBuffer2[] = "ZR_Buffer";
  ASSERT_EQ(spcpp(makeBuffer, &in), error("ZR_OK"));
  ASSERT_EQ(spcpp(makeBuffer2, &out), error("ZR_OK"));
  // Requires new buffers to take the pipe's block length of 8.
  ASSERT_EQ(in->count, 8);
  void* delay = nullptr;
  void* group = nullptr;
  void* tap = nullptr;
  // The arguments follow the placeholders. For makeDelay they are the new delay, the input buffer
  // for %o and the group written by -g. For setGroup they are the delay addressed by %o, the
  // output buffer for -go and the tap written by -d.
  char makeDelay[] = "ZR_Effect_Deline -i %o -g";
  char setGroup[] = "ZR_Effect_Deline %o -go %o -ga 1. -d";
  char setTap[] = "ZR_Effect_Deline %o -dt 0 -da 1.";
  char end[] = "ZR_Soundpipe %o -e";
  ASSERT_EQ(spcpp(makeDelay, &delay, in, &group), error("ZR_OK"));
  ASSERT_EQ(spcpp(setGroup, delay, out, &tap), error("ZR_OK"));
  ASSERT_EQ(spcpp(setTap, delay), error("ZR_OK"));
  ASSERT_EQ(spcpp(end, pipe, &began), error("ZR_OK"));
  EXPECT_EQ(began, 1);

  // Impulse at sample 2; the output must hold it at sample 3 and zeros everywhere else.
  in->data[2] = 1 << 30;
  EXPECT_EQ(process(pipe), 0);
  // (2^30 * (2^31 - 1)) >> 31, then * (2^23 - 1) >> 23, rounding down.
  int64_t tapSum = (int64_t(1) << 30) * 2147483647LL >> 31;
  int32_t want = static_cast<int32_t>((tapSum * 8388607LL) >> 23);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(out->data[j], j == 3 ? want : 0) << j;

  char remove[] = "%o -delete";
  // Deletes the delay first, then the buffers, then the pipe. Each call gets a fresh copy of the
  // line, so none sees a line left by an earlier call.
  for (void* object : {delay, static_cast<void*>(out), static_cast<void*>(in), pipe}) {
    std::vector<char> line(remove, remove + sizeof remove);
    EXPECT_EQ(spcpp(line.data(), object), error("ZR_OK"));
  }
}

// Text mode writes the new object's address as a string instead of storing it through an argument.
TEST_F(Dll, TextModeWritesTheNewObjectsAddress) {
  const ClassEntry* table = classTable();
  const ClassEntry* cls = nullptr;
  for (int i = 0; i < kMaxClasses && table[i].name && !cls; ++i)
    if (table[i].descriptor[0].fn) cls = &table[i];
  ASSERT_NE(cls, nullptr);

  std::vector<char> line(cls->name, cls->name + std::strlen(cls->name) + 1);
  // Room for "0x", every hexadecimal digit of a pointer and the NUL, and a
  // little more: 16 bytes in the 32-bit plug-in, 24 in the 64-bit one.
  const int room = 2 + 2 * static_cast<int>(sizeof(void*)) + 6;
  // Filled with 'x', so that any byte written past room can be detected.
  char text[48];
  std::memset(text, 'x', sizeof text);
  // On return, size is the count of characters before the NUL. For example, on the 32-bit target
  // it is at most 10: "0x" and 8 digits.
  int size = room;
  ASSERT_EQ(execText(line.data(), text, &size), error("ZR_OK"));
  ASSERT_GT(size, 2);
  ASSERT_LE(size, 2 + 2 * static_cast<int>(sizeof(void*)));
  EXPECT_EQ(text[size], '\0');
  for (size_t i = room; i < sizeof text; ++i) EXPECT_EQ(text[i], 'x') << "written past the buffer at " << i;
  ASSERT_EQ(std::strncmp(text, "0x", 2), 0) << text;
  for (int i = 2; i < size; ++i)
    EXPECT_TRUE(std::strchr("0123456789ABCDEF", text[i])) << "not upper-case hexadecimal: " << text;
  // The whole pointer, all 64 bits of it in the 64-bit plug-in.
  void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoull(text + 2, nullptr, 16)));

  char remove[] = "%o -delete";
  EXPECT_EQ(symbol<Spcpp>("spcpp")(remove, object), error("ZR_OK"));

  // Too small for "0x" and the digits: refused, nothing beyond the buffer.
  std::memset(text, 'x', sizeof text);
  // Three bytes hold only "0x" and a NUL with no digits, so the request must be refused. Bytes
  // from index 3 on must still be 'x'.
  size = 3;
  EXPECT_EQ(execText(line.data(), text, &size), error("ZR_ERROR_COMMAND_NOT_SPACE"));
  for (size_t i = 3; i < sizeof text; ++i) EXPECT_EQ(text[i], 'x') << "written past the buffer at " << i;
}

// The buffer is 4 bytes longer than the item and filled with 0xAB to catch writes past it. The
// result is copied out with memcpy because a plain byte array need not be aligned for pointers.
TEST_F(Dll, ChainItemConstructorSetsOnlyData) {
  ItemCtor ctor = symbol<ItemCtor>(kChainItemCtor);
  ASSERT_NE(ctor, nullptr);
  unsigned char memory[sizeof(ChainItem) + 4];
  std::memset(memory, 0xAB, sizeof memory);
  int marker = 0;
  ctor(memory, &marker);
  ChainItem item;
  std::memcpy(&item, memory, sizeof item);
  EXPECT_EQ(item.prev, nullptr);
  EXPECT_EQ(item.next, nullptr);
  EXPECT_EQ(item.data, &marker);
  EXPECT_EQ(item.list, nullptr);
  for (size_t i = sizeof(ChainItem); i < sizeof memory; ++i) EXPECT_EQ(memory[i], 0xAB) << "constructor wrote past the item";
}

// The second slot is a sentinel. The constructor must write only the first word, the virtual
// table, and leave the sentinel untouched.
TEST_F(Dll, ApplicationBaseConstructorSetsTheDefaults) {
  AppCtor ctor = symbol<AppCtor>(kApptplCtor);
  ASSERT_NE(ctor, nullptr);
  void* app[2] = {nullptr, reinterpret_cast<void*>(0x5A5A5A5A)};
  ctor(app);
  ASSERT_NE(app[0], nullptr);
  EXPECT_TRUE(inModule(app[0])) << "virtual table outside the module";
  EXPECT_EQ(app[1], reinterpret_cast<void*>(0x5A5A5A5A)) << "the base has no fields besides its virtual table";

  // Slots: build, attachWindow, detachWindow, teardown, hasChunk, getState, setState.
  void* const* vtable = static_cast<void* const*>(app[0]);
  // Slot 4 must report no chunk, and slot 5 must return a value equal to the empty value.
  HasChunk hasChunk = reinterpret_cast<HasChunk>(vtable[4]);
  GetState getState = reinterpret_cast<GetState>(vtable[5]);
  EXPECT_EQ(hasChunk(app), 0);
  Value state = getState(app);
  EXPECT_EQ(state.data, 0);
  EXPECT_EQ(state.type, 1);
  EXPECT_EQ(state.length, -1);
}

// A second initialisation must leave the empty value intact and the processor working; deleting a
// null object still answers OK.
TEST_F(Dll, InitallCanBeCalledAgain) {
  Initall initall = symbol<Initall>(kInitall);
  ASSERT_NE(initall, nullptr);
  initall();
  const Value* empty = symbol<const Value*>("ZR_EMPTY");
  EXPECT_EQ(empty->type, 1);
  char line[] = "%o -delete";
  EXPECT_EQ(symbol<Spcpp>("spcpp")(line, static_cast<void*>(nullptr)), error("ZR_OK"));
}

// The record the plug-in's entry hands a host, as a host of this width lays
// it out: pointers and the two reserved words are 4 bytes in the 32-bit
// plug-in and 8 in the 64-bit one, where each is aligned to 8 bytes.
struct HostRecord;
// The host's callback and the module's entry points share one calling shape: record, opcode,
// index, pointer-sized value, pointer and float.
typedef intptr_t (*HostCallback)(HostRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);
typedef intptr_t (*DispatcherFn)(HostRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);
typedef void (*ProcessFn)(HostRecord* effect, float** inputs, float** outputs, int32_t frames);
typedef void (*SetParameterFn)(HostRecord* effect, int32_t index, float value);
typedef float (*GetParameterFn)(HostRecord* effect, int32_t index);
typedef HostRecord* (*EntryFn)(HostCallback host);

// Mirror of the record in the host's layout. The static_asserts below pin each offset, so that a
// padding change on either target breaks the build rather than the test.
struct HostRecord {
  int32_t magic;
  DispatcherFn dispatcher;
  ProcessFn process;
  SetParameterFn setParameter;
  GetParameterFn getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  intptr_t reserved1;
  intptr_t reserved2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  ProcessFn processReplacing;
  void* processDoubleReplacing;
  char future[56];
};
#if defined(__i386__)
static_assert(offsetof(HostRecord, dispatcher) == 4 && offsetof(HostRecord, getParameter) == 16, "entry points");
static_assert(offsetof(HostRecord, numPrograms) == 20 && offsetof(HostRecord, flags) == 36, "counts and flags");
static_assert(offsetof(HostRecord, reserved1) == 40 && offsetof(HostRecord, initialDelay) == 48, "reserved words");
static_assert(offsetof(HostRecord, ioRatio) == 60 && offsetof(HostRecord, object) == 64, "ratio and object");
static_assert(offsetof(HostRecord, uniqueID) == 72 && offsetof(HostRecord, processReplacing) == 80, "id");
static_assert(offsetof(HostRecord, future) == 88 && sizeof(HostRecord) == 144, "144 bytes in the 32-bit plug-in");
#else
static_assert(offsetof(HostRecord, dispatcher) == 8 && offsetof(HostRecord, getParameter) == 32, "entry points");
static_assert(offsetof(HostRecord, numPrograms) == 40 && offsetof(HostRecord, flags) == 56, "counts and flags");
static_assert(offsetof(HostRecord, reserved1) == 64 && offsetof(HostRecord, initialDelay) == 80, "reserved words");
static_assert(offsetof(HostRecord, ioRatio) == 92 && offsetof(HostRecord, object) == 96, "ratio and object");
static_assert(offsetof(HostRecord, uniqueID) == 112 && offsetof(HostRecord, processReplacing) == 120, "id");
static_assert(offsetof(HostRecord, future) == 136 && sizeof(HostRecord) == 192, "192 bytes in the 64-bit plug-in");
#endif

// A host that answers its version (2.4) and nothing else.
intptr_t answerVersion(HostRecord*, int32_t opcode, int32_t, intptr_t, void*, float) { return opcode == 1 ? 2400 : 0; }

// main, MAIN and _VSTPluginMain must all be the same function as VSTPluginMain. _MAIN is only
// required to exist.
TEST_F(Dll, EntryHandsTheHostItsRecordInTheHostsLayout) {
  EntryFn entry = symbol<EntryFn>("VSTPluginMain");
  ASSERT_NE(entry, nullptr);
  for (const char* alias : {"main", "MAIN", "_VSTPluginMain"})
    EXPECT_EQ(symbol<EntryFn>(alias), entry) << alias << " is not the same entry";
  ASSERT_NE(symbol<EntryFn>("_MAIN"), nullptr);

  // The host passed here answers only the version query.
  HostRecord* effect = entry(answerVersion);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->magic, 0x56737450) << "'VstP'";
  EXPECT_EQ(effect->numPrograms, 1);
  EXPECT_EQ(effect->numParams, 2);
  EXPECT_EQ(effect->numInputs, 1);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->flags & (1 << 4), 1 << 4) << "replacing processing";
  // Zero-filled before the fields were set: the reserved words and the tail.
  EXPECT_EQ(effect->reserved1, 0);
  EXPECT_EQ(effect->reserved2, 0);
  for (char c : effect->future) EXPECT_EQ(c, 0);
  EXPECT_EQ(effect->uniqueID, 942750006);
  EXPECT_EQ(effect->ioRatio, 1.0f);
  // Each of the five entry points must be non-null and lie inside the module.
  for (const void* fn : {reinterpret_cast<const void*>(effect->dispatcher), reinterpret_cast<const void*>(effect->process),
                         reinterpret_cast<const void*>(effect->setParameter),
                         reinterpret_cast<const void*>(effect->getParameter),
                         reinterpret_cast<const void*>(effect->processReplacing)})
    EXPECT_TRUE(fn && inModule(fn)) << "an entry point outside the module";
  EXPECT_NE(effect->object, nullptr);

  // Through the record: the name, a parameter there and back, and close.
  char name[65] = {};
  // The name buffer is zero-filled, and one byte larger than the 64 it may receive, so the result
  // is always terminated.
  effect->dispatcher(effect, 0, 0, 0, nullptr, 0.0f);  // open
  effect->dispatcher(effect, 45, 0, 0, name, 0.0f);    // the effect's name
  EXPECT_STREQ(name, "Zuver Aduz");
  // Exact float comparisons: each value must come back unchanged through parameter 1.
  effect->setParameter(effect, 1, 0.25f);
  EXPECT_EQ(effect->getParameter(effect, 1), 0.25f);
  effect->setParameter(effect, 1, 0.0f);
  EXPECT_EQ(effect->getParameter(effect, 1), 0.0f);
  EXPECT_EQ(effect->dispatcher(effect, 1, 0, 0, nullptr, 0.0f), 1) << "close";
}

}  // namespace

// InitGoogleTest removes gtest's own flags from argv first, so argv[1] is the DLL path wherever
// those flags were given.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH-TO-DLL [gtest flags]\n", argv[0]);
    return 2;
  }
  g_dllPath = argv[1];
  // A failed load does not stop the run; each test then fails in SetUp and names the path.
  g_dll = LoadLibraryA(g_dllPath.c_str());
  // For example, "/tmp/z.dll" is retried as "Z:\tmp\z.dll". On an empty path, index 0 reads the
  // terminating NUL, so no retry happens.
  if (!g_dll && g_dllPath[0] == '/') {
    // A Unix path under Wine: the root file system is drive Z:.
    std::string windows = "Z:" + g_dllPath;
    for (char& c : windows)
      if (c == '/') c = '\\';
    g_dll = LoadLibraryA(windows.c_str());
  }
  int result = RUN_ALL_TESTS();
  // Freed only after every test has finished using the module.
  if (g_dll) FreeLibrary(g_dll);
  return result;
}
