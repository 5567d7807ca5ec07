// The real-time system on ASIO drivers: one instance per installed driver.
// Only one driver is loaded at a time; the buffer switch serves the
// instance whose init ran last.
#pragma once

#include <windows.h>

#include "Rts/ZR_rts.h"
#include "iasiothiscallresolver/iasiothiscallresolver.h"

class ZR_EXPORT ZR_Rts_Asio : public ZR_Rts {
 public:
  // A channel and the driver's number for it.
  struct Chan : ZR_Rts::Chan {
    int32_t number;
    Chan(const char* name, uint32_t format, int32_t count, int32_t number)
        : ZR_Rts::Chan(name, format, count), number(number) {}
  };
  enum { BUFFER_INFOS = 136 };

  // Stores the processing function and, the first time, reads the driver
  // list and creates one instance per driver.  Host threads.
  static ZR_error classInit(void (*process)());
  static ZR_Chain classList;

  ZR_error init() override;
  ZR_error exit() override;
  ZR_error mode(Mode* m) override;
  ZR_error free() override;

  int32_t numInputs, numOutputs;  // usable channels
  int32_t minSize, maxSize, preferredSize, granularity;
  ZR_AsioBufferInfo bufferInfos[BUFFER_INFOS];
  ZR_AsioCallbacks callbacks;
  ZR_Chain_Item classLink, listLink;
  int32_t reportedOutputs;  // as reported by the driver, limited to 16
  int32_t driverIndex;      // in the driver list
  bool buffersCreated;
  bool started;

  // The driver's callbacks (the driver's thread).
  static void bufferSwitch(ZR_AsioLong index, ZR_AsioBool directProcess);
  static ZR_AsioTime* bufferSwitchTimeInfo(ZR_AsioTime* params, ZR_AsioLong index, ZR_AsioBool directProcess);
  static void sampleRateDidChange(double rate);
  static ZR_AsioLong asioMessage(ZR_AsioLong selector, ZR_AsioLong value, void* message, double* opt);

 private:
  ZR_Rts_Asio(const char* name, int32_t driverIndex);
  ZR_error fail(const char* call, int line, const char* proc);
  ZR_error listInputs();
  ZR_error listOutputs();
  void deleteChannels(ZR_Chain& list);
  static void serve(ZR_AsioLong index);
};
