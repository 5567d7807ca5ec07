// The real-time system base: mode descriptions, the operations' bookkeeping
// when called again or out of order, and copyBuffer between every pair of
// sample formats, against a plain model written here and exact values.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Rts/ZR_rts.h"

namespace {

// ------------------------------------------------------------ descriptions

TEST(RtsMode, DescriptionsJoinTheirPresentParts) {
  // Each row pairs the four constructor arguments with the exact description expected; the frame
  // count never shows in the text, and a part whose value is 0 is left out together with its
  // separating comma.
  struct Case {
    int32_t rate, bits, frames, channels;
    const char* text;
  };
  // The rate is printed in kHz with one decimal and right-aligned to five characters, so 8000
  // gives "  8.0" and 22050 gives " 22.1". One to four channels read mono, stereo, trio and
  // quadro, and other counts read "N ch". The last row checks that very large values still fit the
  // description.
  const Case cases[] = {
      {48000, 16, 480, 2, " 48.0 kHz, 16 bit, stereo"},
      {192000, 32, 1920, 8, "192.0 kHz, 32 bit, 8 ch"},
      {96000, 24, 960, 4, " 96.0 kHz, 24 bit, quadro"},
      {44100, 16, 441, 1, " 44.1 kHz, 16 bit, mono"},
      {44100, 0, 441, 3, " 44.1 kHz, trio"},
      {0, 24, 0, 0, "24 bit"},
      {0, 0, 64, 16, "16 ch"},
      {0, 0, 0, 0, ""},
      {22050, 16, 220, 5, " 22.1 kHz, 16 bit, 5 ch"},
      {8000, 8, 80, 2, "  8.0 kHz, 8 bit, stereo"},
      {2000000000, 2000000000, 1, 2000000000, "2000000.0 kHz, 2000000000 bit, 2000000000 ch"},
  };
  // Besides the text, every field must come back unchanged, and the mode's chain link must point
  // back at the mode itself so that a walk over a chain of links can recover it.
  for (const Case& c : cases) {
    ZR_Rts::Mode m(c.rate, c.bits, c.frames, c.channels);
    EXPECT_STREQ(m.description, c.text);
    EXPECT_EQ(m.rate, c.rate);
    EXPECT_EQ(m.bits, c.bits);
    EXPECT_EQ(m.frames, c.frames);
    EXPECT_EQ(m.channels, c.channels);
    EXPECT_EQ(m.link.data, &m);
  }
}

// The description must keep a '.' even when the C library's current locale prints numbers with a
// decimal comma.
TEST(RtsMode, DescriptionKeepsItsDecimalPointInAnyLocale) {
  // The name is copied into a std::string before switching, because the C standard lets the next
  // setlocale call overwrite the string that this one returned.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  // German as the C library names it here: POSIX names, or the Windows C
  // runtime's own.
  const char* german[] = {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German", "deu"};
  // Only the first name the C library accepts is used; once one is found, the later names are not
  // tried.
  const char* found = nullptr;
  for (const char* name : german)
    if (!found && std::setlocale(LC_ALL, name)) found = name;
  // Skipped rather than failed, since whether any German locale is installed depends on the
  // machine.
  if (!found) GTEST_SKIP() << "no German locale here";
  char probe[16];
  // The probe shows that the switch really changed number formatting; without it, a passing test
  // below would prove nothing.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5") << "the locale should print a decimal comma";
  // The mode is built while the German locale is active, and the old locale is restored before the
  // check so no later test runs under it.
  ZR_Rts::Mode m(44100, 16, 441, 2);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_STREQ(m.description, " 44.1 kHz, 16 bit, stereo");
}

// ------------------------------------------------------------ operations

// A back-end that lists two modes and one input and counts its stops.
class FakeRts : public ZR_Rts {
 public:
  // A back-end under the name "Fake", with its counter of stops starting at zero.
  FakeRts() : ZR_Rts("Fake") {}
  // Counts every call to free(), including the calls the base makes from mode() and exit(); the
  // tests read it to see when a running mode was stopped.
  int frees = 0;
  // The base init runs first. InitTwiceListsOnce expects two modes and one input after two calls,
  // so the lists hold only what the latest call added.
  ZR_error init() override {
    ZR_Rts::init();
    // Modes and inputs are allocated on the heap and only their links go into the chains;
    // ExitWhileRunningStopsFirst expects exit() to leave all three chains empty.
    modes.insert(&(new Mode(48000, 16, 480, 2))->link);
    modes.insert(&(new Mode(44100, 16, 441, 4))->link);
    inputs.insert(&(new Chan("Left", ZR_rtsFormat(2, 16), 0))->link);
    return ZR_OK;
  }
  // The base call checks m and, as ModeTwiceStopsTheFirstAndKeepsOneSetOfOutputs shows, stops a
  // running mode first. Outputs are added only after it succeeds, so a rejected mode adds none.
  ZR_error mode(Mode* m) override {
    ZR_error e = ZR_Rts::mode(m);
    if (e != ZR_OK) return e;
    // One output per channel of the chosen mode, each holding that mode's frame count: mode 1
    // (four channels) adds four, mode 0 adds two.
    for (int k = 0; k < m->channels; ++k) outputs.insert(&(new Chan("Out", ZR_rtsFormat(2, 16), m->frames))->link);
    return ZR_OK;
  }
  // Counts the stop, then lets the base clear the current mode and the outputs.
  ZR_error free() override {
    ++frees;
    return ZR_Rts::free();
  }
  // Walks i links from the first one. Only the indexes 0 and 1 exist here, because init lists
  // exactly two modes.
  Mode* modeAt(int i) {
    ZR_Chain_Item* item = modes.first();
    while (i-- > 0) item = item->next;
    return static_cast<Mode*>(item->data);
  }
};

// The name is cut to its first 63 characters. A fresh instance has no current mode and a clear
// flag, setFlag and clearFlag switch that flag, and idle() succeeds while no mode is set.
TEST(RtsOperations, NameIsCutTo63Characters) {
  std::string longName(100, 'n');
  ZR_Rts rts(longName.c_str());
  EXPECT_EQ(std::string(rts.name), longName.substr(0, 63));
  EXPECT_EQ(rts.current, nullptr);
  EXPECT_FALSE(rts.flag);
  EXPECT_EQ(rts.setFlag(), ZR_OK);
  EXPECT_TRUE(rts.flag);
  EXPECT_EQ(rts.clearFlag(), ZR_OK);
  EXPECT_FALSE(rts.flag);
  EXPECT_EQ(rts.idle(), ZR_OK);
}

// A second init must not list the modes and input again: the counts stay at two and one.
TEST(RtsOperations, InitTwiceListsOnce) {
  FakeRts rts;
  ASSERT_EQ(rts.init(), ZR_OK);
  ASSERT_EQ(rts.init(), ZR_OK);
  EXPECT_EQ(rts.modes.count, 2);
  EXPECT_EQ(rts.inputs.count, 1);
  rts.exit();
}

// The other instance's mode 0 has the same values as this instance's mode 0, so mode() must match
// modes by identity, not by value.
TEST(RtsOperations, ModeAcceptsOnlyTheInstancesOwnModes) {
  FakeRts rts, other;
  rts.init();
  other.init();
  EXPECT_EQ(rts.mode(other.modeAt(0)), ZR_ERROR_AUDIO);
  EXPECT_EQ(rts.mode(nullptr), ZR_ERROR_AUDIO);
  // A mode that is on no instance's list, on the stack.
  ZR_Rts::Mode loose(48000, 16, 480, 6);
  EXPECT_EQ(rts.mode(&loose), ZR_ERROR_AUDIO);
  // None of the rejections may leave a mode set or any outputs behind.
  EXPECT_EQ(rts.current, nullptr);
  EXPECT_EQ(rts.outputs.count, 0);
  rts.exit();
  other.exit();
}

TEST(RtsOperations, ModeTwiceStopsTheFirstAndKeepsOneSetOfOutputs) {
  FakeRts rts;
  rts.init();
  // Mode 1 has four channels, so four outputs; switching to mode 0 must stop the first mode once
  // and leave two outputs, not six.
  ASSERT_EQ(rts.mode(rts.modeAt(1)), ZR_OK);
  EXPECT_EQ(rts.outputs.count, 4);
  ASSERT_EQ(rts.mode(rts.modeAt(0)), ZR_OK);
  EXPECT_EQ(rts.frees, 1);
  EXPECT_EQ(rts.outputs.count, 2);
  EXPECT_EQ(rts.current, rts.modeAt(0));
  // free() on its own also drops the current mode and every output.
  EXPECT_EQ(rts.free(), ZR_OK);
  EXPECT_EQ(rts.current, nullptr);
  EXPECT_EQ(rts.outputs.count, 0);
  rts.exit();
}

// exit() on a running instance stops it once and empties the modes, inputs and outputs; a second
// exit() finds nothing running and does not call free() again.
TEST(RtsOperations, ExitWhileRunningStopsFirst) {
  FakeRts rts;
  rts.init();
  ASSERT_EQ(rts.mode(rts.modeAt(0)), ZR_OK);
  EXPECT_EQ(rts.exit(), ZR_OK);
  EXPECT_EQ(rts.frees, 1);
  EXPECT_EQ(rts.current, nullptr);
  EXPECT_EQ(rts.modes.count + rts.inputs.count + rts.outputs.count, 0);
  // Stopped and empty: nothing more to stop.
  EXPECT_EQ(rts.exit(), ZR_OK);
  EXPECT_EQ(rts.frees, 1);
}

// ------------------------------------------------------------ copyBuffer

struct Channel {
  // Filled with a marker byte, so any byte the copy did not write can still be recognised.
  std::vector<unsigned char> bytes;
  ZR_Rts::Chan chan;
  Channel(uint32_t format, int32_t count, size_t size, unsigned char fill = 0xEE)
      : bytes(size, fill), chan("ch", format, count) {
    // chan.data must be set again whenever bytes is reassigned, because a vector assignment may
    // reallocate; the tests below do so after every src.bytes = ....
    chan.data = bytes.data();
  }
};

// Format words are read as modelFormat reads them: the low byte is the stride in bytes, the next
// the sample bits, the third the filler bits and the top byte nonzero for a floating type. kLow18
// = 0xE1204 means stride 4, 18 bits and 14 filler bits, one 32-bit container; kStereo16 = 0x1004
// holds 16 bits in a stride of 4, one slot of an interleaved pair.
const uint32_t kInt16 = 0x1002, kStereo16 = 0x1004, kPacked24 = 0x1803, kInt32 = 0x2004, kFloat = 0x1002004,
               kDouble = 0x1004008, kLow16 = 0x101004, kLow18 = 0xE1204, kLow20 = 0xC1404, kLow24 = 0x81804,
               kInt8 = 0x0801;

// Copies the values' bytes as they lie in memory, so float and double expectations use the host's
// own layout.
template <class T>
std::vector<unsigned char> bytesOf(std::initializer_list<T> values) {
  std::vector<unsigned char> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.begin(), out.size());
  return out;
}

// Writes the lowest `bytes` bytes of each value, least significant first: le({0x876543}, 3) gives
// 43 65 87.
std::vector<unsigned char> le(std::initializer_list<uint32_t> values, int bytes) {
  std::vector<unsigned char> out;
  for (uint32_t v : values)
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return out;
}

// One copy with every byte of source and destination given.
struct CopyCase {
  const char* what;
  uint32_t from, to;
  std::vector<unsigned char> in, want;
};

// Worked row: 0x4000 moved to the top of 32 bits is 2^30, and 2^30 / (2^31 - 1) rounds to exactly
// 0.5f. In the filler row the 24-bit value 0x876543 is negative, so it goes to the 32-bit integer
// as 0x87654300 and its zero filler byte is ignored.
TEST(RtsCopy, ExamplesAndEdges) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CopyCase cases[] = {
      {"16-bit 0x4000 is 0.5", kInt16, kFloat, le({0x4000}, 2), bytesOf<float>({0.5f})},
      {"float beyond full scale clips", kFloat, kInt16, bytesOf<float>({1.5f, -1.5f, 1.0f, -1.0f}),
       le({0x7FFF, 0x8000, 0x7FFF, 0x8000}, 2)},
      {"packed 24 into the low three bytes, sign-extended", kPacked24, kLow24, le({0x876543, 0x123456}, 3),
       le({0xFF876543, 0x00123456}, 4)},
      {"low 24 back to packed", kLow24, kPacked24, le({0xFF876543, 0x00123456}, 4), le({0x876543, 0x123456}, 3)},
      {"the filler byte of a low-24 container is ignored", kLow24, kInt32, le({0x00876543}, 4), le({0x87654300}, 4)},
      {"32 to 16 keeps the top bits", kInt32, kInt16, le({0x12345678, 0xFEDCBA98}, 4), le({0x1234, 0xFEDC}, 2)},
      {"16 to 24 gains zero bits", kInt16, kPacked24, le({0x8001, 0x7FFF}, 2), le({0x800100, 0x7FFF00}, 3)},
      {"16 in a 32-bit container", kInt16, kLow16, le({0x8001, 0x1234}, 2), le({0xFFFF8001, 0x00001234}, 4)},
      {"18 and 20 in 32-bit containers", kLow18, kLow20, le({0x0001FFFF, 0xFFFE0000}, 4),
       le({0x0007FFFC, 0xFFF80000}, 4)},
      {"8-bit signed", kInt8, kInt16, le({0x7F, 0x80}, 1), le({0x7F00, 0x8000}, 2)},
      {"NaN is silence in an integer", kFloat, kInt16, bytesOf<float>({nan, -nan}), le({0, 0}, 2)},
      {"NaN is silence in a float", kFloat, kFloat, bytesOf<float>({nan, 2.0f, 0.25f}), bytesOf<float>({0.0f, 1.0f, 0.25f})},
      {"64-bit float in", kDouble, kInt16, bytesOf<double>({0.25, -0.5, 3.0}), le({0x2000, 0xC000, 0x7FFF}, 2)},
      {"64-bit float out", kInt16, kDouble, le({0x8000}, 2), bytesOf<double>({-1.0})},
      {"64-bit NaN", kDouble, kDouble, bytesOf<double>({std::nan(""), -0.125}), bytesOf<double>({0.0, -0.125})},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The sample count is the input size over the source stride: 8 bytes of kInt16 give 4 samples.
    int n = static_cast<int>(c.in.size() / (c.from & 0xFF));
    Channel src(c.from, n, c.in.size());
    // The vector is reassigned, so the data pointer is refreshed on the next line.
    src.bytes = c.in;
    src.chan.data = src.bytes.data();
    // Eight extra marker bytes follow the expected output, and the loop below fails if any of them
    // changed.
    Channel dst(c.to, n, c.want.size() + 8);
    ASSERT_EQ(ZR_Rts::copyBuffer(&dst.chan, &src.chan), ZR_OK);
    std::vector<unsigned char> got(dst.bytes.begin(), dst.bytes.begin() + c.want.size());
    EXPECT_EQ(got, c.want);
    for (size_t i = c.want.size(); i < dst.bytes.size(); ++i) ASSERT_EQ(dst.bytes[i], 0xEE) << "wrote past the buffer";
  }
}

// The destination uses a stride of 4 with 16-bit samples and starts 2 bytes in, so the samples
// land at bytes 2-3, 6-7 and 10-11. The other slots must keep their 0xEE, and the last sample ends
// on the buffer's last byte.
TEST(RtsCopy, InterleavedStrideWritesOnlyItsOwnSlots) {
  // The right channel of 16-bit stereo, 3 frames, starts 2 bytes in.
  Channel src(kInt16, 3, 6);
  src.bytes = le({0x1111, 0x2222, 0x3333}, 2);
  src.chan.data = src.bytes.data();
  Channel dst(kStereo16, 3, 12, 0xEE);
  dst.chan.data = dst.bytes.data() + 2;
  ASSERT_EQ(ZR_Rts::copyBuffer(&dst.chan, &src.chan), ZR_OK);
  std::vector<unsigned char> want = {0xEE, 0xEE, 0x11, 0x11, 0xEE, 0xEE, 0x22, 0x22, 0xEE, 0xEE, 0x33, 0x33};
  EXPECT_EQ(dst.bytes, want);
}

// Each bad word is tried once as the destination and once as the source; every try must fail and
// leave the destination's bytes as they were.
TEST(RtsCopy, BadFormatWordsAndMissingChannelsCopyNothing) {
  const uint32_t bad[] = {
      0x0002,     // no bits (a shift by 32)
      0x2802,     // 40 bits: a five-byte container
      0x0C1002,   // 16 + 12 filler bits: no whole container
      0x1001,     // stride smaller than the container
      0x1000,     // stride 0
      0x1001004,  // 16-bit float
      0x1082004,  // float with filler bits
      0x2002004,  // float byte neither 0 nor 1
      0x4008,     // 64-bit integer
  };
  for (uint32_t format : bad) {
    for (int side = 0; side < 2; ++side) {
      Channel good(kInt16, 4, 64, 0x11), wrong(format, 4, 64, 0x22);
      // When side is 1 the bad format is the destination, and when it is 0 the bad format is the
      // source.
      Channel& dst = side ? wrong : good;
      Channel& src = side ? good : wrong;
      std::vector<unsigned char> before = dst.bytes;
      EXPECT_EQ(ZR_Rts::copyBuffer(&dst.chan, &src.chan), nullptr) << std::hex << format;
      EXPECT_EQ(dst.bytes, before) << std::hex << format;
    }
  }
  // A missing channel on either side fails, and so does a channel whose data pointer is null,
  // whichever side it is on.
  Channel a(kInt16, 4, 8), b(kInt16, 4, 8);
  EXPECT_EQ(ZR_Rts::copyBuffer(nullptr, &b.chan), nullptr);
  EXPECT_EQ(ZR_Rts::copyBuffer(&a.chan, nullptr), nullptr);
  a.chan.data = nullptr;
  EXPECT_EQ(ZR_Rts::copyBuffer(&a.chan, &b.chan), nullptr);
  EXPECT_EQ(ZR_Rts::copyBuffer(&b.chan, &a.chan), nullptr);
  // An empty buffer copies nothing, successfully.
  Channel e(kInt16, 0, 2, 0x33), f(kFloat, 0, 4, 0x44);
  EXPECT_EQ(ZR_Rts::copyBuffer(&f.chan, &e.chan), ZR_OK);
  EXPECT_EQ(f.bytes, std::vector<unsigned char>(4, 0x44));
  // Still copying: nothing above disabled it.
  Channel g(kInt16, 1, 2, 0), h(kInt16, 1, 2, 0x55);
  EXPECT_EQ(ZR_Rts::copyBuffer(&g.chan, &h.chan), ZR_OK);
  EXPECT_EQ(g.bytes, h.bytes);
}

// Going through float or double and back must give back every bit of each integer sample.
TEST(RtsCopy, IntegersComeBackUnchangedThroughFloats) {
  for (uint32_t via : {kFloat, kDouble}) {
    for (uint32_t format : {kInt16, kPacked24, kLow24, kLow18}) {
      // The container size is (bits + filler) / 8: kLow18 gives (18 + 14) / 8 = 4 bytes and
      // kPacked24 gives 3.
      int bits = format >> 8 & 0xFF, bytes = (bits + (format >> 16 & 0xFF)) / 8;
      // Every 16-bit value; every 251st wider one, and both extremes.
      std::vector<uint32_t> values;
      // The loop starts at the most negative value; with a step of 251 it can pass over the
      // largest one, so that one is appended by hand.
      int step = bits > 16 ? 251 : 1;
      for (int64_t v = -(int64_t(1) << (bits - 1)); v < (int64_t(1) << (bits - 1)); v += step)
        values.push_back(static_cast<uint32_t>(v));
      values.push_back((1u << (bits - 1)) - 1);
      int n = static_cast<int>(values.size());
      // src starts empty and is filled by push_back, so its data pointer is set only after the
      // loop, when no more reallocation can happen.
      Channel src(format, n, 0), mid(via, n, size_t(n) * (via & 0xFF)), back(format, n, size_t(n) * bytes);
      for (uint32_t v : values)
        for (int i = 0; i < bytes; ++i)
          src.bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));  // sign-extended
      src.chan.data = src.bytes.data();
      ASSERT_EQ(ZR_Rts::copyBuffer(&mid.chan, &src.chan), ZR_OK);
      ASSERT_EQ(ZR_Rts::copyBuffer(&back.chan, &mid.chan), ZR_OK);
      for (int k = 0; k < n; ++k) {
        uint32_t got = 0, want = 0;
        for (int i = 0; i < bytes; ++i) {
          got |= uint32_t(back.bytes[size_t(k) * bytes + i]) << (8 * i);
          want |= uint32_t(src.bytes[size_t(k) * bytes + i]) << (8 * i);
        }
        // Only the sample's own bits are compared, not the container's filler bits. bits stays
        // below 32 here, so the mask is (1 << bits) - 1.
        uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        ASSERT_EQ(got & mask, want & mask) << "format " << std::hex << format << " via " << via;
      }
    }
  }
}

// The conversion written out plainly: every sample becomes a real number in
// -1 .. 1 (integers over 2^31 - 1, floats clipped, NaN 0) and a 32-bit
// full-scale integer (integers shifted up; reals times 2^31, saturated),
// and is written as the destination's real or its integer's top bits.
struct ModelFormat {
  // bytes is the size of the container. For a floating type it is bits / 8, and filler bits do not
  // count.
  int stride, bits, bytes;
  bool real;
};

ModelFormat modelFormat(uint32_t f) {
  int bits = f >> 8 & 0xFF;
  bool real = f >> 24;
  // For example 0x1806 gives stride 6, 24 bits and a 3-byte container, so bytes 3 to 5 of each
  // frame are never written.
  return {static_cast<int>(f & 0xFF), bits, real ? bits / 8 : (bits + int(f >> 16 & 0xFF)) / 8, real};
}

void modelCopy(unsigned char* out, uint32_t to, const unsigned char* in, uint32_t from, int n) {
  ModelFormat s = modelFormat(from), d = modelFormat(to);
  for (int k = 0; k < n; ++k, in += s.stride, out += d.stride) {
    double x;
    int64_t full;
    if (s.real) {
      // 32-bit floats are widened to double, so both floating widths go through the same clipping.
      x = s.bytes == 4 ? double(*reinterpret_cast<const float*>(in)) : *reinterpret_cast<const double*>(in);
      // NaN becomes 0, and values beyond full scale, infinities included, are clipped to -1 or 1.
      x = std::isnan(x) ? 0.0 : std::fmax(-1.0, std::fmin(1.0, x));
      // Scaled by 2^31 and truncated: 1.0 would give 2^31, which is held to 2^31 - 1, while -1.0
      // gives -2^31 exactly. NaN and infinities were already handled on the line above.
      full = std::min<int64_t>(static_cast<int64_t>(std::trunc(x * 2147483648.0)), 2147483647);
    } else {
      int64_t v = 0;
      for (int i = 0; i < s.bytes; ++i) v |= int64_t(in[i]) << (8 * i);
      // The container is read little-endian and masked to the sample's bits, so filler bytes,
      // random in the test below, cannot reach the result.
      v &= (int64_t(1) << s.bits) - 1;                           // the sample's own bits
      // A set top bit makes the sample negative: 24-bit 0x876543 becomes 0x876543 - 2^24.
      if (v >> (s.bits - 1)) v -= int64_t(1) << s.bits;          // its sign
      // Moved to the top of 32 bits: 16-bit 0x8000 (-32768) times 2^16 gives -2^31.
      full = v * (int64_t(1) << (32 - s.bits));
      // -2^31 / (2^31 - 1) lies just below -1, so the result is held at -1.
      x = std::fmax(-1.0, double(full) / 2147483647.0);
    }
    if (d.real) {
      if (d.bytes == 4) *reinterpret_cast<float*>(out) = static_cast<float>(x);
      else *reinterpret_cast<double*>(out) = x;
    } else {
      // Division rounds toward zero, so a negative value with a remainder is lowered by one more
      // step: full = -1 going to 16 bits gives 0 first, then -1 (0xFFFF).
      int64_t v = full / (int64_t(1) << (32 - d.bits));
      if (full < 0 && full % (int64_t(1) << (32 - d.bits))) --v;  // floor
      // v is written little-endian across the whole container, so the filler bytes carry the sign,
      // as in 0xFFFF8001 for kLow16.
      for (int i = 0; i < d.bytes; ++i) out[i] = static_cast<unsigned char>(uint64_t(v) >> (8 * i));
    }
  }
}

// Every ordered pair of the twelve formats is copied at three lengths and compared byte for byte
// with modelCopy.
TEST(RtsCopy, EveryPairOfFormatsMatchesThePlainModel) {
  const uint32_t formats[] = {kInt8, kInt16, kStereo16, kPacked24, kInt32, kFloat, kDouble,
                              kLow16, kLow18, kLow20, kLow24, 0x1806 /* 24-bit in 6-byte frames */};
  // A fixed seed, so any failure repeats exactly.
  std::mt19937 random(14);
  for (int n : {1, 7, 999}) {
    for (uint32_t from : formats) {
      for (uint32_t to : formats) {
        int sStride = from & 0xFF, dStride = to & 0xFF;
        std::vector<unsigned char> in(size_t(n) * sStride);
        // Integer sources keep random bytes in their filler bits and in the gaps between strides,
        // and the copy must ignore both.
        for (auto& b : in) b = static_cast<unsigned char>(random());
        // Floating sources are overwritten with values up to 1.3 in size: every 17th sample from
        // index 3 is NaN and every 23rd from index 5 is minus infinity.
        if (from >> 24) {  // reals around full scale, with a few NaNs and infinities
          for (int k = 0; k < n; ++k) {
            double x = std::uniform_real_distribution<double>(-1.3, 1.3)(random);
            if (k % 17 == 3) x = std::numeric_limits<double>::quiet_NaN();
            if (k % 23 == 5) x = -std::numeric_limits<double>::infinity();
            // Bits of 32 (0x20 in the second byte) select float; otherwise the sample is a double.
            if ((from & 0xFF00) == 0x2000) *reinterpret_cast<float*>(&in[size_t(k) * sStride]) = float(x);
            else std::memcpy(&in[size_t(k) * sStride], &x, sizeof x);
          }
        }
        // want and got start alike, with 8 marker bytes past the end, so the gaps inside strides
        // and any overrun must match the model too.
        std::vector<unsigned char> want(size_t(n) * dStride + 8, 0xEE), got = want;
        modelCopy(want.data(), to, in.data(), from, n);
        // Both channels are built with no storage of their own; their data pointers are aimed at
        // in and got instead.
        Channel src(from, n, 0), dst(to, n, 0);
        src.chan.data = in.data();
        dst.chan.data = got.data();
        ASSERT_EQ(ZR_Rts::copyBuffer(&dst.chan, &src.chan), ZR_OK);
        ASSERT_EQ(got, want) << std::hex << from << " -> " << to << std::dec << ", " << n << " samples";
      }
    }
  }
}

// Runs in a process of its own (see tests/CMakeLists.txt): the latch it
// sets stays set for the rest of the process.
TEST(RtsCopyLatch, DifferentLengthsStopEveryLaterCopy) {
  // a and b have two samples each and c has three.
  Channel a(kInt16, 2, 4, 0x11), b(kInt16, 2, 4, 0x22), c(kInt16, 3, 6, 0x33);
  ASSERT_EQ(ZR_Rts::copyBuffer(&a.chan, &b.chan), ZR_OK);
  ASSERT_EQ(a.bytes, b.bytes);
  // Lengths 3 and 2 differ, so the copy fails and c keeps its 0x33 bytes.
  EXPECT_EQ(ZR_Rts::copyBuffer(&c.chan, &a.chan), nullptr);
  EXPECT_EQ(c.bytes, std::vector<unsigned char>(6, 0x33));
  Channel d(kInt16, 2, 4, 0x44);
  // Even equal lengths now fail: a still holds b's 0x22 bytes from the first copy, not d's 0x44.
  EXPECT_EQ(ZR_Rts::copyBuffer(&a.chan, &d.chan), nullptr);
  EXPECT_EQ(a.bytes, std::vector<unsigned char>(4, 0x22));
}

}  // namespace
