// zrhost: a test host for VST 2 effects on Windows.  It loads an effect DLL
// with LoadLibrary, answers the host callback, checks what a host sees, and
// denoises audio with the same protocol as zuver-aduz.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "denoise_session.h"
#include "plugin_host.h"
#include "wav_io.h"
#include "win32_window.h"
#include "zr_png.h"

namespace {

// Exits the process with status 1 on failure, so callers never receive a null entry. It tries the
// export "VSTPluginMain" first, then "main".
VstEntry loadEntry(const char* dll) {
  HMODULE module = LoadLibraryA(dll);
  if (!module) {
    std::fprintf(stderr, "zrhost: cannot load '%s' (error %lu)\n", dll, GetLastError());
    std::exit(1);
  }
  FARPROC entry = GetProcAddress(module, "VSTPluginMain");
  if (!entry) entry = GetProcAddress(module, "main");
  if (!entry) {
    std::fprintf(stderr, "zrhost: '%s' exports no VST 2 entry\n", dll);
    std::exit(1);
  }
  // The cast goes through void* to turn the FARPROC into the entry function type.
  return reinterpret_cast<VstEntry>(reinterpret_cast<void*>(entry));
}

// Counts every mismatch from expect and expectText; check decides its exit status from it.
int failures = 0;

// got and want must have the same type T, which is why callers write size_t(2060) and intptr_t(1).
// A mismatch is counted but the checks go on.
template <class T>
void expect(const char* what, T got, T want) {
  bool ok = got == want;
  std::printf("%-28s %s\n", what, ok ? "ok" : "MISMATCH");
  if (!ok) ++failures;
}

void expectText(const char* what, const std::string& got, const char* want) {
  std::printf("%-28s \"%s\" %s\n", what, got.c_str(), got == want ? "ok" : "MISMATCH");
  if (got != want) ++failures;
}

// What a host sees of Zuver Aduz, and one pass through its life cycle.
int check(const char* dll) {
  VstEntry entry = loadEntry(dll);
  // Calling the entry with the host callback creates the effect; null means the plug-in refused.
  AEffect* effect = entry(&PluginHost::callback);
  if (!effect) {
    std::fprintf(stderr, "zrhost: the plug-in refused to load\n");
    return 1;
  }
  PluginHost host(effect);
  expect("magic", effect->magic, kEffectMagic);
  expect("inputs", effect->numInputs, 1);
  expect("outputs", effect->numOutputs, 2);
  expect("programs", effect->numPrograms, 1);
  expect("parameters", effect->numParams, 2);
  expect("unique id", effect->uniqueID, 942750006);
  // Both bits of the 0x30 mask must be set, not just one of them.
  expect("flags replacing+chunks", effect->flags & 0x30, 0x30);
  expectText("effect name", host.text(effGetEffectName), "Zuver Aduz");
  expectText("parameter 0", host.text(effGetParamName, 0), "State");
  expectText("parameter 1", host.text(effGetParamName, 1), "Level");
  expectText("program", host.text(effGetProgramName), "Default program");
  // The host is started with a sample rate and block size before any parameter is set or audio is
  // processed.
  host.start(44100.0f, 512);
  host.setParameter(1, 0.25f);
  expect("level reported", host.parameter(1), 0.25f);
  expectText("level display", host.text(effGetParamDisplay, 1), "0.25000");
  std::vector<uint8_t> chunk = host.chunk();
  // The state chunk must be exactly 2060 bytes, and setChunk must accept the same bytes back.
  expect("chunk size", chunk.size(), size_t(2060));
  expect("chunk accepted", host.setChunk(chunk), true);
  // With thresholds at zero and Level 0 every gain is unity: an impulse
  // comes out 511 samples later, on both outputs.  (A Level above 0 gates
  // the impulse's quiet edges and lowers it.)
  host.setParameter(1, 0.0f);
  expect("level back to 0", host.parameter(1), 0.0f);
  std::vector<float> in(2000, 0.0f), out0(2000), out1(2000);
  in[100] = 0.5f;
  host.process(in.data(), out0.data(), out1.data(), 2000, 441);
  // With the 511-sample delay the impulse at sample 100 lands at 611; the 5e-6 tolerance allows
  // for rounding.
  expect("impulse 511 later", std::fabs(out0[611] - 0.5f) < 5e-6f, true);
  expect("both outputs alike", out0 == out1, true);
  // State off: the input without delay.
  host.setParameter(0, 0.0f);
  expectText("state display", host.text(effGetParamDisplay, 0), "Off");
  std::fill(in.begin(), in.end(), 0.25f);
  host.process(in.data(), out0.data(), out1.data(), 2000, 441);
  // Samples at the start, middle and end of the block must all equal the input exactly, so no
  // delay and no gain is allowed.
  expect("state off passes 0.25", out0[0] == 0.25f && out0[1999] == 0.25f && out1[1000] == 0.25f, true);
  expect("close answers 1", host.close(), intptr_t(1));
  // The summary covers every check in the run, since failures is never reset.
  std::printf("%s\n", failures ? "FAILED" : "all checks passed");
  return failures ? 1 : 0;
}

// By default the learn span runs from 0 to 1 second; rawRate is passed to readAudio with the input
// path.
struct Args {
  DenoiseSettings settings;
  double learnStart = 0.0, learnEnd = 1.0;
  int rawRate = 44100;
  bool cpuTime = false;
};

// This process's CPU seconds so far, user and kernel: the host and the
// plug-in without the other processes Wine runs beside them.
double processCpuSeconds() {
  // FILETIME counts 100-nanosecond units, hence the factor 1e-7, so 15,000,000 units make 1.5 s.
  // The function returns -1 when the times are unavailable.
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1.0;
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

// Rejects empty text, trailing characters, infinity and NaN by exiting with status 2, the same
// status as other usage errors.
double number(const char* text) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(v)) {
    std::fprintf(stderr, "zrhost: invalid number '%s'\n", text);
    std::exit(2);
  }
  return v;
}

int denoise(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: zrhost denoise DLL IN OUT [--learn START:END] [--level L] [--block N] "
                         "[--rate R] [--no-latency-compensation] [--cpu-time]\n");
    return 2;
  }
  Args a;
  for (int i = 5; i < argc; ++i) {
    std::string o = argv[i];
    // An option given last gets an empty value, which number() rejects.
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    if (o == "--learn") {
      const char* colon = std::strchr(v, ':');
      // The comma expression prints the message and then returns 2.
      if (!colon) return std::fprintf(stderr, "zrhost: invalid learn range\n"), 2;
      a.learnStart = number(std::string(v, colon).c_str());
      a.learnEnd = number(colon + 1);
      ++i;
    } else if (o == "--level") {
      a.settings.level = static_cast<float>(number(v));
      a.settings.levelGiven = true;
      ++i;
    } else if (o == "--block") {
      // The cast truncates toward zero, so 1.9 becomes 1; values below 1 are rejected further
      // down.
      a.settings.block = static_cast<int32_t>(number(v));
      ++i;
    } else if (o == "--rate") {
      a.rawRate = static_cast<int>(number(v));
      ++i;
    } else if (o == "--no-latency-compensation") {
      a.settings.compensate = false;
    } else if (o == "--cpu-time") {
      a.cpuTime = true;
    } else {
      std::fprintf(stderr, "zrhost: unknown option '%s'\n", o.c_str());
      return 2;
    }
  }
  if (a.settings.block < 1) return std::fprintf(stderr, "zrhost: invalid block size\n"), 2;
  VstEntry entry = loadEntry(argv[2]);
  AudioData audio;
  std::string error;
  if (!readAudio(argv[3], a.rawRate, audio, error)) return std::fprintf(stderr, "zrhost: %s\n", error.c_str()), 1;
  a.settings.sampleRate = static_cast<float>(audio.sampleRate);
  const int64_t frames = audio.frames();
  // Converts seconds to rounded frame numbers: --learn 0.5:2 at 44100 Hz gives frames
  // 22050..88200, with the end capped at the file's length.
  int64_t from = std::llround(a.learnStart * audio.sampleRate);
  int64_t to = std::min<int64_t>(std::llround(a.learnEnd * audio.sampleRate), frames);
  // A negative start, or a start at or past the end, leaves nothing to learn from.
  if (from < 0 || from >= to) return std::fprintf(stderr, "zrhost: the learn span is empty\n"), 1;
  // Without latency compensation the output also holds the plug-in's tail.
  const int64_t outFrames = frames + (a.settings.compensate ? 0 : ZR_HostContract::LATENCY);
  AudioData result;
  result.channels = audio.channels;
  result.sampleRate = audio.sampleRate;
  // A mono file is its own channel, and its render the result: no copies.
  if (audio.channels > 1) result.samples.assign(static_cast<size_t>(outFrames * audio.channels), 0.0f);
  try {
    for (int c = 0; c < audio.channels; ++c) {
      std::vector<float> copy;
      if (audio.channels > 1) {
        copy.resize(static_cast<size_t>(frames));
        // Pulls out channel c: frame i of an interleaved file sits at i * channels + c.
        for (int64_t i = 0; i < frames; ++i)
          copy[static_cast<size_t>(i)] = audio.samples[static_cast<size_t>(i * audio.channels + c)];
      }
      const std::vector<float>& channel = audio.channels > 1 ? copy : audio.samples;
      // Each channel learns its own profile from the same time span.
      std::vector<uint8_t> profile = learnProfile(entry, channel, from, to, a.settings, nullptr);
      std::vector<float> out = renderWithProfile(entry, channel, profile, false, a.settings, nullptr);
      if (audio.channels == 1) {
        result.samples = std::move(out);
        continue;
      }
      // Copies at most outFrames samples, or fewer if the render is shorter; any remaining samples
      // stay zero.
      for (int64_t i = 0; i < outFrames && i < static_cast<int64_t>(out.size()); ++i)
        result.samples[static_cast<size_t>(i * audio.channels + c)] = out[static_cast<size_t>(i)];
    }
  } catch (const std::runtime_error& e) {
    // A runtime_error from learning or rendering ends the run with status 1 before any output file
    // is written.
    std::fprintf(stderr, "zrhost: %s\n", e.what());
    return 1;
  }
  if (!writeAudio(argv[4], result, error)) return std::fprintf(stderr, "zrhost: %s\n", error.c_str()), 1;
  // Printed only after the output file has been written.
  if (a.cpuTime) std::printf("cpu seconds %.3f\n", processCpuSeconds());
  return 0;
}

}  // namespace

// The editor window that the plug-in made inside `frame`.
HWND editorWindow(HWND frame) { return FindWindowExA(frame, nullptr, nullptr, nullptr); }

// Opens the effect's editor in a top-level window of its own, lets it
// paint, and writes what the screen shows to a PNG.
int editor(const char* dll, const char* out) {
  // The entry's result goes straight into the host, so a refused plug-in is detected through
  // host.effect() right after.
  PluginHost host(loadEntry(dll)(&PluginHost::callback));
  if (!host.effect()) {
    std::fprintf(stderr, "zrhost: the plug-in did not start\n");
    return 1;
  }
  // The host is started before the editor is queried or opened.
  host.start(44100.0f, 512);
  if (!(host.effect()->flags & effFlagsHasEditor)) {
    std::fprintf(stderr, "zrhost: the plug-in has no editor\n");
    return 1;
  }
  ERect* rect = nullptr;
  // The effect writes a pointer to its rectangle into rect; a null or empty rectangle means it
  // gave no size.
  host.dispatch(effEditGetRect, 0, 0, &rect);
  if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
    std::fprintf(stderr, "zrhost: the editor gave no size\n");
    return 1;
  }
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  HWND frame = win32::makeFrame(width, height);
  // Opening counts only if the effect answers 1 and a child window then exists inside the frame.
  if (!frame || host.dispatch(effEditOpen, 0, 0, frame) != 1 || !editorWindow(frame)) {
    std::fprintf(stderr, "zrhost: the editor did not open\n");
    return 1;
  }
  // Runs the message loop so the editor can paint before the capture.
  win32::pumpMessages(300);
  std::vector<uint32_t> pixels = win32::captureWindow(editorWindow(frame), width, height);
  // With bgra order, the high byte of each uint32 is alpha on a little-endian machine; setting it
  // to 0xFF makes the PNG opaque whatever the capture held there.
  for (uint32_t& p : pixels) p |= 0xFF000000u;  // the screen is opaque
  // The editor is closed and the frame destroyed before writing, whether or not the capture
  // succeeded.
  host.dispatch(effEditClose);
  DestroyWindow(frame);
  if (pixels.empty() || !ZR_writePng(out, pixels.data(), width, height, ZR_PngOrder::bgra)) {
    std::fprintf(stderr, "zrhost: cannot capture the editor to '%s'\n", out);
    return 1;
  }
  std::printf("zrhost: editor captured to %s (%dx%d)\n", out, width, height);
  return 0;
}

// Each command checks its own argument count: check needs a DLL, denoise validates the rest
// itself, and editor needs exactly a DLL and an output path.
int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "check") == 0) return check(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "denoise") == 0) return denoise(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "editor") == 0) return editor(argv[2], argv[3]);
  std::fprintf(stderr, "usage: zrhost check DLL\n       zrhost denoise DLL IN OUT [options]\n"
                       "       zrhost editor DLL OUT.png\n");
  return 2;
}
