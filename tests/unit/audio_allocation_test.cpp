// The audio path never allocates, and nothing in it relies on the heap
// aligning to more than 8 bytes.
//
// This test program replaces the global allocation functions for all its
// tests: every block comes back 8 bytes past a 16-byte boundary, as the
// 32-bit Windows heap may give it, so that code trusting `new` for 16-byte
// alignment fails here natively, not only in a host on Windows.  Each
// thread counts its own allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Wid/ZR_wid_pal.h"
#include "ZR_main_vst.h"
#include "picture_bytes.h"
#include "plugin_host.h"

namespace {

thread_local long allocationsOnThisThread = 0;

// malloc's block, then the caller's block starting 8 or 16 bytes into it so
// that it lies 8 bytes past a 16-byte boundary; the byte before it tells how
// far.
void* allocate(std::size_t size) noexcept {
  ++allocationsOnThisThread;
  unsigned char* base = static_cast<unsigned char*>(std::malloc(size + 16));
  if (!base) return nullptr;
  unsigned char* block = base + 8;
  if (reinterpret_cast<uintptr_t>(block) % 16 == 0) block += 8;
  block[-1] = static_cast<unsigned char>(block - base);
  return block;
}

void release(void* p) noexcept {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p);
  std::free(block - block[-1]);
}

void* allocateOrThrow(std::size_t size) {
  void* p = allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

TEST(EightByteHeap, EveryBlockLiesEightBytesPastASixteenByteBoundary) {
  for (std::size_t size : {1u, 8u, 16u, 100u, 4096u}) {
    std::unique_ptr<char[]> block(new char[size]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % 16, 8u) << size;
  }
}

struct Signal {
  uint32_t seed = 7;
  float next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>(seed) / 4294967296.0f;
  }
};

// A fresh instance, as a host makes it: the first blocks after start-up are
// where tables built on first use would show.  This test also runs alone in
// a process of its own (see tests/CMakeLists.txt), so that no earlier test
// has built anything for it.
TEST(AudioPathAllocations, FreshInstanceProcessesWithoutAllocating) {
  for (int32_t block : {512, 441, 32, 1300}) {
    SCOPED_TRACE(block);
    AEffect* effect = VSTPluginMain(&PluginHost::callback);
    ASSERT_NE(effect, nullptr);
    PluginHost host(effect);
    host.start(44100.0f, block);
    std::vector<float> in(static_cast<std::size_t>(block)), out0(in.size()), out1(in.size());
    float* inputs[1] = {in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    Signal signal;
    bool finite = true;

    const long before = allocationsOnThisThread;
    for (int call = 0; call < 24; ++call) {
      for (float& s : in) s = signal.next();
      // Automation arrives on the audio thread too in many hosts.
      if (call == 8) effect->setParameter(effect, 1, 0.5f);
      if (call == 12) effect->setParameter(effect, 0, 0.0f);
      if (call == 16) effect->setParameter(effect, 0, 1.0f);
      effect->processReplacing(effect, inputs, outputs, block);
      for (float v : out0) finite = finite && std::isfinite(v);
    }
    EXPECT_EQ(allocationsOnThisThread - before, 0);
    EXPECT_TRUE(finite);
  }
}

// The meter's feed: the first level on a line (which computes its boxes and
// clears the bar), then rising, falling and repeated levels with the per-line
// repaint suppressed and one repaint at the end, as the application feeds it.
TEST(AudioPathAllocations, MeterLevelsWithoutAllocating) {
  using namespace picbytes;
  // Eight bars of 44 one-row segments: blue = bar, red = segment.
  Bytes index = zrifOf(41, 89, [](int x, int y) {
    const bool meter = x >= 1 && (x - 1) % 5 < 4 && y >= 1 && y <= 87 && (87 - y) % 2 == 0;
    return meter ? pix((87 - y) / 2, 0, (x - 1) / 5, 255) : pix(0, 0, 0, 0);
  });
  ZR_Win window(180, 183);
  ZR_Wid_Pal meter;
  ASSERT_TRUE(meter.source.map(index.data(), index.size()));
  meter.showSource();
  meter.width = 41;
  meter.height = 89;
  ZR_Win::attach(&window, &meter);
  ZR_Wid_Pal_Line lines[8];
  for (int i = 0; i < 8; ++i) {
    ZR_Wid_Pal::m_ln(&meter, ZR_value::ofObject(&lines[i]));
    ZR_Wid_Pal::m_cg(&meter, ZR_value::ofInt(i));
    ZR_Wid_Pal::m_ch(&meter, ZR_value::ofText("r"));
    ZR_Wid_Pal::m_mx(&meter, ZR_value::ofInt(43));
    ZR_Wid_Pal::m_fg(&meter, ZR_value::ofInt(static_cast<int32_t>(0xFFC58FADu)));
  }
  const long before = allocationsOnThisThread;
  for (float v : {0.7f, 0.2f, 0.2f, 1.0f, 0.0f, 0.51f}) {
    for (int i = 0; i < 8; ++i) {
      ZR_Wid_Pal::m_ln(&meter, ZR_value::ofObject(&lines[i]));
      ZR_Wid_Pal::m_rl(&meter, ZR_value::ofFloat(0.5f));
      meter.level(0.0f, true);
      meter.level(v, true);
    }
    meter.refresh();
  }
  EXPECT_EQ(allocationsOnThisThread - before, 0);
  EXPECT_EQ(wordOf(meter.picture.row(87)[1]), 0xFFC58FADu);  // bar 0, segment 0, lit
}

}  // namespace
