#include "denoise_session.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "big_buffer.h"
#include "plugin_host.h"

namespace {

const int64_t kStretch = 65536;  // about this many frames between progress reports

std::unique_ptr<PluginHost> load(VstEntry entry, const DenoiseSettings& s) {
  AEffect* effect = entry ? entry(&PluginHost::callback) : nullptr;
  if (!effect) throw std::runtime_error("the plug-in refused to load");
  std::unique_ptr<PluginHost> host(new PluginHost(effect));
  host->start(s.sampleRate, s.block);
  return host;
}

// Every call hands the plug-in exactly `block` frames but the last: a
// stretch between progress reports is a whole number of blocks.
int64_t stretchFor(int32_t block) { return std::max<int64_t>(1, kStretch / block) * block; }

// The learner hears [0, frames) of the signal, straight from where it lies.
void runWhole(PluginHost& host, const float* signal, int64_t frames, float* out0, int32_t block,
              const ProgressFn& progress) {
  const int64_t stretch = stretchFor(block);
  std::vector<float> out1(static_cast<size_t>(std::min(stretch, frames)));
  for (int64_t pos = 0; pos < frames; pos += stretch) {
    const int64_t n = std::min(stretch, frames - pos);
    host.process(signal + pos, out0 + pos, out1.data(), n, block);
    if (progress) progress(n);
  }
}

}  // namespace

std::vector<uint8_t> learnProfile(VstEntry entry, const std::vector<float>& signal, int64_t from, int64_t to,
                                  const DenoiseSettings& s, const ProgressFn& progress) {
  std::unique_ptr<PluginHost> host = load(entry, s);
  host->dispatch(effVendorSpecific, ZR_HostContract::LEARN_SELECTOR, 1);
  std::vector<float> out0(static_cast<size_t>(to - from));
  runWhole(*host, signal.data() + from, to - from, out0.data(), s.block, progress);
  host->dispatch(effVendorSpecific, ZR_HostContract::LEARN_SELECTOR, 0);
  host->setParameter(1, s.level);
  return host->chunk();
}

std::vector<float> renderWithProfile(VstEntry entry, const std::vector<float>& signal,
                                     const std::vector<uint8_t>& profile, bool fromPreset, const DenoiseSettings& s,
                                     const ProgressFn& progress) {
  DenoiseStream stream(entry, profile, fromPreset, s, progress);
  const int64_t frames = static_cast<int64_t>(signal.size());
  std::vector<float> out = bigBuffer<float>(static_cast<size_t>(
      frames + (s.compensate ? 0 : ZR_HostContract::LATENCY)));
  // The output never runs ahead of the input, so the signal's own length of
  // room always takes what push gives, and finish the rest.
  int64_t written = stream.push(signal.data(), frames, out.data());
  written += stream.finish(out.data() + written);
  if (written != static_cast<int64_t>(out.size())) throw std::logic_error("the render lost frames");
  return out;
}

DenoiseStream::DenoiseStream(VstEntry entry, const std::vector<uint8_t>& profile, bool fromPreset,
                             const DenoiseSettings& s, ProgressFn progress)
    : host_(load(entry, s)),
      block_(s.block),
      stretch_(stretchFor(s.block)),
      // The tail is always flushed with silence, so nothing of the signal
      // stays inside the plug-in; with compensation the delay is then cut
      // from the front, so the output keeps the input's length and lines
      // up with it.
      skip_(s.compensate ? ZR_HostContract::LATENCY : 0),
      pending_(static_cast<size_t>(s.block)),
      out1_(static_cast<size_t>(stretchFor(s.block))),
      ahead_(static_cast<size_t>(stretchFor(s.block))),
      progress_(std::move(progress)) {
  if (!host_->setChunk(profile)) throw std::runtime_error("the plug-in refused the noise profile");
  if (s.levelGiven || !fromPreset) host_->setParameter(1, s.level);
}

DenoiseStream::~DenoiseStream() = default;

int64_t DenoiseStream::run(const float* in, int64_t n, float* out) {
  int64_t written = 0;
  if (skip_ >= n) {
    host_->process(in, ahead_.data(), out1_.data(), n, block_);
    skip_ -= n;
  } else if (skip_ > 0) {
    host_->process(in, ahead_.data(), out1_.data(), n, block_);
    std::copy(ahead_.begin() + skip_, ahead_.begin() + n, out);
    written = n - skip_;
    skip_ = 0;
  } else {
    host_->process(in, out, out1_.data(), n, block_);
    written = n;
  }
  if (progress_) progress_(n);
  return written;
}

int64_t DenoiseStream::push(const float* in, int64_t frames, float* out) {
  int64_t written = 0;
  // First the call begun by the last push.
  if (pendingFrames_ > 0) {
    const int64_t n = std::min<int64_t>(block_ - pendingFrames_, frames);
    std::copy(in, in + n, pending_.begin() + pendingFrames_);
    pendingFrames_ += n;
    in += n;
    frames -= n;
    if (pendingFrames_ < block_) return 0;
    written += run(pending_.data(), block_, out);
    pendingFrames_ = 0;
  }
  // Then whole calls straight from the input, and what is left waits.
  const int64_t whole = frames / block_ * block_;
  for (int64_t pos = 0; pos < whole; pos += stretch_)
    written += run(in + pos, std::min(stretch_, whole - pos), out + written);
  std::copy(in + whole, in + frames, pending_.begin());
  pendingFrames_ = frames - whole;
  return written;
}

int64_t DenoiseStream::finish(float* out) {
  const std::vector<float> silence(static_cast<size_t>(ZR_HostContract::LATENCY), 0.0f);
  int64_t written = push(silence.data(), ZR_HostContract::LATENCY, out);
  // The last call, shorter than a block.
  if (pendingFrames_ > 0) written += run(pending_.data(), pendingFrames_, out + written);
  pendingFrames_ = 0;
  return written;
}

std::vector<float> playBackAndForth(const std::vector<float>& signal, int64_t from, int64_t to, int64_t frames) {
  const int64_t span = to - from;
  if (span <= 0) return {};
  std::vector<float> out(static_cast<size_t>(std::max(frames, span)));
  for (size_t i = 0; i < out.size(); ++i) {
    const int64_t turn = static_cast<int64_t>(i) / span, at = static_cast<int64_t>(i) % span;
    out[i] = signal[static_cast<size_t>(from + (turn % 2 ? span - 1 - at : at))];
  }
  return out;
}
