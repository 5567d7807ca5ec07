// zrrt: runs the module's real-time audio layer from outside, as a
// stand-alone audio program would.  It loads the DLL with LoadLibrary,
// registers both back-ends and either lists every audio system with its
// modes and channels, or runs one of them for a while, passing its inputs
// through to its outputs or playing a test tone.
//
//   zrrt [--dll PATH] [--batch] list
//   zrrt [--dll PATH] [--batch] run SYSTEM MODE SECONDS [--tone HZ | --through]
//
// SYSTEM is a system's number or name as listed, MODE a mode's number.
// --batch answers the module's error boxes itself, printing their text, so
// that a driver failure cannot wait for a user.  Exit status: 0 on success,
// 1 when a device or driver fails, 2 for a usage error.
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zrrt_view.h"

namespace {

using zrrt::Chan;
using zrrt::Error;
using zrrt::Mode;
using zrrt::Rts;

// The tone's phase is wrapped modulo this value after every sample, so the sine's argument stays
// below 2π however long the run lasts.
const double kTwoPi = 6.283185307179586;

#if defined(__x86_64__)
// This is the module loaded by a 64-bit build unless --dll names another.
const char kDefaultDll[] = "ZuverAduz64.dll";
#else
const char kDefaultDll[] = "ZuverAduz.dll";
#endif

// These are the four exports that load() resolves. main() uses the class inits and process() uses
// copyBuffer, so load() must have succeeded before either runs.
struct Module {
  // This is the module's own list of real-time systems. systems() walks it only after main has
  // called both class inits.
  zrrt::Chain* instances = nullptr;
  zrrt::CopyBuffer copyBuffer = nullptr;
  zrrt::ClassInit waveClassInit = nullptr;
  zrrt::ClassInit asioClassInit = nullptr;
} module;

// What the processing function works with; set up before the start, read
// on the audio thread.
struct Session {
  // This is the system being run; process() reads its input and output lists on the audio thread.
  Rts* rts = nullptr;
  // When tone is set, process() generates a sine instead of passing inputs through. step is
  // radians per sample, 2π·Hz/rate, so 1000 Hz at 48000 Hz gives about 0.1309.
  bool tone = false;
  double phase = 0.0, step = 0.0;
  // The buffer is sized to the mode's frame count before the start, so the audio thread never
  // allocates; toneChan points at its data.
  std::vector<float> toneSamples;
  Chan toneChan = {};
  // These counters are atomic because the audio thread increments them while the main thread reads
  // them after the stop.
  std::atomic<long> calls{0};
  std::atomic<long> failedCopies{0};
} session;

// Once per buffer, on the back-end's audio thread: no allocation, no I/O.
void process() {
  ++session.calls;
  Rts* rts = session.rts;
  // One buffer of samples is generated per call, at amplitude 0.25, and that same buffer is copied
  // to every output, so all outputs carry the same tone.
  if (session.tone) {
    for (float& s : session.toneSamples) {
      s = static_cast<float>(0.25 * std::sin(session.phase));
      session.phase = std::fmod(session.phase + session.step, kTwoPi);
    }
    zrrt::forEach<Chan>(rts->outputs, [](Chan* out) {
      if (module.copyBuffer(out, &session.toneChan) == nullptr) ++session.failedCopies;
    });
  } else {
    // Pass-through pairs outputs with inputs round-robin: with 2 inputs and 4 outputs, outputs 0
    // to 3 take inputs 0, 1, 0, 1. With no inputs, every output counts as a refused copy.
    int k = 0;
    zrrt::forEach<Chan>(rts->outputs, [&](Chan* out) {
      Chan* in = rts->inputs.count ? zrrt::nth<Chan>(rts->inputs, k++ % rts->inputs.count) : nullptr;
      if (!in || module.copyBuffer(out, in) == nullptr) ++session.failedCopies;
    });
  }
}

// The cast goes through void* so that one helper can yield both the data pointer (the instances
// list) and the function pointers from GetProcAddress.
template <class T>
T symbol(HMODULE dll, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Returns false, after printing why, when the DLL does not load or when any one of the four
// exports is absent; main then exits with status 1.
bool load(const char* path) {
  HMODULE dll = LoadLibraryA(path);
  if (!dll) {
    std::fprintf(stderr, "zrrt: cannot load '%s' (error %lu)\n", path, GetLastError());
    return false;
  }
  module.instances = symbol<zrrt::Chain*>(dll, zrrt::kInstances);
  module.copyBuffer = symbol<zrrt::CopyBuffer>(dll, zrrt::kCopyBuffer);
  module.waveClassInit = symbol<zrrt::ClassInit>(dll, zrrt::kWaveClassInit);
  module.asioClassInit = symbol<zrrt::ClassInit>(dll, zrrt::kAsioClassInit);
  if (!module.instances || !module.copyBuffer || !module.waveClassInit || !module.asioClassInit) {
    std::fprintf(stderr, "zrrt: '%s' does not export the real-time audio layer\n", path);
    return false;
  }
  return true;
}

// A null Error carries no text, so a placeholder is printed in its place.
const char* text(Error e) { return e ? e : "(no message)"; }
// Success is signalled by the exact text "Operation OK", not by a null pointer; a null or any
// other text counts as a failure.
bool ok(Error e) { return e && std::strcmp(e, "Operation OK") == 0; }

// Answers the module's "ERROR" boxes of this process, printing their text.
DWORD WINAPI answerBoxes(void*) {
  // The loop polls every 50 ms for the life of the process; the thread is never joined and ends
  // when the process exits.
  for (;;) {
    // A box is answered only if its dialog titled "ERROR" belongs to this process, so another
    // program's box is left alone.
    HWND box = FindWindowA("#32770", "ERROR");
    DWORD pid = 0;
    if (box) GetWindowThreadProcessId(box, &pid);
    if (box && pid == GetCurrentProcessId()) {
      char message[4096] = "";
      GetDlgItemTextA(box, 0xFFFF, message, sizeof message);  // the box's text
      // Line breaks are flattened so each message prints as one stderr line.
      for (char* p = message; *p; ++p)
        if (*p == '\n' || *p == '\r') *p = ' ';
      std::fprintf(stderr, "zrrt: the module reported: %s\n", message);
      std::fflush(stderr);
      // A WM_COMMAND carrying IDOK closes the box as a click on OK would. SendMessage returns
      // after the box has handled it, so the same box is not found again on the next poll.
      SendMessageA(box, WM_COMMAND, IDOK, 0);
    }
    Sleep(50);
  }
}

// Decodes the format word laid out as in Chan: byte 0 is the stride, byte 1 the bits, byte 2 the
// filler bits, and a nonzero top byte means float. For example, 0x1002004 gives "32-bit float,
// stride 4", and 0x081804 gives "24 bit in 32, stride 4".
std::string formatText(uint32_t format) {
  char t[96];
  int stride = format & 0xFF, bits = format >> 8 & 0xFF, filler = format >> 16 & 0xFF;
  if (format >> 24)
    std::snprintf(t, sizeof t, "%d-bit float, stride %d", bits, stride);
  else if (filler)
    std::snprintf(t, sizeof t, "%d bit in %d, stride %d", bits, bits + filler, stride);
  else
    std::snprintf(t, sizeof t, "%d bit, stride %d", bits, stride);
  return t;
}

void printChannels(const char* what, zrrt::Chain& list) {
  std::printf("  %s: %d\n", what, list.count);
  zrrt::forEach<Chan>(list, [](Chan* c) {
    // The temporary std::string lives until the end of the full expression, so its c_str() stays
    // valid while printf runs. A zero format prints the name alone.
    std::printf("    %s%s\n", c->name, c->format ? (" (" + formatText(c->format) + ")").c_str() : "");
  });
}

// The systems are copied in list order, so their indices here are the numbers that list() prints
// and findSystem() accepts.
std::vector<Rts*> systems() {
  std::vector<Rts*> all;
  zrrt::forEach<Rts>(*module.instances, [&](Rts* r) { all.push_back(r); });
  return all;
}

// Each system is opened with init, described and closed with exit. One whose init fails is counted
// and skipped without exit, and any failure makes the status 1. Only the inputs are printed here.
int list() {
  std::vector<Rts*> all = systems();
  std::printf("%zu audio systems\n", all.size());
  int failures = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    Rts* rts = all[i];
    std::printf("%zu: %s\n", i, rts->name);
    Error e = rts->init();
    if (!ok(e)) {
      std::printf("  cannot open: %s\n", text(e));
      ++failures;
      continue;
    }
    std::printf("  modes: %d\n", rts->modes.count);
    int m = 0;
    zrrt::forEach<Mode>(rts->modes,
                        [&](Mode* mode) { std::printf("    %d: %s, %d frames\n", m++, mode->description, mode->frames); });
    printChannels("inputs", rts->inputs);
    rts->exit();
  }
  return failures ? 1 : 0;
}

Rts* findSystem(const char* which) {
  std::vector<Rts*> all = systems();
  char* end = nullptr;
  // The argument is taken as an index only when all of it parses as a decimal number. "2" picks
  // the third system, and an out-of-range number gives null without trying names; "2x" falls
  // through to matching names.
  long n = std::strtol(which, &end, 10);
  if (end != which && !*end) return n >= 0 && n < static_cast<long>(all.size()) ? all[static_cast<size_t>(n)] : nullptr;
  for (Rts* r : all)
    if (std::strcmp(r->name, which) == 0) return r;
  return nullptr;
}

// Calls the system in this order: init, pick the mode, fill the session, mode() to start, sleep,
// free() to stop, exit. The session must be filled before mode(), since process() may run from
// that call on.
int run(const char* which, int modeNumber, double seconds, double toneHz) {
  Rts* rts = findSystem(which);
  if (!rts) {
    std::fprintf(stderr, "zrrt: no audio system '%s' (see 'zrrt list')\n", which);
    return 1;
  }
  Error e = rts->init();
  if (!ok(e)) {
    std::fprintf(stderr, "zrrt: cannot open '%s': %s\n", rts->name, text(e));
    return 1;
  }
  // nth yields null when modeNumber is not below the mode count.
  Mode* mode = zrrt::nth<Mode>(rts->modes, modeNumber);
  if (!mode) {
    std::fprintf(stderr, "zrrt: '%s' has no mode %d (it has %d)\n", rts->name, modeNumber, rts->modes.count);
    rts->exit();
    return 1;
  }
  session.rts = rts;
  session.tone = toneHz > 0;
  // A negative frame count gives an empty tone buffer.
  session.toneSamples.assign(static_cast<size_t>(mode->frames > 0 ? mode->frames : 0), 0.0f);
  session.toneChan.data = reinterpret_cast<unsigned char*>(session.toneSamples.data());
  session.toneChan.count = mode->frames;
  // Traced through formatText, this value is stride 4, 32 bits, no filler, float.
  session.toneChan.format = 0x1002004;  // 32-bit float, stride 4
  // 48000 Hz is assumed when the mode reports no positive rate.
  session.step = kTwoPi * toneHz / (mode->rate > 0 ? mode->rate : 48000);
  std::printf("running '%s' in mode %d (%s) for %g s: %s\n", rts->name, modeNumber, mode->description, seconds,
              session.tone ? "test tone" : "pass-through");
  e = rts->mode(mode);
  if (!ok(e)) {
    std::fprintf(stderr, "zrrt: cannot start '%s' in mode %d (%s): %s\n", rts->name, modeNumber, mode->description,
                 text(e));
    rts->exit();
    return 1;
  }
  printChannels("outputs", rts->outputs);
  std::fflush(stdout);
  DWORD start = GetTickCount();
  // The duration is truncated to whole milliseconds; main limits it to 3600 s.
  Sleep(static_cast<DWORD>(seconds * 1000));
  e = rts->free();
  // The DWORD subtraction is unsigned, so the elapsed time stays right even if the tick count
  // wraps during the run.
  double ran = (GetTickCount() - start) / 1000.0;
  // calls is read after free(), so the count includes the buffers delivered up to the stop.
  long calls = session.calls;
  if (!ok(e)) {
    std::fprintf(stderr, "zrrt: cannot stop '%s': %s\n", rts->name, text(e));
    return 1;
  }
  rts->exit();
  std::printf("%ld buffers in %.1f s (%.0f per second), %ld copies refused\n", calls, ran, calls / ran,
              session.failedCopies.load());
  // A run in which process() was never called fails even though every call to the system
  // succeeded.
  if (calls == 0) {
    std::fprintf(stderr, "zrrt: '%s' delivered no buffer\n", rts->name);
    return 1;
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: zrrt [--dll PATH] [--batch] list\n"
               "       zrrt [--dll PATH] [--batch] run SYSTEM MODE SECONDS [--tone HZ | --through]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dll = kDefaultDll;
  std::vector<std::string> args;
  bool batch = false;
  // Options may appear anywhere among the arguments. --dll takes the next argument only if one
  // follows; as the last argument it stays positional and leads to a usage error.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dll") == 0 && i + 1 < argc)
      dll = argv[++i];
    else if (std::strcmp(argv[i], "--batch") == 0)
      batch = true;
    else
      args.push_back(argv[i]);
  }
  // Usage is checked before the DLL is loaded, so a bare "zrrt" needs no module.
  if (args.empty()) return usage();
  if (!load(dll)) return 1;
  // The box-answering thread starts before the class inits, so boxes raised during registration
  // are answered too.
  if (batch) CreateThread(nullptr, 0, answerBoxes, nullptr, 0, nullptr);
  Error e = module.waveClassInit(process);
  // A back-end that fails to register only warns; the other back-end's systems can still be listed
  // and run.
  if (!ok(e)) std::fprintf(stderr, "zrrt: the wave devices cannot be registered: %s\n", text(e));
  e = module.asioClassInit(process);
  if (!ok(e)) std::fprintf(stderr, "zrrt: the ASIO drivers cannot be registered: %s\n", text(e));
  if (args[0] == "list" && args.size() == 1) return list();
  // The run arguments are SYSTEM MODE SECONDS, optionally followed by --tone HZ or --through; four
  // arguments mean pass-through.
  if (args[0] == "run" && (args.size() == 4 || args.size() == 5 || args.size() == 6)) {
    double toneHz = 0;
    if (args.size() >= 5) {
      if (args[4] == "--tone" && args.size() == 6)
        toneHz = std::atof(args[5].c_str());
      else if (args[4] != "--through" || args.size() != 5)
        return usage();
      // atof yields 0 for a non-number, so a bad --tone value is a usage error.
      if (args[4] == "--tone" && toneHz <= 0) return usage();
    }
    char* end = nullptr;
    long modeNumber = std::strtol(args[2].c_str(), &end, 10);
    double seconds = std::atof(args[3].c_str());
    // Trailing characters in the mode are rejected. The negated range test also rejects a NaN
    // duration, and durations must lie in (0, 3600] seconds.
    if (*end || modeNumber < 0 || !(seconds > 0 && seconds <= 3600)) return usage();
    return run(args[1].c_str(), static_cast<int>(modeNumber), seconds, toneHz);
  }
  return usage();
}
