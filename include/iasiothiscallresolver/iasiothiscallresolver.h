// ASIO drivers as this module calls them: the driver object's interface,
// the records exchanged with it, and IASIOThiscallResolver, the adapter
// through which every driver call goes.
//
// A driver is an in-process COM object.  Its methods use the Microsoft
// member-call convention: on 32-bit x86 `this` in ECX, the arguments on
// the stack, removed by the callee (thiscall); on x86-64 the one Windows
// convention (`this` first, in RCX).  IUnknown's three methods are
// stdcall.  The host's callbacks are plain C functions.  Integers the
// driver exchanges are 32-bit (Windows `long`), sample rates are doubles.
#pragma once

#include <cstdint>

#if defined(__i386__)
#define ZR_ASIO_METHOD __attribute__((thiscall))
#define ZR_ASIO_COM __attribute__((stdcall))
#else
#define ZR_ASIO_METHOD
#define ZR_ASIO_COM
#endif

typedef int32_t ZR_AsioLong;
typedef int32_t ZR_AsioBool;
typedef int32_t ZR_AsioError;

enum : ZR_AsioError {
  ZR_ASE_OK = 0,
  ZR_ASE_SUCCESS = 0x3f4847a0,
  ZR_ASE_NOT_PRESENT = -1000,
  ZR_ASE_HW_MALFUNCTION = -999,
  ZR_ASE_INVALID_PARAMETER = -998,
  ZR_ASE_INVALID_MODE = -997,
  ZR_ASE_SP_NOT_ADVANCING = -996,
  ZR_ASE_NO_CLOCK = -995,
  ZR_ASE_NO_MEMORY = -994,
};

inline bool ZR_asioSucceeded(ZR_AsioError e) { return e == ZR_ASE_OK || e == ZR_ASE_SUCCESS; }

struct ZR_AsioChannelInfo {
  ZR_AsioLong channel;
  ZR_AsioBool isInput;
  ZR_AsioBool isActive;
  ZR_AsioLong channelGroup;
  ZR_AsioLong type;  // sample type
  char name[32];
};

struct ZR_AsioBufferInfo {
  ZR_AsioBool isInput;
  ZR_AsioLong channelNum;
  void* buffers[2];  // the double buffer, filled by the driver
};

// The time record of the time-info switch; this module reads none of it.
struct ZR_AsioTime;

struct ZR_AsioCallbacks {
  void (*bufferSwitch)(ZR_AsioLong index, ZR_AsioBool directProcess);
  void (*sampleRateDidChange)(double rate);
  ZR_AsioLong (*asioMessage)(ZR_AsioLong selector, ZR_AsioLong value, void* message, double* opt);
  ZR_AsioTime* (*bufferSwitchTimeInfo)(ZR_AsioTime* params, ZR_AsioLong index, ZR_AsioBool directProcess);
};

struct ZR_AsioClockSource;
struct ZR_AsioSamples;
struct ZR_AsioTimeStamp;

// The driver object's table, in slot order.  No destructor, no overloads:
// every slot is exactly one method.
struct IASIO {
  virtual long ZR_ASIO_COM QueryInterface(const void* iid, void** object) = 0;
  virtual unsigned long ZR_ASIO_COM AddRef() = 0;
  virtual unsigned long ZR_ASIO_COM Release() = 0;
  virtual ZR_AsioBool ZR_ASIO_METHOD init(void* systemHandle) = 0;
  virtual void ZR_ASIO_METHOD getDriverName(char* name) = 0;  // 32 bytes
  virtual ZR_AsioLong ZR_ASIO_METHOD getDriverVersion() = 0;
  virtual void ZR_ASIO_METHOD getErrorMessage(char* text) = 0;  // 124 bytes
  virtual ZR_AsioError ZR_ASIO_METHOD start() = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD stop() = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD getChannels(ZR_AsioLong* inputs, ZR_AsioLong* outputs) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD getLatencies(ZR_AsioLong* input, ZR_AsioLong* output) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD getBufferSize(ZR_AsioLong* minSize, ZR_AsioLong* maxSize,
                                                    ZR_AsioLong* preferredSize, ZR_AsioLong* granularity) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD canSampleRate(double rate) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD getSampleRate(double* rate) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD setSampleRate(double rate) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD getClockSources(ZR_AsioClockSource* clocks, ZR_AsioLong* count) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD setClockSource(ZR_AsioLong reference) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD getSamplePosition(ZR_AsioSamples* position, ZR_AsioTimeStamp* stamp) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD getChannelInfo(ZR_AsioChannelInfo* info) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD createBuffers(ZR_AsioBufferInfo* infos, ZR_AsioLong count,
                                                    ZR_AsioLong bufferSize, ZR_AsioCallbacks* callbacks) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD disposeBuffers() = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD controlPanel() = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD future(ZR_AsioLong selector, void* options) = 0;
  virtual ZR_AsioError ZR_ASIO_METHOD outputReady() = 0;
};

#if defined(__i386__)
static_assert(sizeof(ZR_AsioChannelInfo) == 52, "channel info: five 32-bit fields and a 32-byte name");
static_assert(sizeof(ZR_AsioBufferInfo) == 16, "buffer info: two 32-bit fields and two pointers");
static_assert(sizeof(ZR_AsioCallbacks) == 16, "callbacks: four function pointers");
#elif defined(__x86_64__)
static_assert(sizeof(ZR_AsioChannelInfo) == 52, "channel info: five 32-bit fields and a 32-byte name");
static_assert(sizeof(ZR_AsioBufferInfo) == 24, "buffer info: two 32-bit fields and two 8-byte pointers");
static_assert(sizeof(ZR_AsioCallbacks) == 32, "callbacks: four function pointers");
#endif

// Forwards every driver method with the driver's convention; a call with no
// driver answers ZR_ASE_NOT_PRESENT (or nothing).  The driver's IUnknown is
// not reached through it: the driver list holds and releases the object.
class IASIOThiscallResolver {
 public:
  explicit IASIOThiscallResolver(IASIO* driver = nullptr) : driver_(driver) {}
  IASIO* driver() const { return driver_; }
  void reset(IASIO* driver) { driver_ = driver; }

  ZR_AsioBool init(void* system) { return driver_ ? driver_->init(system) : 0; }
  void getDriverName(char* name) {
    if (driver_) driver_->getDriverName(name);
  }
  ZR_AsioLong getDriverVersion() { return driver_ ? driver_->getDriverVersion() : 0; }
  void getErrorMessage(char* text) {
    if (driver_) driver_->getErrorMessage(text);
  }
  ZR_AsioError start() { return driver_ ? driver_->start() : ZR_ASE_NOT_PRESENT; }
  ZR_AsioError stop() { return driver_ ? driver_->stop() : ZR_ASE_NOT_PRESENT; }
  ZR_AsioError getChannels(ZR_AsioLong* in, ZR_AsioLong* out) {
    return driver_ ? driver_->getChannels(in, out) : ZR_ASE_NOT_PRESENT;
  }
  ZR_AsioError getBufferSize(ZR_AsioLong* mn, ZR_AsioLong* mx, ZR_AsioLong* preferred, ZR_AsioLong* granularity) {
    return driver_ ? driver_->getBufferSize(mn, mx, preferred, granularity) : ZR_ASE_NOT_PRESENT;
  }
  ZR_AsioError canSampleRate(double rate) { return driver_ ? driver_->canSampleRate(rate) : ZR_ASE_NOT_PRESENT; }
  ZR_AsioError setSampleRate(double rate) { return driver_ ? driver_->setSampleRate(rate) : ZR_ASE_NOT_PRESENT; }
  ZR_AsioError getChannelInfo(ZR_AsioChannelInfo* info) {
    return driver_ ? driver_->getChannelInfo(info) : ZR_ASE_NOT_PRESENT;
  }
  ZR_AsioError createBuffers(ZR_AsioBufferInfo* infos, ZR_AsioLong count, ZR_AsioLong size, ZR_AsioCallbacks* cb) {
    return driver_ ? driver_->createBuffers(infos, count, size, cb) : ZR_ASE_NOT_PRESENT;
  }
  ZR_AsioError disposeBuffers() { return driver_ ? driver_->disposeBuffers() : ZR_ASE_NOT_PRESENT; }
  ZR_AsioError outputReady() { return driver_ ? driver_->outputReady() : ZR_ASE_NOT_PRESENT; }

 private:
  IASIO* driver_;
};
