#include "Rts/ZR_rts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

ZR_Chain ZR_Rts_instances;

namespace {

// Set by the first copy between channels of different lengths; nothing
// clears it, so no copy is made again in this process.
unsigned char copyLatch = 0;

void copyName(char (&to)[64], const char* from) {
  std::snprintf(to, sizeof to, "%s", from ? from : "");
}

const char* channelWord(int32_t channels) {
  static const char* const words[] = {"mono", "stereo", "trio", "quadro"};
  return channels >= 1 && channels <= 4 ? words[channels - 1] : nullptr;
}

// " 44.1 kHz": the rate in kHz with one decimal, right-aligned in five
// characters.  Printed from integers so that the host's locale cannot turn
// the decimal point into a comma.
void appendRate(char* out, size_t room, int32_t rate) {
  int64_t tenths = (static_cast<int64_t>(rate) * 2 + (rate < 0 ? -100 : 100)) / 200;
  int64_t magnitude = tenths < 0 ? -tenths : tenths;
  char number[16];
  std::snprintf(number, sizeof number, "%s%lld.%lld", tenths < 0 ? "-" : "",
                static_cast<long long>(magnitude / 10), static_cast<long long>(magnitude % 10));
  std::snprintf(out, room, "%5s kHz", number);
}

// One sample on its way through copyBuffer: the 32-bit full-scale integer
// and the real value in -1 .. 1.
struct Sample {
  int32_t value;
  double x;
};

Sample fromInteger(uint32_t raw, int bits) {
  int32_t value = static_cast<int32_t>(raw << (32 - bits));
  double x = value / 2147483647.0;
  return {value, x < -1.0 ? -1.0 : x};
}

// Full scale 2^31, so that every 16- and 24-bit value comes back unchanged
// through a float channel (the float holds it exactly); 1.0 saturates.
Sample fromReal(double x) {
  if (!(x == x)) x = 0.0;  // NaN: silence rather than a full-scale click
  if (x > 1.0) x = 1.0;
  if (x < -1.0) x = -1.0;
  double scaled = x * 2147483648.0;
  int32_t value = scaled >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(scaled);
  return {value, x};
}

uint32_t readBytes(const unsigned char* p, int bytes) {
  uint32_t raw = 0;
  for (int i = 0; i < bytes; ++i) raw |= static_cast<uint32_t>(p[i]) << (8 * i);
  return raw;
}

void writeBytes(unsigned char* p, uint32_t raw, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(raw >> (8 * i));
}

typedef Sample (*Reader)(const unsigned char* p, int bits);
typedef void (*Writer)(unsigned char* p, int bits, Sample s);

Sample readInt8(const unsigned char* p, int bits) { return fromInteger(readBytes(p, 1), bits); }
Sample readInt16(const unsigned char* p, int bits) { return fromInteger(readBytes(p, 2), bits); }
Sample readInt24(const unsigned char* p, int bits) { return fromInteger(readBytes(p, 3), bits); }
Sample readInt32(const unsigned char* p, int bits) { return fromInteger(readBytes(p, 4), bits); }
Sample readFloat32(const unsigned char* p, int) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return fromReal(f);
}
Sample readFloat64(const unsigned char* p, int) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return fromReal(d);
}

// The integer forms keep the sample's top bits: an arithmetic shift right.
uint32_t narrowed(Sample s, int bits) { return static_cast<uint32_t>(s.value >> (32 - bits)); }
void writeInt8(unsigned char* p, int bits, Sample s) { writeBytes(p, narrowed(s, bits), 1); }
void writeInt16(unsigned char* p, int bits, Sample s) { writeBytes(p, narrowed(s, bits), 2); }
void writeInt24(unsigned char* p, int bits, Sample s) { writeBytes(p, narrowed(s, bits), 3); }
void writeInt32(unsigned char* p, int bits, Sample s) { writeBytes(p, narrowed(s, bits), 4); }
void writeFloat32(unsigned char* p, int, Sample s) {
  float f = static_cast<float>(s.x);
  std::memcpy(p, &f, sizeof f);
}
void writeFloat64(unsigned char* p, int, Sample s) { std::memcpy(p, &s.x, sizeof s.x); }

// Indexed by ZR_RtsSampleKind.
const Reader readers[] = {nullptr, readInt8, readInt16, readInt24, readInt32, readFloat32, readFloat64};
const Writer writers[] = {nullptr, writeInt8, writeInt16, writeInt24, writeInt32, writeFloat32, writeFloat64};
const int containerBytes[] = {0, 1, 2, 3, 4, 4, 8};

struct Layout {
  ZR_RtsSampleKind kind;
  int stride;
  int bits;
};

Layout layoutOf(uint32_t format) {
  return {ZR_rtsSampleKind(format), static_cast<int>(format & 0xFF), static_cast<int>(format >> 8 & 0xFF)};
}

}  // namespace

ZR_RtsSampleKind ZR_rtsSampleKind(uint32_t format) {
  uint32_t stride = format & 0xFF, bits = format >> 8 & 0xFF, filler = format >> 16 & 0xFF,
           isFloat = format >> 24;
  ZR_RtsSampleKind kind = ZR_RTS_NONE;
  if (isFloat == 1 && filler == 0) {
    kind = bits == 32 ? ZR_RTS_FLOAT32 : bits == 64 ? ZR_RTS_FLOAT64 : ZR_RTS_NONE;
  } else if (isFloat == 0 && bits >= 1 && bits <= 32) {
    switch (bits + filler) {
      case 8: kind = ZR_RTS_INT8; break;
      case 16: kind = ZR_RTS_INT16; break;
      case 24: kind = ZR_RTS_INT24; break;
      case 32: kind = ZR_RTS_INT32; break;
      default: break;
    }
  }
  // Samples of one channel never overlap.
  return kind != ZR_RTS_NONE && stride >= static_cast<uint32_t>(containerBytes[kind]) ? kind : ZR_RTS_NONE;
}

ZR_Rts::Mode::Mode(int32_t r, int32_t b, int32_t f, int32_t c)
    : link(this), rate(r), frames(f), bits(b), channels(c) {
  char parts[3][32] = {"", "", ""};
  if (rate) appendRate(parts[0], sizeof parts[0], rate);
  if (bits) std::snprintf(parts[1], sizeof parts[1], "%d bit", static_cast<int>(bits));
  if (channelWord(channels))
    std::snprintf(parts[2], sizeof parts[2], "%s", channelWord(channels));
  else if (channels)
    std::snprintf(parts[2], sizeof parts[2], "%d ch", static_cast<int>(channels));
  description[0] = '\0';
  for (const char* part : parts) {
    if (!part[0]) continue;
    size_t used = std::strlen(description);
    std::snprintf(description + used, sizeof description - used, "%s%s", used ? ", " : "", part);
  }
}

ZR_Rts::Chan::Chan(const char* n, uint32_t f, int32_t c) : link(this), data(nullptr), count(c), format(f) {
  copyName(name, n);
}

ZR_Rts::ZR_Rts(const char* n) : current(nullptr), flag(false) { copyName(name, n); }

ZR_error ZR_Rts::init() {
  // Listing again replaces the old lists instead of appending to them.
  if (current || modes.count || inputs.count || outputs.count) exit();
  return ZR_OK;
}

ZR_error ZR_Rts::exit() {
  if (current || outputs.count) free();
  ZR_Rts_deleteAll<Mode>(modes);
  ZR_Rts_deleteAll<Chan>(inputs);
  ZR_Rts_deleteAll<Chan>(outputs);
  return ZR_OK;
}

ZR_error ZR_Rts::mode(Mode* m) {
  if (!ownsMode(m)) return ZR_ERROR_AUDIO;
  // A second start, or one after a failed start, stops the first.
  if (current || outputs.count) free();
  setRunning(m);
  return ZR_OK;
}

ZR_error ZR_Rts::free() {
  setRunning(nullptr);
  ZR_Rts_deleteAll<Chan>(outputs);
  return ZR_OK;
}

ZR_error ZR_Rts::setFlag() {
  flag = true;
  return ZR_OK;
}

ZR_error ZR_Rts::clearFlag() {
  flag = false;
  return ZR_OK;
}

ZR_error ZR_Rts::idle() { return ZR_OK; }

bool ZR_Rts::ownsMode(const Mode* m) const { return m && m->link.list == &modes; }

ZR_error ZR_Rts::copyBuffer(Chan* dst, Chan* src) {
  if (ZR_relaxedLoad(copyLatch)) return nullptr;
  if (!dst || !src || !dst->data || !src->data) return nullptr;
  Layout from = layoutOf(src->format), to = layoutOf(dst->format);
  if (from.kind == ZR_RTS_NONE || to.kind == ZR_RTS_NONE) return nullptr;
  if (src->count != dst->count) {
    ZR_relaxedStore(copyLatch, static_cast<unsigned char>(1));
    return nullptr;
  }
  Reader read = readers[from.kind];
  Writer write = writers[to.kind];
  const unsigned char* in = src->data;
  unsigned char* out = dst->data;
  for (int32_t n = 0; n < src->count; ++n, in += from.stride, out += to.stride)
    write(out, to.bits, read(in, from.bits));
  return ZR_OK;
}
