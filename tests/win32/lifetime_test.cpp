// Instances created and closed over and over, as a host does when a user
// inserts and removes the plug-in: the process's memory must not grow.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effect_record.h"
#include "heap_usage.h"

namespace {

// One life: created, started, automated, a chunk round trip, eight blocks
// processed, closed.
bool instanceLife(Entry entry) {
  Effect* e = entry(answerVersion);
  if (!e) return false;
  e->dispatcher(e, kOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, kSetSampleRate, 0, 0, nullptr, 44100.0f);
  e->dispatcher(e, kSetBlockSize, 0, 512, nullptr, 0.0f);
  e->dispatcher(e, kMainsChanged, 0, 1, nullptr, 0.0f);
  e->setParameter(e, 1, 0.3f);
  void* chunk = nullptr;
  intptr_t size = e->dispatcher(e, kGetChunk, 0, 0, &chunk, 0.0f);
  std::vector<char> saved(static_cast<const char*>(chunk), static_cast<const char*>(chunk) + size);
  bool restored = e->dispatcher(e, kSetChunk, 0, size, saved.data(), 0.0f) == size;
  std::vector<float> in(512, 0.1f), out0(512), out1(512);
  float* inputs[1] = {in.data()};
  float* outputs[2] = {out0.data(), out1.data()};
  for (int block = 0; block < 8; ++block) e->processReplacing(e, inputs, outputs, 512);
  e->setParameter(e, 0, 0.0f);
  e->dispatcher(e, kMainsChanged, 0, 0, nullptr, 0.0f);
  return e->dispatcher(e, kClose, 0, 0, nullptr, 0.0f) == 1 && size == 2060 && restored;
}

TEST(Lifetime, TwoHundredInstanceCyclesDoNotGrowTheProcess) {
  Entry entry = pluginEntry();
  ASSERT_NE(entry, nullptr);
  // The first lives settle the heap and the module's tables.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(instanceLife(entry));
  const uint64_t before = heapBytesInUse();
  ASSERT_GT(before, 0u);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(instanceLife(entry)) << "cycle " << i;
  const uint64_t after = heapBytesInUse();
  // One instance's graph takes about 200 KB of heap: a leak of even one
  // small block per cycle shows here.
  EXPECT_LT(after, before + 4096) << "heap bytes in use before " << before << ", after " << after;
}

}  // namespace
