/* An ASIO driver for the tests: an in-process COM server whose classes are
 * configurations from the table below (the class identifier's last byte is
 * the row).  It answers the driver calls, creates double buffers and runs
 * its buffer switches from a thread of its own, and counts what happened
 * so that the tests can ask it (the exported zr_asio_test_* functions).
 *
 * Written in C from its own table of the driver object's slots, apart from
 * the host's declarations, so that a mistake on one side cannot hide in a
 * shared header. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(__i386__)
/* On 32-bit x86 the driver slots use thiscall, so `self` arrives the way a C++ member call passes
   it. On other targets there is a single calling convention, so the macro is empty. */
#define METHOD __attribute__((thiscall))
#else
#define METHOD
#endif
/* IUnknown and the class factory use stdcall on every target, unlike the driver's own slots. */
#define COM __stdcall

enum { ASE_OK = 0, ASE_NOT_PRESENT = -1000, ASE_INVALID_PARAMETER = -998, ASE_INVALID_MODE = -997,
       ASE_NO_CLOCK = -995, ASE_NO_MEMORY = -994 };

typedef struct {
  int32_t channel, isInput, isActive, channelGroup, type;
  char name[32];
} ChannelInfo;

typedef struct {
  int32_t isInput, channelNum;
  void* buffers[2];
} BufferInfo;

typedef struct {
  void (*bufferSwitch)(int32_t index, int32_t directProcess);
  void (*sampleRateDidChange)(double rate);
  int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
  void* (*bufferSwitchTimeInfo)(void* params, int32_t index, int32_t directProcess);
} Callbacks;

/* ------------------------------------------------------------ configurations */

enum { SWITCH_PLAIN, SWITCH_TIME_INFO };

typedef struct {
  int32_t inputs, outputs;  /* as reported */
  int32_t inType;           /* every input */
  int32_t outTypes[4];      /* outputs cycle through these */
  int switchKind;
  int initFails;
  int32_t bufferSize;
  const char* driverName;   /* from getDriverName */
} Config;

static const Config configs[] = {
    /* 0: 24 inputs (16 used), four outputs of which type 2 is unusable */
    {24, 4, 18, {19, 2, 20, 27}, SWITCH_PLAIN, 0, 64, "ZR Test Driver"},
    /* 1: big-endian channels only */
    {4, 2, 2, {2, 2, 2, 2}, SWITCH_PLAIN, 0, 32, "ZR Big Endian"},
    /* 2: switches only through the time-info callback */
    {2, 2, 16, {16, 16, 16, 16}, SWITCH_TIME_INFO, 0, 48, "ZR Time Info"},
    /* 3: its init fails, with an error text that has no end */
    {2, 2, 16, {16, 16, 16, 16}, SWITCH_PLAIN, 1, 48, "ZR Failing"},
    /* 4: negative channel counts */
    {-5, -3, 18, {18, 18, 18, 18}, SWITCH_PLAIN, 0, 16, "ZR Negative"},
};
enum { CONFIGS = sizeof configs / sizeof configs[0] };

/* {5A52A510-0000-4000-8000-0000000000NN}, NN the row */
static int configOf(const GUID* id) {
  /* The first 15 bytes of every class identifier this driver serves: Data1, Data2, Data3 and the
     first seven bytes of Data4. Only the last byte of Data4 varies, and it picks the row. */
  static const GUID base = {0x5A52A510, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0}};
  /* The byte check comes after the 15-byte compare. For example, last byte 2 gives row 2, while 5
     or higher gives -1 because only five rows exist. */
  if (memcmp(id, &base, 15) != 0 || id->Data4[7] >= CONFIGS) return -1;
  return id->Data4[7];
}

/* ------------------------------------------------------------ what happened */

static volatile LONG switches[CONFIGS];
/* Each row's driver count goes up in CreateInstance and down when the last reference is released.
   A nonzero count after a test means an object was leaked. */
static volatile LONG liveObjects[CONFIGS];
static volatile LONG liveBufferSets;
static volatile LONG faults;   /* released while running, buffers created twice, ... */
/* Holds only the text of the most recent fault. `faults` counts all of them. */
static char lastFault[128];
/* `lowFrame` and `highFrame` are the lowest and highest frame addresses seen in getChannels. Zero
   means nothing has been recorded since the last reset. */
static void* lowFrame;
static void* highFrame;

static void fault(const char* what) {
  InterlockedIncrement(&faults);
  snprintf(lastFault, sizeof lastFault, "%s", what);
}

__declspec(dllexport) LONG zr_asio_test_switches(int config) { return switches[config]; }
__declspec(dllexport) LONG zr_asio_test_live_objects(int config) { return liveObjects[config]; }
__declspec(dllexport) LONG zr_asio_test_live_buffer_sets(void) { return liveBufferSets; }
__declspec(dllexport) LONG zr_asio_test_faults(const char** last) {
  if (last) *last = lastFault;
  return faults;
}
/* The frames getChannels was entered with since the last reset: equal when
 * every call left the stack as it found it. */
__declspec(dllexport) void zr_asio_test_frames(void** low, void** high, int reset) {
  *low = lowFrame;
  *high = highFrame;
  /* Clearing after the read starts a new window, so the next call to getChannels sets both bounds
     afresh. */
  if (reset) lowFrame = highFrame = 0;
}

/* ------------------------------------------------------------ the driver */

typedef struct Driver Driver;

/* The slot order here is the contract with the host. Three IUnknown slots come first, then the 21
   driver calls, and a slot out of place would make the host call the wrong function. */
typedef struct {
  long(COM* QueryInterface)(Driver* self, const GUID* iid, void** object);
  ULONG(COM* AddRef)(Driver* self);
  ULONG(COM* Release)(Driver* self);
  int32_t(METHOD* init)(Driver* self, void* system);
  void(METHOD* getDriverName)(Driver* self, char* name);
  int32_t(METHOD* getDriverVersion)(Driver* self);
  void(METHOD* getErrorMessage)(Driver* self, char* text);
  int32_t(METHOD* start)(Driver* self);
  int32_t(METHOD* stop)(Driver* self);
  int32_t(METHOD* getChannels)(Driver* self, int32_t* inputs, int32_t* outputs);
  int32_t(METHOD* getLatencies)(Driver* self, int32_t* input, int32_t* output);
  int32_t(METHOD* getBufferSize)(Driver* self, int32_t* mn, int32_t* mx, int32_t* preferred, int32_t* granularity);
  int32_t(METHOD* canSampleRate)(Driver* self, double rate);
  int32_t(METHOD* getSampleRate)(Driver* self, double* rate);
  int32_t(METHOD* setSampleRate)(Driver* self, double rate);
  int32_t(METHOD* getClockSources)(Driver* self, void* clocks, int32_t* count);
  int32_t(METHOD* setClockSource)(Driver* self, int32_t reference);
  int32_t(METHOD* getSamplePosition)(Driver* self, void* position, void* stamp);
  int32_t(METHOD* getChannelInfo)(Driver* self, ChannelInfo* info);
  int32_t(METHOD* createBuffers)(Driver* self, BufferInfo* infos, int32_t count, int32_t size, Callbacks* callbacks);
  int32_t(METHOD* disposeBuffers)(Driver* self);
  int32_t(METHOD* controlPanel)(Driver* self);
  int32_t(METHOD* future)(Driver* self, int32_t selector, void* options);
  int32_t(METHOD* outputReady)(Driver* self);
} DriverTable;

/* `table` must stay the first field, so that a `Driver*` is also a pointer to its table as a COM
   object is laid out. */
struct Driver {
  const DriverTable* table;
  LONG references;
  int config;
  GUID clsid;
  int initialised;
  double rate;
  /* This is the host's own array, not a copy. The switch thread writes through it, so the host
     must keep it alive until disposeBuffers. */
  BufferInfo* infos;  /* the host's records, filled at createBuffers */
  int32_t infoCount;
  int32_t bufferSize;
  unsigned char* memory;
  Callbacks callbacks;
  HANDLE thread;
  volatile LONG running;
};

static const Config* cfg(Driver* d) { return &configs[d->config]; }

/* Inputs all share one type. Outputs cycle through four types by channel, so in row 0 output
   channel 5 gets `outTypes[1]`, which is 2. */
static int32_t typeOf(Driver* d, int input, int32_t channel) {
  return input ? cfg(d)->inType : cfg(d)->outTypes[channel % 4];
}

/* Gives the bytes per sample for a type. Type 16 gives 2, 17 gives 3, 20 gives 8, and every other
   type gives 4. */
static int bytesOf(int32_t type) {
  switch (type) {
    case 16: return 2;
    case 17: return 3;
    case 20: return 8;
    default: return 4;
  }
}

static long COM driverQueryInterface(Driver* self, const GUID* iid, void** object) {
  static const GUID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  if (!object) return E_POINTER;
  /* Only the fixed identifier in `unknown` and this object's own class identifier are answered.
     Both return the same object with one more reference. */
  if (memcmp(iid, &unknown, sizeof unknown) == 0 || memcmp(iid, &self->clsid, sizeof self->clsid) == 0) {
    *object = self;
    InterlockedIncrement(&self->references);
    return S_OK;
  }
  *object = 0;
  return E_NOINTERFACE;
}

static ULONG COM driverAddRef(Driver* self) { return (ULONG)InterlockedIncrement(&self->references); }

static int32_t METHOD driverDisposeBuffers(Driver* self);

/* When the last reference goes, any buffers still held are freed here. A release during a run is
   only counted as a fault; the object is freed anyway. */
static ULONG COM driverRelease(Driver* self) {
  LONG left = InterlockedDecrement(&self->references);
  if (left == 0) {
    if (self->running) fault("released while running");
    if (self->memory) driverDisposeBuffers(self);
    InterlockedDecrement(&liveObjects[self->config]);
    HeapFree(GetProcessHeap(), 0, self);
  }
  return (ULONG)left;
}

static int32_t METHOD driverInit(Driver* self, void* system) {
  /* Returns 1 on success and 0 for the row configured to fail. That result also gates getChannels
     through `initialised`. */
  self->initialised = !cfg(self)->initFails;
  return self->initialised;
}

static void METHOD driverGetDriverName(Driver* self, char* name) {
  /* Every name in the table is shorter than 32, so strncpy pads the rest with NULs and the name
     ends terminated. */
  strncpy(name, cfg(self)->driverName, 32);
}

static int32_t METHOD driverGetDriverVersion(Driver* self) { return 14; }

static void METHOD driverGetErrorMessage(Driver* self, char* text) {
  /* All 124 bytes, no terminating NUL: the host must stop on its own. */
  memset(text, 'E', 124);
}

/* Runs until driverStop clears `running`. Switch `n` uses buffer half `n & 1`, so switches
   alternate 0, 1, 0, ... */
static DWORD WINAPI switchThread(void* parameter) {
  Driver* d = (Driver*)parameter;
  LONG n = 0;
  while (d->running) {
    int32_t index = n & 1;
    /* Every input buffer starts with the switch's number. */
    for (int32_t i = 0; i < d->infoCount; ++i)
      if (d->infos[i].isInput) memcpy(d->infos[i].buffers[index], &n, sizeof n);
    /* Row 2 only ever calls the time-info callback, with null parameters. Every other row calls
       the plain bufferSwitch. In both cases directProcess is 1. */
    if (cfg(d)->switchKind == SWITCH_TIME_INFO)
      d->callbacks.bufferSwitchTimeInfo(0, index, 1);
    else
      d->callbacks.bufferSwitch(index, 1);
    /* The count is raised after the callback returns, so a test that reads N has seen N completed
       switches. */
    InterlockedIncrement(&switches[d->config]);
    ++n;
    /* Sleeping 1 ms paces the switches, so a test can stop the driver after a few of them. */
    Sleep(1);
  }
  return 0;
}

static int32_t METHOD driverStart(Driver* self) {
  /* Starting needs buffers from createBuffers and no run already going. Otherwise it answers
     ASE_INVALID_MODE. */
  if (!self->memory || self->running) return ASE_INVALID_MODE;
  /* `running` is set before the thread exists, so the thread's first loop test already sees 1. */
  self->running = 1;
  self->thread = CreateThread(0, 0, switchThread, self, 0, 0);
  return self->thread ? ASE_OK : ASE_NO_MEMORY;
}

static int32_t METHOD driverStop(Driver* self) {
  if (self->running) {
    self->running = 0;
    /* Waiting for the thread to end means no callback or buffer write happens after stop returns.
       That lets the host dispose its buffers safely afterwards. */
    WaitForSingleObject(self->thread, INFINITE);
    CloseHandle(self->thread);
    self->thread = 0;
  }
  return ASE_OK;
}

static int32_t METHOD driverGetChannels(Driver* self, int32_t* inputs, int32_t* outputs) {
  /* The frame is recorded before the `initialised` check, so calls that fail also count. Equal low
     and high frames show that the calling convention left the stack unchanged. */
  void* frame = __builtin_frame_address(0);
  if (!lowFrame || frame < lowFrame) lowFrame = frame;
  if (!highFrame || frame > highFrame) highFrame = frame;
  if (!self->initialised) return ASE_NOT_PRESENT;
  *inputs = cfg(self)->inputs;
  *outputs = cfg(self)->outputs;
  return ASE_OK;
}

static int32_t METHOD driverGetLatencies(Driver* self, int32_t* input, int32_t* output) {
  *input = *output = cfg(self)->bufferSize;
  return ASE_OK;
}

static int32_t METHOD driverGetBufferSize(Driver* self, int32_t* mn, int32_t* mx, int32_t* preferred,
                                          int32_t* granularity) {
  *mn = *mx = *preferred = cfg(self)->bufferSize;
  *granularity = 0;
  return ASE_OK;
}

static int32_t METHOD driverCanSampleRate(Driver* self, double rate) {
  /* Only the exact rates 48000 and 44100 are accepted. Any other value gives ASE_NO_CLOCK. */
  return rate == 48000.0 || rate == 44100.0 ? ASE_OK : ASE_NO_CLOCK;
}

static int32_t METHOD driverGetSampleRate(Driver* self, double* rate) {
  *rate = self->rate;
  return ASE_OK;
}

static int32_t METHOD driverSetSampleRate(Driver* self, double rate) {
  if (driverCanSampleRate(self, rate) != ASE_OK) return ASE_NO_CLOCK;
  /* A rejected rate leaves the previous rate in place. New objects start at 48000. */
  self->rate = rate;
  return ASE_OK;
}

static int32_t METHOD driverGetClockSources(Driver* self, void* clocks, int32_t* count) {
  *count = 0;
  return ASE_OK;
}

static int32_t METHOD driverSetClockSource(Driver* self, int32_t reference) { return ASE_OK; }

static int32_t METHOD driverGetSamplePosition(Driver* self, void* position, void* stamp) { return ASE_NOT_PRESENT; }

static int32_t METHOD driverGetChannelInfo(Driver* self, ChannelInfo* info) {
  int32_t count = info->isInput ? cfg(self)->inputs : cfg(self)->outputs;
  /* The range comes from the reported counts. For row 4 those counts are negative, so every
     channel number is refused. */
  if (info->channel < 0 || info->channel >= count) return ASE_INVALID_PARAMETER;
  info->isActive = 0;
  info->channelGroup = 0;
  info->type = typeOf(self, info->isInput, info->channel);
  /* Input 0 gets a name with no terminator. Any other channel gets a name such as "In 3" for input
     channel 2 or "Out 1" for output channel 0. */
  if (info->isInput && info->channel == 0) {
    memset(info->name, 'N', 32);  /* a name that fills the field, no NUL */
  } else {
    snprintf(info->name, 32, "%s %d", info->isInput ? "In" : "Out", (int)info->channel + 1);
  }
  return ASE_OK;
}

static int32_t METHOD driverCreateBuffers(Driver* self, BufferInfo* infos, int32_t count, int32_t size,
                                          Callbacks* callbacks) {
  /* A second createBuffers call is counted as a fault before the parameters are even checked. */
  if (self->memory) {
    fault("buffers created twice");
    return ASE_INVALID_MODE;
  }
  if (count <= 0 || size <= 0) return ASE_INVALID_PARAMETER;
  size_t total = 0;
  /* Every channel needs two halves of `size` samples. For row 0 with size 64, one input (4 bytes)
     and output channel 2 (8 bytes), the total is 512 + 1024 = 1536 bytes. */
  for (int32_t i = 0; i < count; ++i) total += 2u * (size_t)size * (size_t)bytesOf(typeOf(self, infos[i].isInput, infos[i].channelNum));
  /* The memory is zeroed, so output halves and everything after an input's switch number start at
     zero. */
  self->memory = (unsigned char*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, total);
  if (!self->memory) return ASE_NO_MEMORY;
  unsigned char* p = self->memory;
  /* Continuing that example, the input's halves land at offsets 0 and 256 and the output's at 512
     and 1024, laid out in the host's record order. */
  for (int32_t i = 0; i < count; ++i) {
    size_t bytes = (size_t)size * (size_t)bytesOf(typeOf(self, infos[i].isInput, infos[i].channelNum));
    infos[i].buffers[0] = p;
    infos[i].buffers[1] = p + bytes;
    p += 2 * bytes;
  }
  self->infos = infos;
  self->infoCount = count;
  self->bufferSize = size;
  /* The callbacks are copied, so the host's struct may go away once this call returns. */
  self->callbacks = *callbacks;
  InterlockedIncrement(&liveBufferSets);
  return ASE_OK;
}

static int32_t METHOD driverDisposeBuffers(Driver* self) {
  /* Disposing while running is counted as a fault, but the memory is still freed. */
  if (self->running) fault("buffers disposed while running");
  if (!self->memory) return ASE_INVALID_MODE;
  HeapFree(GetProcessHeap(), 0, self->memory);
  self->memory = 0;
  self->infos = 0;
  self->infoCount = 0;
  InterlockedDecrement(&liveBufferSets);
  return ASE_OK;
}

static int32_t METHOD driverControlPanel(Driver* self) { return ASE_NOT_PRESENT; }
static int32_t METHOD driverFuture(Driver* self, int32_t selector, void* options) { return ASE_INVALID_PARAMETER; }
static int32_t METHOD driverOutputReady(Driver* self) { return ASE_NOT_PRESENT; }

/* The entries follow DriverTable's slot order one for one. */
static const DriverTable driverTable = {
    driverQueryInterface, driverAddRef,          driverRelease,         driverInit,
    driverGetDriverName,  driverGetDriverVersion, driverGetErrorMessage, driverStart,
    driverStop,           driverGetChannels,     driverGetLatencies,    driverGetBufferSize,
    driverCanSampleRate,  driverGetSampleRate,   driverSetSampleRate,   driverGetClockSources,
    driverSetClockSource, driverGetSamplePosition, driverGetChannelInfo, driverCreateBuffers,
    driverDisposeBuffers, driverControlPanel,    driverFuture,          driverOutputReady,
};

/* ------------------------------------------------------------ the class factory */

typedef struct Factory Factory;
typedef struct {
  long(COM* QueryInterface)(Factory* self, const GUID* iid, void** object);
  ULONG(COM* AddRef)(Factory* self);
  ULONG(COM* Release)(Factory* self);
  long(COM* CreateInstance)(Factory* self, void* outer, const GUID* iid, void** object);
  long(COM* LockServer)(Factory* self, BOOL lock);
} FactoryTable;

/* There is one static factory per row, with no reference count. AddRef and Release return
   constants, and the object lives as long as the module. */
struct Factory {
  const FactoryTable* table;
  int config;
  GUID clsid;
};

static long COM factoryQueryInterface(Factory* self, const GUID* iid, void** object) {
  *object = self;
  return S_OK;
}
static ULONG COM factoryAddRef(Factory* self) { return 2; }
static ULONG COM factoryRelease(Factory* self) { return 1; }

static long COM factoryCreateInstance(Factory* self, void* outer, const GUID* iid, void** object) {
  if (!object) return E_POINTER;
  *object = 0;
  if (outer) return CLASS_E_NOAGGREGATION;
  /* Only the class's own identifier is accepted as the interface. This matches what
     driverQueryInterface answers. */
  if (memcmp(iid, &self->clsid, sizeof self->clsid) != 0) return E_NOINTERFACE;
  Driver* d = (Driver*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Driver));
  if (!d) return E_OUTOFMEMORY;
  d->table = &driverTable;
  /* The new object starts with the one reference handed to the caller. */
  d->references = 1;
  d->config = self->config;
  d->clsid = self->clsid;
  d->rate = 48000.0;
  InterlockedIncrement(&liveObjects[d->config]);
  *object = d;
  return S_OK;
}

static long COM factoryLockServer(Factory* self, BOOL lock) { return S_OK; }

static const FactoryTable factoryTable = {factoryQueryInterface, factoryAddRef, factoryRelease,
                                          factoryCreateInstance, factoryLockServer};
static Factory factories[CONFIGS];

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(const GUID* clsid, const GUID* iid, void** object) {
  int config = configOf(clsid);
  if (!object) return E_POINTER;
  *object = 0;
  if (config < 0) return CLASS_E_CLASSNOTAVAILABLE;
  /* The factory slot is filled again on each call. Asking twice for the same row returns the same
     static object. */
  factories[config].table = &factoryTable;
  factories[config].config = config;
  factories[config].clsid = *clsid;
  *object = &factories[config];
  return S_OK;
}

/* S_FALSE keeps the module loaded, so the counters and factories survive between tests. */
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }
