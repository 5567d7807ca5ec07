// The editor of the plug-in under test in this program: the audio thread
// never waits for the editor's paint lock (runs in the Windows builds of the
// unit tests).
#if defined(_WIN32)
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "Win/ZR_win_win32.h"
#include "ZR_main_vst.h"
#include "ZR_main_vst_editor.h"
#include "plugin_host.h"
#include "win32_window.h"

namespace {

TEST(EditorThreads, AudioRunsOnWhileAnotherThreadHoldsThePaintLock) {
  AEffect* effect = VSTPluginMain(&PluginHost::callback);
  ASSERT_NE(effect, nullptr);
  PluginHost host(effect);
  host.start(44100.0f, 64);
  auto* plugin = static_cast<ZR_Main_Vst*>(effect->object);
  auto* editor = static_cast<ZR_Main_Vst_Editor*>(plugin->getEditor());
  ASSERT_NE(editor, nullptr);
  HWND frame = win32::makeFrame(200, 200);
  ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, frame), 1);
  ZR_Win_Win32& window = *editor->window();

  std::atomic<bool> holding{false}, release{false};
  std::thread holder([&] {
    WaitForSingleObject(window.paintLock, INFINITE);
    holding = true;
    while (!release) Sleep(5);
    ReleaseMutex(window.paintLock);
  });
  while (!holding) Sleep(1);

  // Audio with the meter fed every eighth call, and host automation, while
  // the lock is held and the editor's thread keeps trying to paint.
  std::atomic<bool> running{true};
  std::atomic<long long> longestCall{0};
  std::atomic<int> calls{0};
  std::thread audio([&] {
    std::vector<float> in(64), out0(64), out1(64);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(0.4 * static_cast<double>(i)));
    float* inputs[1] = {in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    while (running) {
      const auto start = std::chrono::steady_clock::now();
      effect->processReplacing(effect, inputs, outputs, 64);
      if (calls % 50 == 0) effect->setParameter(effect, 1, static_cast<float>(calls % 7) / 7.0f);
      const long long took =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
      if (took > longestCall) longestCall = took;
      ++calls;
    }
  });
  window.invalidate(ZR_Rect{0, 0, window.width, window.height});  // gives up after a second
  win32::pumpMessages(1500);
  release = true;
  holder.join();
  running = false;
  audio.join();

  EXPECT_GT(calls.load(), 100);
  // Nothing on the audio path waited for the lock (a wait would take a
  // second); allow for a busy machine.
  EXPECT_LT(longestCall.load(), 200000) << "microseconds";
  host.dispatch(effEditClose);
  DestroyWindow(frame);
}

}  // namespace
#endif
