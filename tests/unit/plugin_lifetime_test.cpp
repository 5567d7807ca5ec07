// Instances created, used and closed a thousand times, as hosts do when a
// user inserts and removes the plug-in.  Run under AddressSanitizer (its leak
// check at exit) and under valgrind (a ctest of its own): no leak, no error.
#include <gtest/gtest.h>

#include <vector>

#include "ZR_main_vst.h"
#include "plugin_host.h"

namespace {

TEST(PluginLifetime, ThousandInstanceCycles) {
  std::vector<float> in(512), out0(512), out1(512);
  for (size_t i = 0; i < in.size(); ++i) in[i] = (i % 7) * 0.05f - 0.15f;
  std::vector<uint8_t> chunk;
  for (int cycle = 0; cycle < 1000; ++cycle) {
    PluginHost host(VSTPluginMain(&PluginHost::callback));
    ASSERT_NE(host.effect(), nullptr);
    host.start(44100.0f, 512);
    if (!chunk.empty()) {
      ASSERT_TRUE(host.setChunk(chunk)) << cycle;
    }
    host.setParameter(1, static_cast<float>(cycle % 5) / 4.0f);
    host.dispatch(effVendorSpecific, ZR_Main_Vst::LEARN_SELECTOR, cycle & 1);
    host.process(in.data(), out0.data(), out1.data(), 512, 512);
    host.setParameter(0, (cycle & 2) ? 0.0f : 1.0f);
    host.process(in.data(), out0.data(), out1.data(), 512, 173);
    chunk = host.chunk();
    ASSERT_EQ(chunk.size(), 2060u);
    ASSERT_EQ(host.close(), 1);
    ASSERT_EQ(ZR_Object::liveCount(), 0) << "cycle " << cycle;
  }
}

}  // namespace
