/*
 * Runs the audio through one ASIO driver at a time. classInit reads the driver list once and makes
 * one instance per named driver. init loads that instance's driver, after closing any other
 * instance's, and lists its modes and inputs; mode sets the rate, lists the outputs, creates the
 * buffers and starts the driver; free and exit take these down again. The resolver, the driver
 * list and currentAsio are shared by every instance, and only the instance in currentAsio uses the
 * driver. The driver calls back on its own thread into serve, which points the channels at the
 * current half of their buffers and runs the process function under switchLock.
 */
#include "Rts/Asio/ZR_rts_asio_win32.h"

#include <cstdio>
#include <new>

#include "Rts/Asio/ZR_asio_drivers_win32.h"
#include "Rts/Asio/ZR_asio_rules.h"
#include "ZR_cfuncs.h"

ZR_Chain ZR_Rts_Asio::classList;

namespace {

// Set by every classInit call and read by serve at each buffer switch.
void (*processFunction)() = nullptr;
// The driver list lives as long as the module and is never destroyed: a
// static destructor would release driver objects during the module's
// detach, when their code may already be gone.
ZR_AsioDrivers* drivers = nullptr;
// The instance whose init ran last and whose driver is loaded.
ZR_Rts_Asio* currentAsio = nullptr;
// Every driver call goes through this object; init and exit point it at the loaded driver or at
// none.
IASIOThiscallResolver resolver;
// Taken by the buffer switch around its use of the channels, and by free
// to lower the running flag, so that no switch is inside the channels
// while they are deleted.
CRITICAL_SECTION switchLock;
// Separate from `drivers`: when the list could not be allocated, a later classInit finds the lock
// already made and does not initialise it twice.
bool switchLockReady = false;

// The driver information of ASIOInit.
struct DriverInfo {
  char name[ZR_ASIO_NAME_SIZE];
  ZR_AsioLong version;
  char errorMessage[124];
} driverInfo;

const char kFile[] = "ZR/Rts/Asio";

// ASIOInit: the loaded driver's init with no system reference, then its
// name and version; on failure its error message, and the driver is
// released.
bool asioInit() {
  std::snprintf(driverInfo.name, sizeof driverInfo.name, "No ASIO Driver");
  if (!resolver.driver()) {
    std::snprintf(driverInfo.errorMessage, sizeof driverInfo.errorMessage, "No ASIO Driver");
    return false;
  }
  if (!resolver.init(nullptr)) {
    // Each buffer is emptied before the driver writes into it and ended at its last byte
    // afterwards, so an empty or unterminated answer still reads as a string.
    driverInfo.errorMessage[0] = '\0';
    resolver.getErrorMessage(driverInfo.errorMessage);
    ZR_asioTerminate(driverInfo.errorMessage, sizeof driverInfo.errorMessage);
    drivers->unload();
    resolver.reset(nullptr);
    return false;
  }
  std::snprintf(driverInfo.errorMessage, sizeof driverInfo.errorMessage, "No ASIO Driver Error");
  driverInfo.name[0] = '\0';
  resolver.getDriverName(driverInfo.name);
  ZR_asioTerminate(driverInfo.name, sizeof driverInfo.name);
  driverInfo.version = resolver.getDriverVersion();
  return true;
}

}  // namespace

ZR_Rts_Asio::ZR_Rts_Asio(const char* n, int32_t index)
    : ZR_Rts(n),
      numInputs(0),
      numOutputs(0),
      minSize(0),
      maxSize(0),
      preferredSize(0),
      granularity(0),
      bufferInfos(),
      callbacks{bufferSwitch, sampleRateDidChange, asioMessage, bufferSwitchTimeInfo},
      classLink(this),
      listLink(this),
      reportedOutputs(0),
      driverIndex(index),
      buffersCreated(false),
      started(false) {}

ZR_error ZR_Rts_Asio::classInit(void (*process)()) {
  processFunction = process;
  // The list and the instances are made once; a later call only replaces the process function.
  if (drivers) return ZR_OK;  // the instances exist already
  if (!switchLockReady) {
    InitializeCriticalSection(&switchLock);
    switchLockReady = true;
  }
  CoInitialize(nullptr);
  drivers = new (std::nothrow) ZR_AsioDrivers();
  if (!drivers) return ZR_ERROR_MEMORY_CANNOT_ALLOCATE;
  for (int i = 0; i < drivers->count(); ++i) {
    // A driver with an empty name gets no instance, but `i` still counts it, so driverIndex keeps
    // matching the entry's position in the list.
    if (!drivers->entry(i).name[0]) continue;
    ZR_Rts_Asio* rts = new (std::nothrow) ZR_Rts_Asio(drivers->entry(i).name, i);
    // When allocation fails, the instances made so far stay in both chains.
    if (!rts) return ZR_ERROR_MEMORY_CANNOT_ALLOCATE;
    classList.insert(&rts->classLink);
    ZR_Rts_instances.insert(&rts->listLink);
  }
  return ZR_OK;
}

ZR_error ZR_Rts_Asio::fail(const char* call, int line, const char* proc) {
  ZR_error_func(const_cast<char*>(kFile), line, const_cast<char*>(proc), const_cast<char*>(__DATE__),
                const_cast<char*>(__TIME__), call);
  return ZR_ERROR_AUDIO;
}

ZR_error ZR_Rts_Asio::init() {
  ZR_Rts::init();
  // Another instance's driver goes first, stopped and released with its lists.
  if (currentAsio && currentAsio != this) currentAsio->exit();
  // Without a driver list the resolver gets no driver, and asioInit fails with "No ASIO Driver".
  resolver.reset(drivers ? drivers->load(driverIndex) : nullptr);
  currentAsio = resolver.driver() ? this : nullptr;
  static const char proc[] = "ZR_Rts_Asio::init";
  if (!asioInit()) return fail("ASIOInit", 185, proc);
  ZR_AsioLong inputsReported = 0, outputsReported = 0;
  if (!ZR_asioSucceeded(resolver.getChannels(&inputsReported, &outputsReported))) return fail("ASIOGetChannels", 190, proc);
  numInputs = ZR_asioUsableCount(inputsReported);
  // reportedOutputs keeps the clamped count for listOutputs, because numOutputs later becomes the
  // number of usable outputs and free sets it to 0.
  numOutputs = reportedOutputs = ZR_asioUsableCount(outputsReported);
  if (!ZR_asioSucceeded(resolver.getBufferSize(&minSize, &maxSize, &preferredSize, &granularity)))
    return fail("ASIOGetBufferSize", 197, proc);
  // A negative preferred size becomes 0, since it is the sample count of every channel and mode.
  if (preferredSize < 0) preferredSize = 0;
  static const int32_t rates[] = {48000, 96000, 192000, 44100};
  for (int32_t rate : rates)
    if (ZR_asioSucceeded(resolver.canSampleRate(rate)))
      modes.insert(&(new Mode(rate, 32, preferredSize, numInputs))->link);
  // Only the inputs are listed here; mode lists the outputs after setting the rate.
  return listInputs();
}

// The usable channels of one direction, in channel order.
static void listChannels(ZR_Chain& list, bool input, int32_t reported, int32_t count) {
  // Channels whose information cannot be read, or whose type has no format, are skipped, so a Chan
  // keeps its driver number: with channel 1 unreadable out of 0..2, the chain holds numbers 0 and
  // 2.
  for (int32_t number = 0; number < reported; ++number) {
    ZR_AsioChannelInfo info = {};
    info.channel = number;
    info.isInput = input;
    if (!ZR_asioSucceeded(resolver.getChannelInfo(&info))) continue;
    uint32_t format = ZR_asioFormat(info.type);
    if (!format) continue;
    ZR_asioTerminate(info.name, sizeof info.name);
    list.insert(&(new ZR_Rts_Asio::Chan(info.name, format, count, number))->link);
  }
}

ZR_error ZR_Rts_Asio::listInputs() {
  listChannels(inputs, true, numInputs, preferredSize);
  // From here on numInputs is the chain's length, which mode and serve rely on to match
  // bufferInfos.
  numInputs = inputs.count;
  return ZR_OK;
}

ZR_error ZR_Rts_Asio::listOutputs() {
  listChannels(outputs, false, reportedOutputs, preferredSize);
  numOutputs = outputs.count;
  return ZR_OK;
}

void ZR_Rts_Asio::deleteChannels(ZR_Chain& list) { ZR_Rts_deleteAll<Chan>(list); }

ZR_error ZR_Rts_Asio::exit() {
  // free runs only when some part of a running mode exists.
  if (running() || outputs.count || buffersCreated || started) free();
  deleteChannels(inputs);
  deleteChannels(outputs);
  ZR_Rts::exit();
  // Only the instance that holds the driver releases it; exiting any other instance just empties
  // its lists.
  if (currentAsio == this) {
    currentAsio = nullptr;
    drivers->unload();
    resolver.reset(nullptr);
  }
  return ZR_OK;
}

ZR_error ZR_Rts_Asio::mode(Mode* m) {
  // A mode of another instance, or an instance whose driver is not loaded, is refused.
  if (!ownsMode(m) || currentAsio != this) return ZR_ERROR_AUDIO;
  if (running() || outputs.count || buffersCreated || started) {
    ZR_error e = free();
    if (e != ZR_OK) return e;  // the driver did not stop
  }
  ZR_Rts::mode(m);
  static const char proc[] = "ZR_Rts_Asio::mode";
  if (!ZR_asioSucceeded(resolver.setSampleRate(m->rate))) return fail("ASIOSetSampleRate", 242, proc);
  listOutputs();
  int n = 0;
  // Inputs first, then outputs, each in chain order; serve walks the chains in the same order, so
  // slot n always belongs to the same channel.
  ZR_CHAIN_FOR(Chan, in, inputs) bufferInfos[n++] = {1, in->number, {nullptr, nullptr}};
  ZR_CHAIN_FOR(Chan, out, outputs) bufferInfos[n++] = {0, out->number, {nullptr, nullptr}};
  callbacks = {bufferSwitch, sampleRateDidChange, asioMessage, bufferSwitchTimeInfo};
  if (!ZR_asioSucceeded(resolver.createBuffers(bufferInfos, numInputs + numOutputs, preferredSize, &callbacks)))
    return fail("ASIOCreateBuffers", 291, proc);
  // Set before start is tried, so that free disposes of the buffers even when start fails.
  buffersCreated = true;
  if (!ZR_asioSucceeded(resolver.start())) return fail("ASIOStart", 296, proc);
  started = true;
  return ZR_OK;
}

ZR_error ZR_Rts_Asio::free() {
  // Once the lock is taken, no switch is inside the channels; every switch after it sees the
  // instance as not running and leaves them alone.
  EnterCriticalSection(&switchLock);
  setRunning(nullptr);
  LeaveCriticalSection(&switchLock);
  if (started) {
    // Cleared before stop is tried, so a failed stop is not tried again by the next free.
    started = false;
    if (!ZR_asioSucceeded(resolver.stop())) return fail("ASIOStop", 309, "ZR_Rts_Asio::free");
  }
  if (buffersCreated) {
    resolver.disposeBuffers();
    buffersCreated = false;
  }
  deleteChannels(outputs);
  numOutputs = 0;
  return ZR_Rts::free();
}

// On the driver's thread.  Both switches land here, once per switch.
void ZR_Rts_Asio::serve(ZR_AsioLong index) {
  // The driver's buffers have two halves; any other index is ignored.
  if (index != 0 && index != 1) return;
  EnterCriticalSection(&switchLock);
  ZR_Rts_Asio* self = currentAsio;
  // A switch that arrives after free or exit, or before mode created the buffers, does nothing.
  if (self && self->running() && self->buffersCreated) {
    int n = 0;
    ZR_CHAIN_FOR(Chan, in, self->inputs) in->data = static_cast<unsigned char*>(self->bufferInfos[n++].buffers[index]);
    ZR_CHAIN_FOR(Chan, out, self->outputs) out->data = static_cast<unsigned char*>(self->bufferInfos[n++].buffers[index]);
    if (processFunction) processFunction();
  }
  LeaveCriticalSection(&switchLock);
}

void ZR_Rts_Asio::bufferSwitch(ZR_AsioLong index, ZR_AsioBool) { serve(index); }

// The time information is ignored; both kinds of switch are served the same way.
ZR_AsioTime* ZR_Rts_Asio::bufferSwitchTimeInfo(ZR_AsioTime*, ZR_AsioLong index, ZR_AsioBool) {
  serve(index);
  return nullptr;
}

// The rate change is not acted on.
void ZR_Rts_Asio::sampleRateDidChange(double) {}

ZR_AsioLong ZR_Rts_Asio::asioMessage(ZR_AsioLong selector, ZR_AsioLong value, void*, double*) {
  return ZR_asioMessageAnswer(selector, value);
}
