// zuver-aduz: the command-line denoiser.  It loads the plug-in through its
// VST 2 entry and drives it exactly as a host does: it learns the noise from
// a span of the file with one instance, then renders the whole file from its
// start with the learnt profile in a fresh instance, reading and writing a
// stretch at a time.
//
// Every check that can fail runs before the work starts (names, output
// format, folders, preset), and the results are written to temporary files
// renamed at the end, so a failure leaves the input and any earlier output
// as they were.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_effect.h"  // the plug-in's entry, linked in
#include "denoise_session.h"
#include "files.h"
#include "preset.h"
#include "sound_file.h"

namespace {

// By default, learning uses the first second of the input, at level 0, in 512-frame host calls,
// with latency compensation on.
struct Options {
  std::string in, out;
  double learnStart = 0.0, learnEnd = 1.0;
  // This tells an explicit learn span from the default one, so that it can be refused alongside
  // --preset.
  bool learnRangeGiven = false;
  // This is passed on in the settings, and it decides whether a loaded preset is saved again with
  // the given level.
  bool levelGiven = false;
  float level = 0.0f;
  int32_t block = 512;
  bool compensate = true;
  int rate = 44100;  // of a headerless input
  bool rateGiven = false;
  std::string savePreset, preset;
  std::string format;  // "" follows the output's extension
};

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

void warn(const std::string& message) { std::fprintf(stderr, "zuver-aduz: warning: %s\n", message.c_str()); }

void usage(FILE* to) {
  std::fprintf(to,
               "usage: zuver-aduz denoise IN OUT [options]\n"
               "  Learns the noise from the start of IN, then gates all of IN into OUT.\n"
               "  OUT's format follows its extension: .wav, .flac, .aiff, .ogg, or .raw (headerless\n"
               "  32-bit float, little-endian); IN may be any of these too.\n"
               "options:\n"
               "  --learn-seconds S        learn from the first S seconds (default 1.0)\n"
               "  --learn START:END        learn from START to END seconds\n"
               "  --level L                threshold offset, 0..1 (default 0)\n"
               "  --block N                host call size in frames, 1..65536 (default 512)\n"
               "  --no-latency-compensation  keep the plug-in's 511-sample delay (OUT is 511 longer)\n"
               "  --save-preset F          save the learnt profile and settings as a .fxp preset\n"
               "  --preset F               use a saved profile instead of learning\n"
               "  --format wav|flac|aiff|ogg|float-wav|raw  output format, whatever OUT's extension\n"
               "  --rate R                 sample rate of a .raw input (default 44100)\n");
}

// For example, 1.5 prints as "1.5" and 1/3 as "0.3333".
std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", s);
  return text;
}

// Rejects empty text, trailing characters and NaN. It also rejects infinities, including
// overflowing input such as "1e999", which strtod turns into infinity.
double number(const std::string& text, const char* what) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end || std::isnan(v)) fail(std::string("invalid ") + what + " '" + text + "': not a number");
  if (!std::isfinite(v)) fail(std::string("invalid ") + what + " '" + text + "': out of range");
  return v;
}

// For example, "0.5:2" learns from 0.5 s to 2 s; a start past the file's end is caught later, in
// learnSpan.
void parseLearnRange(const std::string& range, Options& o) {
  const std::string invalid = "invalid learn range '" + range + "': ";
  size_t colon = range.find(':');
  if (colon == std::string::npos) fail(invalid + "expected START:END in seconds");
  o.learnStart = number(range.substr(0, colon), "learn start");
  o.learnEnd = number(range.substr(colon + 1), "learn end");
  if (o.learnStart < 0) fail(invalid + "the start is before the file's start");
  if (o.learnEnd <= o.learnStart) fail(invalid + "the end must come after the start");
  o.learnRangeGiven = true;
}

Options parse(int argc, char** argv) {
  // --help or -h is recognised only as the first argument. Any other first argument that is not
  // "denoise" prints the usage and exits with status 2.
  if (argc < 2 || std::strcmp(argv[1], "denoise") != 0) {
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
      usage(stdout);
      std::exit(0);
    }
    usage(stderr);
    std::exit(2);
  }
  Options o;
  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) fail(std::string("missing value after ") + name);
      // Advancing i here makes the loop skip the value, so argv[i] in the messages below is that
      // value.
      return argv[++i];
    };
    if (a == "--learn-seconds") {
      // A later --learn or --learn-seconds replaces an earlier one.
      o.learnStart = 0.0;
      o.learnEnd = number(value("--learn-seconds"), "learn length");
      if (o.learnEnd <= 0) fail("invalid learn length '" + std::string(argv[i]) + "': it must be positive");
      o.learnRangeGiven = true;
    } else if (a == "--learn") {
      parseLearnRange(value("--learn"), o);
    } else if (a == "--level") {
      double l = number(value("--level"), "level");
      if (l < 0 || l > 1) fail("invalid level '" + std::string(argv[i]) + "': it must be between 0 and 1");
      o.level = static_cast<float>(l);
      o.levelGiven = true;
    } else if (a == "--block") {
      double b = number(value("--block"), "block size");
      // A whole-number test on the double rejects values such as "512.5" and "1e9".
      if (b != std::floor(b) || b < 1 || b > 65536)
        fail("invalid block size '" + std::string(argv[i]) + "': it must be a whole number from 1 to 65536");
      o.block = static_cast<int32_t>(b);
    } else if (a == "--rate") {
      double r = number(value("--rate"), "sample rate");
      if (r != std::floor(r) || r < 1 || r > 1000000)
        fail("invalid sample rate '" + std::string(argv[i]) + "': it must be a whole number of Hz up to 1000000");
      o.rate = static_cast<int>(r);
      o.rateGiven = true;
    } else if (a == "--no-latency-compensation") {
      o.compensate = false;
    } else if (a == "--save-preset") {
      o.savePreset = value("--save-preset");
    } else if (a == "--preset") {
      o.preset = value("--preset");
    } else if (a == "--format") {
      o.format = value("--format");
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      fail("unknown option '" + a + "' (see zuver-aduz --help)");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2)
    fail("denoise needs an input and an output file (" + std::to_string(positional.size()) + " given)");
  o.in = positional[0];
  o.out = positional[1];
  if (!o.preset.empty() && o.learnRangeGiven) fail("--preset and a learn span exclude each other");
  if (o.rateGiven && !hasExtension(o.in, ".raw"))
    fail("--rate is for a headerless '.raw' input; '" + o.in + "' carries its own rate");
  return o;
}

// No file the run writes may be one it reads or another it writes.
void checkNamesApart(const Options& o) {
  // Only the pairs that could destroy a file are compared: the output against the input and the
  // preset, and a saved preset against the input and the output.
  if (samePlace(o.in, o.out)) fail("the output would overwrite the input '" + o.in + "'");
  if (!o.preset.empty() && samePlace(o.preset, o.out)) fail("the output would overwrite the preset '" + o.preset + "'");
  if (o.savePreset.empty()) return;
  if (samePlace(o.savePreset, o.in)) fail("the saved preset would overwrite the input '" + o.in + "'");
  if (samePlace(o.savePreset, o.out)) fail("the saved preset and the output are the same file '" + o.out + "'");
}

class Progress {
 public:
  // The bar is drawn only when stderr is a terminal and there is work to count; done_ still
  // accumulates otherwise.
  explicit Progress(int64_t total) : total_(total), show_(isatty(2) && total > 0) {}
  void advance(int64_t n) {
    done_ += n;
    if (!show_) return;
    // For example, 250 frames done of 1000 gives 25 %, drawn as 10 of the 40 bars.
    int percent = static_cast<int>(100 * done_ / total_);
    // The bar is redrawn only when the whole percentage changes, which keeps the output small for
    // small advances.
    if (percent == last_) return;
    last_ = percent;
    int bars = percent * 40 / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", bars, "########################################", 40 - bars, "", percent);
    if (done_ >= total_) std::fputc('\n', stderr);
    std::fflush(stderr);
  }

 private:
  int64_t total_, done_ = 0;
  bool show_;
  int last_ = -1;
};

// The frames to learn from, [from, to), and how long the learner hears
// them: a span that runs past the file's end is played back and forth for
// its whole length, up to kMostHeard seconds, by when the thresholds have
// long settled.
struct LearnSpan {
  // heard may exceed to − from when the span runs past the file's end.
  int64_t from = 0, to = 0, heard = 0;
};

const double kMostHeard = 10.0;

// For example, take a 0.5 s file at 44100 Hz with the default 0 to 1 s span. Then from is 0, end
// is 44100, to is 22050 and heard is 44100, so the half second is played back and forth to fill
// one second. A 30 s span inside a 60 s file is heard once at its full 1323000 frames, even beyond
// 10 s.
LearnSpan learnSpan(const Options& o, const Sound& input) {
  const double rate = input.sampleRate, frames = static_cast<double>(input.frames), length = frames / rate;
  const std::string asked = seconds(o.learnStart) + " to " + seconds(o.learnEnd) + " s";
  LearnSpan span;
  // Bounded before rounding, so that no span is too long to count in frames.
  span.from = std::llround(std::min(o.learnStart * rate, frames));
  // The end may run past the file by at most kMostHeard seconds, which bounds how long the learner
  // can hear a span played back and forth.
  const int64_t end = std::llround(std::min(o.learnEnd * rate, frames + kMostHeard * rate));
  if (span.from >= input.frames)
    fail("the learn span (" + asked + ") starts after the end of '" + o.in + "' (" + seconds(length) + " s long)");
  if (end <= span.from) fail("the learn span (" + asked + ") is shorter than one sample");
  span.to = std::min(end, input.frames);
  const int64_t most = std::llround(kMostHeard * rate);
  span.heard = std::max(span.to - span.from, std::min(end - span.from, most));
  if (end > input.frames)
    warn("'" + o.in + "' is only " + seconds(length) + " s long, shorter than the learn span (" + asked +
         "): learning from " + seconds(span.from / rate) + " to " + seconds(length) + " s" +
         (span.heard > span.to - span.from ? ", played back and forth" : ""));
  return span;
}

// Channel c of `frames` interleaved frames of `channels`.
void channelOf(const float* frames, int64_t count, int channels, int c, float* to) {
  // For example, with 2 channels, c = 1 takes frames[1], frames[3] and so on.
  for (int64_t i = 0; i < count; ++i) to[i] = frames[i * channels + c];
}

// The profile of each channel, learnt from the span of the file (read once
// for all of them).
std::vector<std::vector<uint8_t>> learnProfiles(SoundReader& input, const LearnSpan& span,
                                                const DenoiseSettings& settings, const ProgressFn& progress) {
  // The whole span is held in memory as length × channels floats, and each channel then gets its
  // own learnProfile call.
  const int channels = input.sound().channels;
  const int64_t length = span.to - span.from;
  std::vector<float> frames(static_cast<size_t>(length) * static_cast<size_t>(channels));
  input.read(span.from, length, frames.data());
  std::vector<std::vector<uint8_t>> profiles;
  std::vector<float> channel(static_cast<size_t>(length));
  for (int c = 0; c < channels; ++c) {
    channelOf(frames.data(), length, channels, c, channel.data());
    // When heard does not exceed the span's length, the channel is learnt as read; otherwise
    // playBackAndForth first extends it to heard frames.
    if (span.heard <= length) {
      profiles.push_back(learnProfile(&VSTPluginMain, channel, 0, length, settings, progress));
    } else {
      const std::vector<float> heard = playBackAndForth(channel, 0, length, span.heard);
      profiles.push_back(learnProfile(&VSTPluginMain, heard, 0, static_cast<int64_t>(heard.size()), settings, progress));
    }
  }
  return profiles;
}

const int64_t kStretch = 65536;  // frames read, rendered and written at once

// Every channel through its own plug-in instance, the file read, rendered
// and written a stretch at a time: the memory a run needs does not grow
// with the file.
class Render {
 public:
  // One stream is made per profile, so the channel count is the profile count. All buffers are
  // sized here once, and run() reuses them for every stretch.
  Render(const std::vector<std::vector<uint8_t>>& profiles, bool fromPreset, const DenoiseSettings& settings,
         const ProgressFn& progress)
      : channels_(static_cast<int>(profiles.size())) {
    for (const std::vector<uint8_t>& profile : profiles)
      streams_.emplace_back(new DenoiseStream(&VSTPluginMain, profile, fromPreset, settings, progress));
    // Each channel's output gets room for kStretch + block + LATENCY frames, the room each push or
    // finish call is given.
    const size_t most = static_cast<size_t>(kStretch + settings.block + ZR_HostContract::LATENCY);
    in_.resize(static_cast<size_t>(kStretch) * static_cast<size_t>(channels_));
    out_.resize(most * static_cast<size_t>(channels_));
    // Mono works on in_ and out_ directly; the per-channel buffers are needed only to
    // de-interleave and re-interleave.
    if (channels_ > 1) {
      channel_.resize(static_cast<size_t>(kStretch));
      rendered_.resize(most);
    }
  }

  // The whole file to `to`; returns the frames written.
  int64_t run(SoundReader& input, SoundWriter& to) {
    int64_t written = 0;
    const int64_t frames = input.sound().frames;
    for (int64_t pos = 0; pos < frames; pos += kStretch) {
      // The last stretch may be shorter than kStretch.
      const int64_t n = std::min(kStretch, frames - pos);
      input.read(pos, n, in_.data());
      written += pass(to, [&](DenoiseStream& stream, const float* in, float* out) { return stream.push(in, n, out); }, n);
    }
    // The final pass, with n = 0, reads no input and only collects what finish() returns from each
    // stream.
    written += pass(to, [](DenoiseStream& stream, const float*, float* out) { return stream.finish(out); }, 0);
    return written;
  }

 private:
  // step(stream, its channel's input, its output) for every channel; the
  // output written interleaved.  Every stream gives as many frames.
  template <class Step>
  int64_t pass(SoundWriter& to, Step step, int64_t n) {
    if (channels_ == 1) {
      const int64_t got = step(*streams_[0], in_.data(), out_.data());
      to.write(out_.data(), got);
      return got;
    }
    int64_t got = 0;
    for (int c = 0; c < channels_; ++c) {
      channelOf(in_.data(), n, channels_, c, channel_.data());
      got = step(*streams_[static_cast<size_t>(c)], channel_.data(), rendered_.data());
      // The rendered channel is interleaved into out_. The count from the last channel is the one
      // written, relying on every stream returning as many frames.
      for (int64_t i = 0; i < got; ++i) out_[static_cast<size_t>(i * channels_ + c)] = rendered_[static_cast<size_t>(i)];
    }
    to.write(out_.data(), got);
    return got;
  }

  int channels_;
  std::vector<std::unique_ptr<DenoiseStream>> streams_;
  std::vector<float> in_, out_, channel_, rendered_;
};

// Every check runs before the input is read: names, output folder, format, the saved preset's
// folder, and the loaded preset. Then the profiles are learnt or copied, a saved preset goes to
// its temporary file, and the render follows. The commits come last, the preset first, so any
// earlier failure leaves no file changed.
int denoise(const Options& o) {
  checkNamesApart(o);
  checkCanCreate(o.out);
  const int format = formatForOutput(o.out, o.format);
  if (!o.savePreset.empty()) checkCanCreate(o.savePreset);
  const std::vector<uint8_t> preset = o.preset.empty() ? std::vector<uint8_t>() : loadPreset(o.preset);

  SoundReader reader(o.in, o.rate);
  const Sound& input = reader.sound();
  if (input.channels > 1 && !o.savePreset.empty())
    fail("--save-preset needs a mono input (a preset holds one noise profile)");
  const int outputFormat = encodingFor(format, input);
  // With a preset, the span stays empty and nothing is learnt.
  const LearnSpan span = preset.empty() ? learnSpan(o, input) : LearnSpan();

  DenoiseSettings settings;
  settings.sampleRate = static_cast<float>(input.sampleRate);
  settings.block = o.block;
  settings.level = o.level;
  settings.levelGiven = o.levelGiven;
  settings.compensate = o.compensate;
  // For example, a 1000-frame input writes 1000 frames when compensated, and 1000 + LATENCY frames
  // otherwise.
  const int64_t outFrames = input.frames + (o.compensate ? 0 : ZR_HostContract::LATENCY);
  const int channels = input.channels;
  // The total counts, per channel, the frames the learner hears (zero with a preset) plus the
  // input and the plug-in's latency for the render.
  Progress bar(channels * (std::max(span.heard, span.to - span.from) + input.frames + ZR_HostContract::LATENCY));
  ProgressFn progress = [&bar](int64_t n) { bar.advance(n); };

  const std::vector<std::vector<uint8_t>> profiles =
      preset.empty() ? learnProfiles(reader, span, settings, progress)
                     : std::vector<std::vector<uint8_t>>(static_cast<size_t>(channels), preset);
  std::unique_ptr<PendingFile> presetFile;
  if (!o.savePreset.empty()) {
    // Mono is enforced above, so the last profile is the only one. A learnt profile is saved as
    // learnt. A loaded preset is saved unchanged unless --level was given, in which case withLevel
    // writes that level into it.
    const std::vector<uint8_t>& saved = profiles.back();
    presetFile.reset(new PendingFile(o.savePreset));
    presetFile->write(presetBytes(preset.empty() || !o.levelGiven ? saved : withLevel(saved, o.level)));
  }

  PendingFile output(o.out);
  SoundWriter writer(output.create(), o.out, outputFormat, channels, input.sampleRate);
  Render render(profiles, !preset.empty(), settings, progress);
  // A wrong count throws before any commit, so both temporary files are removed on unwinding.
  if (render.run(reader, writer) != outFrames) throw std::logic_error("the render lost frames");
  // The writer is closed before the renames, so the file put in place is complete.
  writer.close();
  if (presetFile) presetFile->commit();
  output.commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // parse() exits by itself for --help and usage errors. Runtime errors and a failed allocation
  // end with a message and status 1.
  try {
    return denoise(parse(argc, argv));
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "zuver-aduz: %s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "zuver-aduz: out of memory\n");
    return 1;
  }
}
