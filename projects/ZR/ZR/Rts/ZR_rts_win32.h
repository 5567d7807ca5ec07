// The real-time system on the Windows wave devices: the first input device
// (stereo) and the first output device (two or four channels) together,
// eight buffers of 10 ms each way, the processing function called from the
// input device's completion callback once per recorded buffer.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include "Rts/ZR_rts.h"
#include "Rts/ZR_rts_wave.h"

class ZR_EXPORT ZR_Rts_Win32 : public ZR_Rts {
 public:
  // Stores the processing function and, the first time, creates the one
  // instance "Windows" and lists it.  Host threads.
  static ZR_error classInit(void (*process)());
  // The wave instances, in creation order (item data: the instance).
  static ZR_Chain classList;

  ZR_error init() override;
  ZR_error mode(Mode* m) override;
  // Stops: no processing call runs once the running flag is down, the
  // input queue drains, the devices are stopped and closed, and only then
  // are the outputs and buffers deleted.  Returns at once when nothing is
  // open.
  ZR_error free() override;

  // The header's user value: which instance and which buffer.
  struct Slot {
    ZR_Rts_Win32* owner;
    int32_t index;
  };

  unsigned char* outBuf[ZR_RTS_WAVE_BUFFERS];
  unsigned char* inBuf[ZR_RTS_WAVE_BUFFERS];
  WAVEHDR inHdr[ZR_RTS_WAVE_BUFFERS];
  WAVEHDR outHdr[ZR_RTS_WAVE_BUFFERS];
  WAVEFORMATEX wfx;
  HWAVEIN hIn;
  HWAVEOUT hOut;
  Slot slots[ZR_RTS_WAVE_BUFFERS];
  ZR_Chain_Item classLink, listLink;
  HANDLE drained;            // event: every queued input buffer came back
  CRITICAL_SECTION lock;     // the callback's use of the channels, against free
  unsigned char* block;      // all buffers, and the spare one
  unsigned char* spare;      // where a dropped block's output goes
  uint32_t inQueued;         // input buffers the device holds (under `lock`)
  bool started;              // the input device was started

 private:
  ZR_Rts_Win32();
  bool opens(bool input, int32_t rate, int32_t bits, int32_t channels);
  void setFormat(int32_t rate, int32_t bits, int32_t channels);
  ZR_error openAndStart(Mode* m);
  ZR_error layOutBuffers(Mode* m);
  ZR_error stopAndClose();
  void serve(int index);
  void queueOutput(int index);
  static void CALLBACK inputCallback(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                     DWORD_PTR param2);
  static void CALLBACK outputCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                      DWORD_PTR param2);
  static bool accepts(void* self, bool input, int32_t rate, int32_t bits, int32_t channels);
};
