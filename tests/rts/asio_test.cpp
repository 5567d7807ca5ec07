// The ASIO back-end with the tests' own driver (asio_test_driver.c), an
// in-process COM server registered here in Wine's registry: the driver
// list, loading by name, the driver calls through the adapter, the buffer
// switches from the driver's thread, and the faults a driver can cause.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Rts/Asio/ZR_rts_asio_win32.h"
#include "iasiothiscallresolver/iasiothiscallresolver.h"
#include "rts_test_support.h"

namespace {

// The driver's rows (see asio_test_driver.c) and how they are registered.
enum { PLAIN, BIG_ENDIAN, TIME_INFO, FAILING, NEGATIVE, MISSING_FILE = 9 };

struct Registration {
  int row;
  const char* key;
  const char* description;  // null: none, the key's name is used
  bool missingFile;
};

const char kLongA[] = "ZR Test Driver With A Forty Character Na";  // 40 characters
const char kLongB[] = "ZR Test Driver With A Forty Character Nb";
const char kCut[] = "ZR Test Driver With A Forty ...";

const Registration kRegistrations[] = {
    {PLAIN, "ZR Test Plain", "ZR Test Driver", false},
    {BIG_ENDIAN, "ZR Test Big Endian", nullptr, false},
    {TIME_INFO, "ZR Test Time Info", kLongA, false},
    {FAILING, "ZR Test Failing", kLongB, false},
    {NEGATIVE, "ZR Test Negative", "ZR Test Negative", false},
    {MISSING_FILE, "ZR Test Missing File", "ZR Test Missing File", true},
};

std::string clsidText(int row) {
  char text[64];
  std::snprintf(text, sizeof text, "{5A52A510-0000-4000-8000-0000000000%02X}", row);
  return text;
}

std::string besideProgram(const char* file) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  return dir.substr(0, dir.find_last_of("\\/") + 1) + file;
}

bool setString(HKEY root, const std::string& key, const char* value, const std::string& data) {
  HKEY k;
  if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS) return false;
  LONG r = RegSetValueExA(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1));
  RegCloseKey(k);
  return r == ERROR_SUCCESS;
}

}  // namespace

// Every row afresh: the driver list entry and the class.
bool registerTestDrivers() {
  std::string dll = besideProgram("zr_asio_test_driver.dll");
  if (GetFileAttributesA(dll.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  for (const Registration& r : kRegistrations) {
    std::string key = std::string("Software\\ASIO\\") + r.key;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    std::string clsid = clsidText(r.row);
    if (!setString(HKEY_LOCAL_MACHINE, key, "CLSID", clsid)) return false;
    if (r.description && !setString(HKEY_LOCAL_MACHINE, key, "Description", r.description)) return false;
    std::string server = "CLSID\\" + clsid + "\\InprocServer32";
    std::string file = r.missingFile ? besideProgram("zr_no_such_driver.dll") : dll;
    if (!setString(HKEY_CLASSES_ROOT, server, nullptr, file) ||
        !setString(HKEY_CLASSES_ROOT, server, "ThreadingModel", "Both"))
      return false;
  }
  return true;
}

namespace {

// What the test driver tells about itself.
struct DriverProbe {
  HMODULE dll = nullptr;
  LONG (*switches)(int) = nullptr;
  LONG (*liveObjects)(int) = nullptr;
  LONG (*liveBufferSets)() = nullptr;
  LONG (*faults)(const char**) = nullptr;
  void (*frames)(void**, void**, int) = nullptr;

  template <class F>
  void find(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  }
  bool load() {
    dll = LoadLibraryA(besideProgram("zr_asio_test_driver.dll").c_str());
    if (!dll) return false;
    find(switches, "zr_asio_test_switches");
    find(liveObjects, "zr_asio_test_live_objects");
    find(liveBufferSets, "zr_asio_test_live_buffer_sets");
    find(faults, "zr_asio_test_faults");
    find(frames, "zr_asio_test_frames");
    return switches && liveObjects && liveBufferSets && faults && frames;
  }
  std::string lastFault() {
    const char* last = "";
    faults(&last);
    return last;
  }
} g_driver;

// The processing function: counts the calls, and checks that each sees
// the switch after the one before (the driver writes the switch's number
// at the start of every input buffer).
ZR_Rts_Asio* g_running = nullptr;
std::atomic<int> g_calls{0};
std::atomic<int> g_outOfOrder{0};
int32_t g_lastSwitch = -1;

void process() {
  ++g_calls;
  ZR_Rts_Asio* rts = g_running;
  if (!rts || !rts->current) {
    ++g_outOfOrder;
    return;
  }
  if (rts->inputs.count) {
    int32_t n;
    std::memcpy(&n, nth(rts->inputs)->data, sizeof n);
    if (g_lastSwitch >= 0 && n != g_lastSwitch + 1) ++g_outOfOrder;
    g_lastSwitch = n;
  }
  // Every output gets the first input's samples, whatever its format.
  ZR_CHAIN_FOR(ZR_Rts::Chan, out, rts->outputs) {
    if (rts->inputs.count && ZR_Rts::copyBuffer(out, nth(rts->inputs)) != ZR_OK) ++g_outOfOrder;
  }
}

std::vector<std::string> g_boxes;
int catchBox(const char* text, const char*) {
  g_boxes.push_back(text);
  return 1;
}

ZR_Rts_Asio* instanceNamed(const char* name, int which = 0) {
  ZR_CHAIN_FOR(ZR_Rts_Asio, r, ZR_Rts_Asio::classList)
  if (std::strcmp(r->name, name) == 0 && which-- == 0) return r;
  return nullptr;
}

class Asio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registered = registerTestDrivers() && g_driver.load();
    if (registered) ZR_Rts_Asio::classInit(process);
  }
  void SetUp() override {
    ASSERT_TRUE(registered) << "the test driver could not be registered or loaded";
    previous = ZR_setErrorReporter(catchBox);
    g_boxes.clear();
    g_calls = 0;
    g_outOfOrder = 0;
    g_lastSwitch = -1;
    faultsBefore = g_driver.faults(nullptr);
  }
  void TearDown() override {
    ZR_CHAIN_FOR(ZR_Rts_Asio, r, ZR_Rts_Asio::classList) r->exit();
    g_running = nullptr;
    for (int row = 0; row <= NEGATIVE; ++row) EXPECT_EQ(g_driver.liveObjects(row), 0) << "driver " << row << " kept";
    EXPECT_EQ(g_driver.liveBufferSets(), 0);
    EXPECT_EQ(g_driver.faults(nullptr), faultsBefore) << g_driver.lastFault();
    ZR_setErrorReporter(previous);
  }
  // Starts `rts` in its first mode and waits for `switches` switches.
  void run(ZR_Rts_Asio* rts, int row, int switches) {
    g_running = rts;
    ASSERT_GT(rts->modes.count, 0);
    ASSERT_EQ(rts->mode(nth<ZR_Rts::Mode>(rts->modes, 0)), ZR_OK);
    LONG before = g_driver.switches(row);
    ASSERT_TRUE(waitFor([&] { return g_driver.switches(row) >= before + switches; }, 10000));
  }
  // Stops, and checks one processing call per switch.
  void stop(ZR_Rts_Asio* rts, int row, LONG switchesBefore) {
    ASSERT_EQ(rts->free(), ZR_OK);
    LONG switched = g_driver.switches(row) - switchesBefore;
    Sleep(30);
    EXPECT_EQ(g_driver.switches(row) - switchesBefore, switched) << "the driver still switches";
    // A switch that meets the stop finds the system no longer running and
    // is left unprocessed (the driver counts it all the same): every other
    // switch made exactly one processing call.
    EXPECT_LE(g_calls, switched) << "processing calls against buffer switches";
    EXPECT_GE(g_calls, switched - 1) << "processing calls against buffer switches";
    EXPECT_EQ(g_outOfOrder, 0);
    EXPECT_EQ(rts->current, nullptr);
    EXPECT_EQ(rts->outputs.count, 0);
  }
  static bool registered;
  ZR_error_reporter previous = nullptr;
  LONG faultsBefore = 0;
};
bool Asio::registered = false;

TEST_F(Asio, ListsTheRegisteredDriversWithAServerFile) {
  std::vector<std::string> names;
  ZR_CHAIN_FOR(ZR_Rts_Asio, r, ZR_Rts_Asio::classList) names.push_back(r->name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ZR Test Big Endian", "ZR Test Driver", kCut, kCut, "ZR Test Negative"}));
  // Each instance is in the exported list too, once; classInit again adds none.
  EXPECT_EQ(ZR_Rts_Asio::classInit(process), ZR_OK);
  EXPECT_EQ(ZR_Rts_Asio::classList.count, 5);
  int listed = 0;
  ZR_CHAIN_FOR(ZR_Rts, r, ZR_Rts_instances) {
    ZR_CHAIN_FOR(ZR_Rts_Asio, a, ZR_Rts_Asio::classList) listed += r == a;
  }
  EXPECT_EQ(listed, 5);
}

TEST_F(Asio, SixteenOfTwentyFourInputsAndTheUsableOutputs) {
  ZR_Rts_Asio* rts = instanceNamed("ZR Test Driver");
  ASSERT_NE(rts, nullptr);
  ASSERT_EQ(rts->init(), ZR_OK);
  EXPECT_TRUE(g_boxes.empty());
  ASSERT_EQ(rts->inputs.count, 16);
  EXPECT_EQ(rts->numInputs, 16);
  int k = 0;
  ZR_CHAIN_FOR(ZR_Rts_Asio::Chan, c, rts->inputs) {
    EXPECT_EQ(c->format, 0x2004u);
    EXPECT_EQ(c->count, 64);
    EXPECT_EQ(c->number, k);
    if (k == 0) {
      EXPECT_EQ(std::string(c->name), std::string(31, 'N')) << "a name without its NUL, cut";
    } else {
      EXPECT_EQ(std::string(c->name), "In " + std::to_string(k + 1));
    }
    ++k;
  }
  std::vector<std::string> modes;
  ZR_CHAIN_FOR(ZR_Rts::Mode, m, rts->modes) modes.push_back(m->description);
  EXPECT_EQ(modes, (std::vector<std::string>{" 48.0 kHz, 32 bit, 16 ch", " 44.1 kHz, 32 bit, 16 ch"}));
  // Outputs of types 19, 2, 20, 27: type 2 skipped; again after free, not fewer.
  for (int round = 0; round < 3; ++round) {
    LONG before = g_driver.switches(PLAIN);
    g_calls = 0;
    g_lastSwitch = -1;
    run(rts, PLAIN, 20);
    ASSERT_EQ(rts->outputs.count, 3) << "round " << round;
    EXPECT_EQ(rts->numOutputs, 3);
    std::vector<uint32_t> formats;
    std::vector<int32_t> numbers;
    ZR_CHAIN_FOR(ZR_Rts_Asio::Chan, c, rts->outputs) {
      formats.push_back(c->format);
      numbers.push_back(c->number);
    }
    EXPECT_EQ(formats, (std::vector<uint32_t>{0x1002004, 0x1004008, 0x81804}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 2, 3}));
    stop(rts, PLAIN, before);
    EXPECT_EQ(g_driver.liveBufferSets(), 0) << "buffers not disposed";
  }
}

TEST_F(Asio, ModeAgainWhileRunningRestartsCleanly) {
  ZR_Rts_Asio* rts = instanceNamed("ZR Test Driver");
  ASSERT_EQ(rts->init(), ZR_OK);
  run(rts, PLAIN, 5);
  LONG before = g_driver.switches(PLAIN);
  g_calls = 0;
  g_lastSwitch = -1;
  ASSERT_EQ(rts->mode(nth<ZR_Rts::Mode>(rts->modes, 1)), ZR_OK);
  EXPECT_EQ(rts->current, nth<ZR_Rts::Mode>(rts->modes, 1));
  EXPECT_EQ(rts->outputs.count, 3);
  EXPECT_EQ(g_driver.liveBufferSets(), 1);
  ASSERT_TRUE(waitFor([&] { return g_driver.switches(PLAIN) >= before + 5; }, 10000));
  stop(rts, PLAIN, before);
  // A mode of another instance is refused.
  ZR_Rts::Mode foreign(48000, 32, 64, 16);
  EXPECT_EQ(rts->mode(&foreign), ZR_ERROR_AUDIO);
  EXPECT_EQ(rts->current, nullptr);
}

TEST_F(Asio, BigEndianChannelsAreSkippedButModesListed) {
  ZR_Rts_Asio* rts = instanceNamed("ZR Test Big Endian");
  ASSERT_NE(rts, nullptr);
  ASSERT_EQ(rts->init(), ZR_OK);
  EXPECT_EQ(rts->inputs.count, 0);
  EXPECT_EQ(rts->numInputs, 0);
  ASSERT_EQ(rts->modes.count, 2);
  EXPECT_STREQ(nth<ZR_Rts::Mode>(rts->modes, 0)->description, " 48.0 kHz, 32 bit, quadro");
}

TEST_F(Asio, NegativeChannelCountsMeanNoChannels) {
  ZR_Rts_Asio* rts = instanceNamed("ZR Test Negative");
  ASSERT_EQ(rts->init(), ZR_OK);
  EXPECT_EQ(rts->inputs.count, 0);
  EXPECT_EQ(rts->numInputs, 0);
  EXPECT_STREQ(nth<ZR_Rts::Mode>(rts->modes, 0)->description, " 48.0 kHz, 32 bit");
}

// Two drivers whose names agree in their first 28 characters: each
// instance loads its own.  The one whose init fails shows the box, and
// nothing is left loaded behind it.
TEST_F(Asio, NamesCutAlikeStillLoadTheirOwnDrivers) {
  ZR_Rts_Asio* first = instanceNamed(kCut, 0);
  ZR_Rts_Asio* second = instanceNamed(kCut, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ZR_Rts_Asio* timeInfo = first->driverIndex < second->driverIndex ? first : second;  // listed in registry order
  ZR_Rts_Asio* failing = timeInfo == first ? second : first;
  // Which is which is told by what loads.
  if (timeInfo->init() != ZR_OK) std::swap(timeInfo, failing);
  g_boxes.clear();
  ASSERT_EQ(timeInfo->init(), ZR_OK);
  EXPECT_EQ(g_driver.liveObjects(TIME_INFO), 1);
  EXPECT_EQ(g_driver.liveObjects(FAILING), 0);
  EXPECT_TRUE(g_boxes.empty());

  EXPECT_EQ(failing->init(), ZR_ERROR_AUDIO);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("Error: ASIOInit\nFile: ZR/Rts/Asio\nLine: 185\nProc: ZR_Rts_Asio::init\n"),
            std::string::npos)
      << g_boxes[0];
  EXPECT_EQ(g_driver.liveObjects(TIME_INFO), 0) << "the other driver stays loaded";
  EXPECT_EQ(g_driver.liveObjects(FAILING), 0) << "a failed driver is kept";
  // Again: it fails again, on its own driver, not on the one loaded before.
  EXPECT_EQ(failing->init(), ZR_ERROR_AUDIO);
  EXPECT_EQ(failing->modes.count + failing->inputs.count, 0);
  EXPECT_EQ(failing->mode(nullptr), ZR_ERROR_AUDIO);
}

TEST_F(Asio, TimeInfoSwitchesReachProcessingOncePerSwitch) {
  ZR_Rts_Asio* rts = instanceNamed(kCut, 0);
  if (rts->init() != ZR_OK) rts = instanceNamed(kCut, 1);
  ASSERT_EQ(rts->init(), ZR_OK);
  ASSERT_EQ(rts->inputs.count, 2);
  EXPECT_EQ(nth(rts->inputs)->format, 0x1002u);
  LONG before = g_driver.switches(TIME_INFO);
  run(rts, TIME_INFO, 50);
  EXPECT_EQ(rts->outputs.count, 2);
  stop(rts, TIME_INFO, before);
  EXPECT_GE(g_calls, 50);
}

// init on another instance stops the running driver before releasing it;
// the first instance is left with empty lists.
TEST_F(Asio, InitOfAnotherInstanceStopsTheRunningDriverFirst) {
  ZR_Rts_Asio* plain = instanceNamed("ZR Test Driver");
  ZR_Rts_Asio* other = instanceNamed("ZR Test Big Endian");
  ASSERT_EQ(plain->init(), ZR_OK);
  run(plain, PLAIN, 5);
  ASSERT_EQ(other->init(), ZR_OK);
  EXPECT_EQ(g_driver.liveObjects(PLAIN), 0);
  EXPECT_EQ(plain->current, nullptr);
  EXPECT_EQ(plain->modes.count + plain->inputs.count + plain->outputs.count, 0);
  EXPECT_EQ(plain->mode(nullptr), ZR_ERROR_AUDIO);
  LONG after = g_driver.switches(PLAIN);
  Sleep(30);
  EXPECT_EQ(g_driver.switches(PLAIN), after);
}

TEST_F(Asio, ExitWhileRunningStopsAndReleases) {
  ZR_Rts_Asio* rts = instanceNamed("ZR Test Driver");
  ASSERT_EQ(rts->init(), ZR_OK);
  run(rts, PLAIN, 5);
  ASSERT_EQ(rts->exit(), ZR_OK);
  EXPECT_EQ(rts->current, nullptr);
  EXPECT_EQ(g_driver.liveObjects(PLAIN), 0);
  EXPECT_EQ(g_driver.liveBufferSets(), 0);
  // init twice lists once.
  ASSERT_EQ(rts->init(), ZR_OK);
  ASSERT_EQ(rts->init(), ZR_OK);
  EXPECT_EQ(rts->inputs.count, 16);
  EXPECT_EQ(rts->modes.count, 2);
  EXPECT_EQ(g_driver.liveObjects(PLAIN), 1);
}

// The driver is called with its own convention: a thousand calls leave the
// stack where they found it, and the values come back in their places.
TEST_F(Asio, DriverCallsKeepTheStackBalanced) {
  ZR_Rts_Asio* rts = instanceNamed("ZR Test Driver");
  ASSERT_EQ(rts->init(), ZR_OK);
  CLSID clsid;
  std::wstring text = L"{5A52A510-0000-4000-8000-000000000000}";
  ASSERT_EQ(CLSIDFromString(text.c_str(), &clsid), S_OK);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, clsid, &object), S_OK);
  IASIOThiscallResolver driver(static_cast<IASIO*>(object));
  ASSERT_EQ(driver.init(nullptr), 1);
  void *low, *high;
  g_driver.frames(&low, &high, 1);
  for (int i = 0; i < 1000; ++i) {
    ZR_AsioLong in = 0, out = 0;
    ASSERT_EQ(driver.getChannels(&in, &out), ZR_ASE_OK);
    ASSERT_EQ(in, 24);
    ASSERT_EQ(out, 4);
  }
  g_driver.frames(&low, &high, 1);
  EXPECT_EQ(low, high) << "the stack moved between calls";
  EXPECT_EQ(driver.canSampleRate(48000.0), ZR_ASE_OK);
  EXPECT_NE(driver.canSampleRate(96000.0), ZR_ASE_OK);
  ZR_AsioLong mn = 0, mx = 0, preferred = 0, granularity = -1;
  EXPECT_EQ(driver.getBufferSize(&mn, &mx, &preferred, &granularity), ZR_ASE_OK);
  EXPECT_EQ(preferred, 64);
  EXPECT_EQ(granularity, 0);
  char name[32];
  driver.getDriverName(name);
  EXPECT_STREQ(name, "ZR Test Driver");
  EXPECT_EQ(driver.getDriverVersion(), 14);
  driver.driver()->Release();
}

// A host may open a driver from any of its threads, not only the one that
// registered the back-ends (and met COM first).
struct InitJob {
  ZR_Rts_Asio* rts;
  ZR_error result;
};

DWORD WINAPI initOnThread(void* p) {
  InitJob* job = static_cast<InitJob*>(p);
  job->result = job->rts->init();
  return 0;
}

TEST_F(Asio, InitOnAThreadThatNeverMetCom) {
  ZR_Rts_Asio* rts = instanceNamed("ZR Test Driver");
  InitJob job = {rts, nullptr};
  HANDLE thread = CreateThread(nullptr, 0, initOnThread, &job, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(job.result, ZR_OK);
  EXPECT_TRUE(g_boxes.empty()) << (g_boxes.empty() ? "" : g_boxes[0]);
  EXPECT_EQ(rts->inputs.count, 16);
}

TEST(AsioMessages, Answers) {
  EXPECT_EQ(ZR_Rts_Asio::asioMessage(1, 7, nullptr, nullptr), 1);
  EXPECT_EQ(ZR_Rts_Asio::asioMessage(1, 4, nullptr, nullptr), 0);
  EXPECT_EQ(ZR_Rts_Asio::asioMessage(2, 0, nullptr, nullptr), 2);
  EXPECT_EQ(ZR_Rts_Asio::asioMessage(7, 0, nullptr, nullptr), 1);
  EXPECT_EQ(ZR_Rts_Asio::asioMessage(4, 0, nullptr, nullptr), 0);
  // Switches with no instance running, or a bad index, do nothing.
  ZR_Rts_Asio::bufferSwitch(0, 1);
  ZR_Rts_Asio::bufferSwitch(-7, 1);
  EXPECT_EQ(ZR_Rts_Asio::bufferSwitchTimeInfo(nullptr, 5, 1), nullptr);
}

}  // namespace
