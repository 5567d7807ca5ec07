// The denoising protocol shared by zuver-aduz and zrhost, so both drive a
// plug-in identically: learn the noise with one instance over a span of the
// signal, then render the whole signal from its start in a fresh instance
// that is given the learnt state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZR_host_contract.h"
#include "vst2_interface.h"

typedef AEffect* (*VstEntry)(audioMasterCallback);

struct DenoiseSettings {
  float sampleRate = 44100.0f;
  int32_t block = 512;
  float level = 0.0f;
  bool levelGiven = false;  // with a preset, the preset's level unless given
  bool compensate = true;   // cut the plug-in's delay from the front
};


typedef std::function<void(int64_t frames)> ProgressFn;

// Returns the plug-in's state after learning over [from, to) frames, with
// the level set.  Throws std::runtime_error when the plug-in cannot load.
std::vector<uint8_t> learnProfile(VstEntry entry, const std::vector<float>& signal, int64_t from, int64_t to,
                                  const DenoiseSettings& settings, const ProgressFn& progress);

// Renders the whole signal with the given state and flushes the plug-in's
// tail: the result has the signal's length with compensation, and the
// signal's length plus the plug-in's latency without.  `fromPreset` keeps the
// state's own level unless the settings give one.
std::vector<float> renderWithProfile(VstEntry entry, const std::vector<float>& signal,
                                     const std::vector<uint8_t>& profile, bool fromPreset,
                                     const DenoiseSettings& settings, const ProgressFn& progress);

class PluginHost;

// The same render as it goes: the signal handed over in stretches of any
// length, the output given back as it is ready.  The plug-in hears the same
// host calls as renderWithProfile makes (every call `block` frames but the
// last), so the output is the same, bit for bit, however the signal is cut.
class DenoiseStream {
 public:
  // Throws std::runtime_error when the plug-in cannot load or refuses the
  // profile.
  DenoiseStream(VstEntry entry, const std::vector<uint8_t>& profile, bool fromPreset,
                const DenoiseSettings& settings, ProgressFn progress);
  ~DenoiseStream();
  DenoiseStream(const DenoiseStream&) = delete;
  DenoiseStream& operator=(const DenoiseStream&) = delete;

  // The next `frames` frames of the signal.  Writes the output frames that
  // are ready to `out`, at most `frames` + block - 1, and returns how many.
  int64_t push(const float* in, int64_t frames, float* out);
  // The end of the signal: the plug-in's delay flushed with silence.  Writes
  // the rest of the output to `out`, at most block + the latency, and
  // returns how many.
  int64_t finish(float* out);
  int32_t block() const { return block_; }

 private:
  // n frames (whole calls but for the last, n <= the scratch stretch) from
  // `in` through the plug-in; their output after the frames still skipped
  // goes to out, and the count written is returned.
  int64_t run(const float* in, int64_t n, float* out);

  std::unique_ptr<PluginHost> host_;
  int32_t block_;
  int64_t stretch_;                 // most frames run at once, whole calls
  int64_t skip_;                    // output frames still to leave out
  std::vector<float> pending_;      // the start of a call still short of `block`
  int64_t pendingFrames_ = 0;
  std::vector<float> out1_, ahead_; // the second channel; output still skipped
  ProgressFn progress_;
};

// The span [from, to) of the signal played forwards, backwards, forwards...
// until it lasts `frames` (or the span itself, if longer): a learn span
// shorter than asked for still lets the thresholds settle.  Turning at the
// ends keeps the signal continuous, and a noise reversed has the same
// spectrum.  Empty for an empty span.
std::vector<float> playBackAndForth(const std::vector<float>& signal, int64_t from, int64_t to, int64_t frames);
