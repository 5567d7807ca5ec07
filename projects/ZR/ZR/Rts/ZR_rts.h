// Real-time audio systems: a device's formats (modes), its channels laid
// bare once per buffer, and the conversion between channel sample formats.
// Back-ends: the Windows wave devices (ZR_Rts_Win32) and ASIO drivers
// (ZR_Rts_Asio).  Not command objects: a host program takes an instance
// from ZR_Rts_instances and calls its operations.
#pragma once

#include <cstdint>

#include "core/ZR_object.h"

class ZR_EXPORT ZR_Rts {
 public:
  // A format the device runs in.
  struct Mode {
    ZR_Chain_Item link;  // in `modes`
    int32_t rate;        // Hz
    int32_t frames;      // sample frames per processing call
    int32_t bits;
    int32_t channels;
    char description[64];  // " 48.0 kHz, 16 bit, stereo"

    Mode(int32_t rate, int32_t bits, int32_t frames, int32_t channels);
  };

  // One channel of the device; `data` is rewritten before every processing
  // call and points at its first sample in the current buffer.
  struct Chan {
    ZR_Chain_Item link;  // in `inputs` or `outputs`
    char name[64];
    unsigned char* data;
    int32_t count;    // samples per buffer
    uint32_t format;  // format word, see ZR_rtsFormat

    Chan(const char* name, uint32_t format, int32_t count);
  };

  explicit ZR_Rts(const char* name);

  // Slot order is part of the module's interface.  Each returns an error
  // code, ZR_OK on success.  Host threads only, one at a time.
  virtual ZR_error init();              // lists modes and inputs (again: the old lists go first)
  virtual ZR_error exit();              // stops if running, then empties every list
  virtual ZR_error mode(Mode* m);       // starts in one of this instance's own modes
  virtual ZR_error free();              // stops; outputs deleted
  virtual ZR_error setFlag();
  virtual ZR_error clearFlag();
  virtual ZR_error idle();

  // Copies src's samples into dst, converting the sample format.  ZR_OK
  // after copying; a null error code when nothing was copied: a channel or
  // its data is missing, a format word is not one of the formats below, or
  // the counts differ (which disables copying for the rest of the process).
  // Any thread, including the audio thread: no allocation, no lock.
  static ZR_error copyBuffer(Chan* dst, Chan* src);

  Mode* current;  // the running mode, null while stopped
  ZR_Chain modes;
  bool flag;
  char name[64];
  ZR_Chain inputs;
  ZR_Chain outputs;

 protected:
  // Whether `m` is one of this instance's modes.
  bool ownsMode(const Mode* m) const;
  // The running mode as the audio thread sees it.
  Mode* running() const { return ZR_relaxedLoad(current); }
  void setRunning(Mode* m) { ZR_relaxedStore(current, m); }
};

// Every instance created by the back-ends' classInit, in creation order;
// item data is the instance.
extern ZR_EXPORT ZR_Chain ZR_Rts_instances;

// Empties a list of Modes or Chans (from its head, items freed).
template <class T>
void ZR_Rts_deleteAll(ZR_Chain& list) {
  while (list.first() != &list.tail) {
    ZR_Chain_Item* item = list.first();
    list.remove(item);
    delete static_cast<T*>(item->data);
  }
}

// Format word of a channel, one byte per property:
//   byte 0  stride: bytes from one sample of the channel to the next
//   byte 1  significant bits of a sample
//   byte 2  filler bits; the container holds (bits + filler) / 8 bytes and
//           the sample sits in its low-order bits, sign-extended above
//   byte 3  1 for floating point (32 or 64 bits, no filler), else 0
constexpr uint32_t ZR_rtsFormat(uint32_t stride, uint32_t bits, uint32_t filler = 0, bool isFloat = false) {
  return stride | bits << 8 | filler << 16 | (isFloat ? 1u : 0u) << 24;
}

// The sample kinds a format word can describe, and how many bytes each
// occupies; kind None for a word that describes none.
enum ZR_RtsSampleKind { ZR_RTS_NONE, ZR_RTS_INT8, ZR_RTS_INT16, ZR_RTS_INT24, ZR_RTS_INT32, ZR_RTS_FLOAT32, ZR_RTS_FLOAT64 };
ZR_RtsSampleKind ZR_rtsSampleKind(uint32_t format);
