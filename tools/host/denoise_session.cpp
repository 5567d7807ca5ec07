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
// stretch between progress reports is a whole number of blocks.  The plug-in
// hears the `frames` frames of the signal and then silence up to `total`;
// channel 0 goes to out0 but for its first `skip` frames, channel 1 to a
// scratch stretch.  Only the stretch that runs past the signal's end is
// copied in, and only one that holds skipped frames is copied out, so a long
// file costs no copies of itself.
void run(PluginHost& host, const float* signal, int64_t frames, int64_t total, int64_t skip, float* out0,
         int32_t block, const ProgressFn& progress) {
  const int64_t stretch = std::max<int64_t>(1, kStretch / block) * block;
  const size_t scratch = static_cast<size_t>(std::min(stretch, total));
  std::vector<float> padded(scratch), out1(scratch), ahead(skip > 0 ? scratch : 0);
  for (int64_t pos = 0; pos < total; pos += stretch) {
    const int64_t n = std::min(stretch, total - pos);
    const float* in = signal + std::min(pos, frames);
    if (pos + n > frames) {
      const int64_t have = std::max<int64_t>(0, frames - pos);
      std::copy(in, in + have, padded.begin());
      std::fill(padded.begin() + have, padded.begin() + n, 0.0f);
      in = padded.data();
    }
    host.process(in, pos >= skip ? out0 + (pos - skip) : ahead.data(), out1.data(), n, block);
    if (pos < skip && pos + n > skip) std::copy(ahead.begin() + (skip - pos), ahead.begin() + n, out0);
    if (progress) progress(n);
  }
}

}  // namespace

std::vector<uint8_t> learnProfile(VstEntry entry, const std::vector<float>& signal, int64_t from, int64_t to,
                                  const DenoiseSettings& s, const ProgressFn& progress) {
  std::unique_ptr<PluginHost> host = load(entry, s);
  host->dispatch(effVendorSpecific, ZR_HostContract::LEARN_SELECTOR, 1);
  std::vector<float> out0(static_cast<size_t>(to - from));
  run(*host, signal.data() + from, to - from, to - from, 0, out0.data(), s.block, progress);
  host->dispatch(effVendorSpecific, ZR_HostContract::LEARN_SELECTOR, 0);
  host->setParameter(1, s.level);
  return host->chunk();
}

std::vector<float> renderWithProfile(VstEntry entry, const std::vector<float>& signal,
                                     const std::vector<uint8_t>& profile, bool fromPreset, const DenoiseSettings& s,
                                     const ProgressFn& progress) {
  std::unique_ptr<PluginHost> host = load(entry, s);
  if (!host->setChunk(profile)) throw std::runtime_error("the plug-in refused the noise profile");
  if (s.levelGiven || !fromPreset) host->setParameter(1, s.level);
  // The tail is always flushed with silence, so nothing of the signal stays
  // inside the plug-in; with compensation the delay is then cut from the
  // front, so the output keeps the input's length and lines up with it.
  const int64_t total = static_cast<int64_t>(signal.size()) + ZR_HostContract::LATENCY;
  const int64_t skip = s.compensate ? ZR_HostContract::LATENCY : 0;
  std::vector<float> out0 = bigBuffer<float>(static_cast<size_t>(total - skip));
  run(*host, signal.data(), static_cast<int64_t>(signal.size()), total, skip, out0.data(), s.block, progress);
  return out0;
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
