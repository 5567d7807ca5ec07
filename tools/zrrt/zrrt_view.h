// The real-time audio layer as a program outside the module sees it: the
// records and the operations' table, written out here rather than taken
// from the framework's headers, so that the exported layouts are checked
// (against the framework's own objects by the real-time tests, and by
// these static assertions) rather than assumed.
#pragma once

#include <cstdint>

namespace zrrt {

// The module's member-call convention: `this` in ECX on 32-bit x86; on
// x86-64 the one Windows convention.
#if defined(__i386__)
#define ZRRT_MEMBER __attribute__((thiscall))
#else
#define ZRRT_MEMBER
#endif

typedef const char* Error;  // a pointer to the message text; null: no message

struct ChainItem {
  ChainItem* prev;
  ChainItem* next;
  void* data;
  void* list;
};

struct Chain {
  ChainItem head;
  ChainItem tail;
  int32_t count;
};

struct Mode {
  ChainItem link;
  int32_t rate, frames, bits, channels;
  char description[64];
};

struct Chan {
  ChainItem link;
  char name[64];
  unsigned char* data;
  int32_t count;
  uint32_t format;  // byte 0 stride, 1 bits, 2 filler bits, 3 float
};

// A real-time system; its operations in slot order.
class Rts {
 public:
  virtual Error ZRRT_MEMBER init() = 0;
  virtual Error ZRRT_MEMBER exit() = 0;
  virtual Error ZRRT_MEMBER mode(Mode* m) = 0;
  virtual Error ZRRT_MEMBER free() = 0;
  virtual Error ZRRT_MEMBER setFlag() = 0;
  virtual Error ZRRT_MEMBER clearFlag() = 0;
  virtual Error ZRRT_MEMBER idle() = 0;

  Mode* current;
  Chain modes;
  bool flag;
  char name[64];
  Chain inputs;
  Chain outputs;
};

typedef Error (*ClassInit)(void (*process)());
typedef Error (*CopyBuffer)(Chan* dst, Chan* src);

// The exported names.
const char kInstances[] = "ZR_Rts_instances";
const char kCopyBuffer[] = "_ZN6ZR_Rts10copyBufferEPNS_4ChanES1_";
const char kWaveClassInit[] = "_ZN12ZR_Rts_Win329classInitEPFvvE";
const char kAsioClassInit[] = "_ZN11ZR_Rts_Asio9classInitEPFvvE";

#if defined(__i386__)
static_assert(sizeof(ChainItem) == 16 && sizeof(Chain) == 36, "list item: four pointers; list: two items and a count");
static_assert(sizeof(Mode) == 96, "mode: item, four 32-bit numbers, 64-character description");
static_assert(sizeof(Chan) == 92, "channel: item, 64-character name, data pointer, count, format");
static_assert(sizeof(Rts) == 184, "system: table, current, modes, flag, name, inputs, outputs");
#elif defined(__x86_64__)
static_assert(sizeof(ChainItem) == 32 && sizeof(Chain) == 72, "list item: four pointers; list: two items and a count");
static_assert(sizeof(Mode) == 112, "mode: item, four 32-bit numbers, 64-character description");
static_assert(sizeof(Chan) == 112, "channel: item, 64-character name, data pointer, count, format");
static_assert(sizeof(Rts) == 304, "system: table, current, modes, flag, name, inputs, outputs");
#endif

// Walks a list's items, giving each item's data as T*.
template <class T, class F>
void forEach(Chain& chain, F f) {
  for (ChainItem* item = chain.head.next; item && item != &chain.tail; item = item->next) f(static_cast<T*>(item->data));
}

template <class T>
T* nth(Chain& chain, int i) {
  T* found = nullptr;
  forEach<T>(chain, [&](T* t) {
    if (i-- == 0) found = t;
  });
  return found;
}

}  // namespace zrrt
