// A test host that records the callback calls it gets, and effects built on
// AudioEffectX for the VST layer's tests: a minimal one that keeps every
// default, and one that records each operation the dispatcher reaches.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "audio_effect.h"

namespace vsttest {

// One call of the host callback, as the host saw it.
struct HostCall {
  AEffect* effect;
  int32_t opcode;
  int32_t index;
  intptr_t value;
  void* ptr;
  float opt;
};

// The host: answers `answer` to every opcode and keeps the calls.
struct TestHost {
  static inline std::vector<HostCall> calls;
  static inline intptr_t answer = 0;

  static intptr_t VSTCALLBACK callback(AEffect* effect, int32_t opcode, int32_t index,
                                       intptr_t value, void* ptr, float opt) {
    calls.push_back({effect, opcode, index, value, ptr, opt});
    return answer;
  }

  static void reset(intptr_t newAnswer) {
    calls.clear();
    answer = newAnswer;
  }
};

// What the effects and editors below did, in order, across objects.
inline std::vector<std::string>& events() {
  static std::vector<std::string> list;
  return list;
}

// Pointers the tests hand to the dispatcher, shown by name in the records.
alignas(16) inline char ptrTarget[64];
alignas(16) inline char valueTarget[64];

inline std::string describe(const void* p) {
  if (p == nullptr) return "0";
  if (p == ptrTarget) return "P";
  if (p == valueTarget) return "V";
  return "?";
}

template <class T>
std::string describe(T v) {
  if constexpr (std::is_pointer_v<T>) {
    return describe(static_cast<const void*>(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  } else {
    return std::to_string(v);
  }
}

template <class... A>
void record(const char* name, A... args) {
  std::string text = std::string(name) + "(";
  bool first = true;
  ((text += (first ? "" : ",") + describe(args), first = false), ...);
  events().push_back(text + ")");
}

// Keeps every default; processReplacing doubles the first input into both
// outputs so the static entry's routing shows.
class MinimalEffect : public AudioEffectX {
 public:
  MinimalEffect(audioMasterCallback host, int32_t programs = 1, int32_t params = 2)
      : AudioEffectX(host, programs, params) {}
  ~MinimalEffect() override { events().push_back("~MinimalEffect"); }

  void processReplacing(float** inputs, float** outputs, int32_t frames) override {
    for (int32_t i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = 2 * inputs[0][i];
  }
  void close() override { events().push_back("close()"); }

  // The protected state, for checks.
  float rate() const { return sampleRate; }
  int32_t block() const { return blockSize; }
  int32_t program() const { return curProgram; }
  audioMasterCallback host() const { return audioMaster; }
};

// One recorded operation a line: its name and arguments go to events(), and
// it answers `answer`.
#define RECORDED(Result, name, params, answer, ...) \
  Result name params override {                     \
    record(#name, ##__VA_ARGS__);                   \
    return answer;                                  \
  }
#define RECORDED_VOID(name, params, ...) \
  void name params override { record(#name, ##__VA_ARGS__); }

// Records every operation the dispatcher and the static entries reach and
// answers with the configured results.
class RecordingEffect : public AudioEffectX {
 public:
  explicit RecordingEffect(audioMasterCallback host, int32_t programs = 1)
      : AudioEffectX(host, programs, 2) {}

  bool boolResult = true;
  int32_t intResult = 0x1234567;

  RECORDED_VOID(open, ())
  RECORDED_VOID(close, ())
  RECORDED_VOID(suspend, ())
  RECORDED_VOID(resume, ())
  RECORDED_VOID(setSampleRate, (float rate), rate)
  RECORDED_VOID(setBlockSize, (int32_t size), size)
  RECORDED_VOID(process, (float** in, float** out, int32_t frames), in[0], out[0], frames)
  RECORDED_VOID(processReplacing, (float** in, float** out, int32_t frames), in[0], out[0], frames)
  RECORDED_VOID(processDoubleReplacing, (double** in, double** out, int32_t frames), in[0], out[0], frames)
  RECORDED_VOID(setParameter, (int32_t index, float value), index, value)
  RECORDED(float, getParameter, (int32_t index), 0.625f, index)
  RECORDED(int32_t, getProgram, (), intResult)
  RECORDED_VOID(setProgram, (int32_t program), program)
  RECORDED_VOID(setProgramName, (char* name), name)
  RECORDED_VOID(getProgramName, (char* name), name)
  RECORDED_VOID(getParameterLabel, (int32_t index, char* text), index, text)
  RECORDED_VOID(getParameterDisplay, (int32_t index, char* text), index, text)
  RECORDED_VOID(getParameterName, (int32_t index, char* text), index, text)
  RECORDED(int32_t, getChunk, (void** data, bool isPreset), intResult, data, isPreset)
  RECORDED(int32_t, setChunk, (void* data, int32_t size, bool isPreset), intResult, data, size, isPreset)
  RECORDED(int32_t, processEvents, (void* events), intResult, events)
  RECORDED(bool, canParameterBeAutomated, (int32_t index), boolResult, index)
  RECORDED(bool, string2parameter, (int32_t index, char* text), boolResult, index, text)
  RECORDED(bool, getProgramNameIndexed, (int32_t category, int32_t index, char* text), boolResult, category, index, text)
  RECORDED(bool, getInputProperties, (int32_t index, void* p), boolResult, index, p)
  RECORDED(bool, getOutputProperties, (int32_t index, void* p), boolResult, index, p)
  RECORDED(int32_t, getPlugCategory, (), intResult)
  RECORDED(bool, offlineNotify, (void* files, int32_t count, bool start), boolResult, files, count, start)
  RECORDED(bool, offlinePrepare, (void* tasks, int32_t count), boolResult, tasks, count)
  RECORDED(bool, offlineRun, (void* tasks, int32_t count), boolResult, tasks, count)
  RECORDED(bool, processVariableIo, (void* io), boolResult, io)
  RECORDED(bool, setSpeakerArrangement, (VstSpeakerArrangement* in, VstSpeakerArrangement* out), boolResult, in, out)
  RECORDED(bool, setBypass, (bool onOff), boolResult, onOff)
  RECORDED(bool, getEffectName, (char* text), boolResult, text)
  RECORDED(bool, getVendorString, (char* text), boolResult, text)
  RECORDED(bool, getProductString, (char* text), boolResult, text)
  RECORDED(int32_t, getVendorVersion, (), intResult)
  RECORDED(intptr_t, vendorSpecific, (int32_t a, intptr_t b, void* p, float f), intResult, a, b, p, f)
  RECORDED(int32_t, canDo, (char* text), intResult, text)
  RECORDED(int32_t, getGetTailSize, (), intResult)
  RECORDED(bool, getParameterProperties, (int32_t index, void* p), boolResult, index, p)
  RECORDED(int32_t, getVstVersion, (), intResult)
  RECORDED(int32_t, getMidiProgramName, (int32_t channel, void* p), intResult, channel, p)
  RECORDED(int32_t, getCurrentMidiProgram, (int32_t channel, void* p), intResult, channel, p)
  RECORDED(int32_t, getMidiProgramCategory, (int32_t channel, void* p), intResult, channel, p)
  RECORDED(bool, hasMidiProgramsChanged, (int32_t channel), boolResult, channel)
  RECORDED(bool, getMidiKeyName, (int32_t channel, void* p), boolResult, channel, p)
  RECORDED(bool, beginSetProgram, (), boolResult)
  RECORDED(bool, endSetProgram, (), boolResult)
  RECORDED(bool, getSpeakerArrangement, (VstSpeakerArrangement** in, VstSpeakerArrangement** out), boolResult, in, out)
  RECORDED(int32_t, getNextShellPlugin, (char* name), intResult, name)
  RECORDED(int32_t, startProcess, (), intResult)
  RECORDED(int32_t, stopProcess, (), intResult)
  RECORDED(int32_t, setTotalSampleToProcess, (int32_t value), intResult, value)
  RECORDED(bool, setPanLaw, (int32_t type, float value), boolResult, type, value)
  RECORDED(int32_t, beginLoadBank, (void* p), intResult, p)
  RECORDED(int32_t, beginLoadProgram, (void* p), intResult, p)
  RECORDED(bool, setProcessPrecision, (int32_t precision), boolResult, precision)
  RECORDED(int32_t, getNumMidiInputChannels, (), intResult)
  RECORDED(int32_t, getNumMidiOutputChannels, (), intResult)
#undef RECORDED
#undef RECORDED_VOID
};

// An editor that records the calls it gets, prefixed "editor.", and answers
// with the configured result.  A key event shows as its three fields.
class RecordingEditor : public AEffEditor {
 public:
  explicit RecordingEditor(AudioEffect* effect) : AEffEditor(effect) {}
  ~RecordingEditor() override { events().push_back("~RecordingEditor"); }

  bool result = true;

  bool getRect(ERect** rect) override {
    record("editor.getRect", rect);
    return result;
  }
  bool open(void* parent) override {
    record("editor.open", parent);
    return result;
  }
  void close() override { record("editor.close"); }
  void idle() override { record("editor.idle"); }
  bool onKeyDown(VstKeyCode& key) override {
    record("editor.onKeyDown", key.character, int(key.virt), int(key.modifier));
    return result;
  }
  bool onKeyUp(VstKeyCode& key) override {
    record("editor.onKeyUp", key.character, int(key.virt), int(key.modifier));
    return result;
  }
  bool setKnobMode(int32_t mode) override {
    record("editor.setKnobMode", mode);
    return result;
  }
};

// An editor that only reports its destruction.
class CountedEditor : public AEffEditor {
 public:
  explicit CountedEditor(AudioEffect* effect) : AEffEditor(effect) {}
  ~CountedEditor() override { events().push_back("~CountedEditor"); }
};

}  // namespace vsttest
