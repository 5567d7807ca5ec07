/*
 * Opens, reads and writes sound files through libsndfile, turning each failure into a
 * runtime_error that names the file. SoundReader opens and inspects the path itself before giving
 * the descriptor to libsndfile, and reads a source that cannot seek whole at construction so later
 * reads can start anywhere. Output takes two steps: formatForOutput picks a container, and maybe
 * an encoding, from an option or the extension, then encodingFor settles an encoding that fits the
 * input's channels and rate. SoundWriter then takes frames, and close finishes the file.
 */
#include "sound_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "big_buffer.h"

namespace {

// Marked noreturn so functions such as formatForOutput can end in a call to fail without a return.
[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// A raw file has no header, so this format fixes the encoding and byte order as well as the
// container.
const int kRawFloat = SF_FORMAT_RAW | SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;

struct Container {
  const char* extension;
  int format;  // a container alone leaves the encoding to the input
};

// Searched in order with hasExtension; apart from .raw, entries carry no encoding bits, which the
// equality test against SF_FORMAT_OGG in formatForOutput relies on.
const Container kByExtension[] = {
    {".wav", SF_FORMAT_WAV},   {".wave", SF_FORMAT_WAV}, {".flac", SF_FORMAT_FLAC},
    {".aiff", SF_FORMAT_AIFF}, {".aif", SF_FORMAT_AIFF}, {".aifc", SF_FORMAT_AIFF},
    {".ogg", SF_FORMAT_OGG},   {".oga", SF_FORMAT_OGG},  {".raw", kRawFloat},
};

struct Named {
  const char* name;
  int format;
};

// Each option names a full encoding, e.g. "wav" is 16-bit PCM, so encodingFor keeps it and only
// checks that it fits the audio.
const Named kByOption[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},   {"float-wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},   {"raw", kRawFloat},
};

// Whether this libsndfile was built with Ogg Vorbis.
bool hasOgg() {
  // sf_format_check reads a whole SF_INFO, so it is zeroed and given a plausible channel count and
  // rate.
  SF_INFO probe;
  std::memset(&probe, 0, sizeof probe);
  probe.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  probe.channels = 1;
  probe.samplerate = 44100;
  return sf_format_check(&probe) != 0;
}

std::string extensionList() {
  return std::string(".wav, .flac, .aiff, ") + (hasOgg() ? ".ogg, " : "") + ".raw";
}

// The encoding bits are masked off so that any encoding of a container gives the same name.
const char* containerName(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV: return "WAV";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_AIFF: return "AIFF";
    case SF_FORMAT_OGG: return "Ogg Vorbis";
    case SF_FORMAT_RAW: return "raw float";
    default: return "the output format";
  }
}

// libsndfile's failure to open, in the tool's words.
std::string openFailure() {
  // With no handle to ask, sf_error(nullptr) reports the last failed open; errno is read for
  // system errors before anything can change it.
  switch (sf_error(nullptr)) {
    case SF_ERR_UNRECOGNISED_FORMAT: return "not a sound file in a format zuver-aduz reads";
    case SF_ERR_MALFORMED_FILE: return "the file is damaged (its header does not make sense)";
    case SF_ERR_UNSUPPORTED_ENCODING: return "its sample encoding is not supported";
    case SF_ERR_SYSTEM: return std::strerror(errno);
    default: {
      std::string text = sf_strerror(nullptr);
      while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
      return text;
    }
  }
}

// Asks libsndfile whether it can write this combination, without opening anything.
bool canHold(int format, int channels, int sampleRate) {
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  return sf_format_check(&info) != 0;
}

}  // namespace

bool hasExtension(const std::string& path, const char* extension) {
  const size_t n = std::strlen(extension);
  // The name must be longer than the extension, so a name that is only ".wav" does not count.
  if (path.size() <= n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != extension[i]) return false;
  return true;
}

SoundReader::SoundReader(const std::string& path, int rawRate) : path_(path) {
  const std::string cannot = "cannot read '" + path + "': ";
  // The file is opened here, not by libsndfile, so a folder or an empty file gets its own message.
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) fail(cannot + std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    fail(cannot + "it is a folder");
  }
  // Only regular files are tested for zero size, because a pipe also reports a size of 0.
  if (S_ISREG(st.st_mode) && st.st_size == 0) {
    close(fd);
    fail(cannot + "the file is empty");
  }
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  const bool raw = hasExtension(path, ".raw");
  if (raw) {
    // A raw file of 10 bytes leaves 10 % 4 = 2 and is refused.
    if (st.st_size % 4 != 0) {
      close(fd);
      fail(cannot + "its " + std::to_string(st.st_size) +
           " bytes are not a whole number of 32-bit float samples (truncated or not raw float)");
    }
    info.format = kRawFloat;
    info.channels = 1;
    // For a headered file these stay zero and libsndfile fills them from the header.
    info.samplerate = rawRate;
  }
  // SF_TRUE gives the descriptor to libsndfile, which closes it in sf_close.
  file_ = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!file_) fail(cannot + openFailure());
  sound_.channels = info.channels;
  sound_.sampleRate = info.samplerate;
  sound_.format = info.format;
  sound_.frames = info.frames;
  if (sound_.frames == 0) fail("'" + path + "' holds no audio");
  if (!info.seekable) {
    // Read twice (learning, then rendering from the start): a pipe is kept whole.
    std::vector<float> whole = bigBuffer<float>(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    // The first read takes the libsndfile path, because `samples` is still empty here.
    read(0, sound_.frames, whole.data());
    sound_.samples = std::move(whole);
  }
}

SoundReader::~SoundReader() {
  if (file_) sf_close(file_);
}

void SoundReader::read(int64_t start, int64_t frames, float* to) {
  const size_t channels = static_cast<size_t>(sound_.channels);
  // There is no bounds check, so callers must keep start + frames within the length.
  if (!sound_.samples.empty()) {
    std::copy(sound_.samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(start) * channels),
              sound_.samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(start + frames) * channels), to);
    return;
  }
  // Seeking happens only when a request does not continue from the last one, so reading 0 to 1024
  // and then from 1024 never seeks.
  if (start != next_ && sf_seek(file_, start, SEEK_SET) != start)
    fail("cannot read '" + path_ + "': it cannot be read from frame " + std::to_string(start));
  const sf_count_t got = sf_readf_float(file_, to, frames);
  // next_ advances by what was actually read, so the message reports how far the file got.
  next_ = start + (got > 0 ? got : 0);
  if (got != frames)
    fail("cannot read '" + path_ + "': it ends early (" + std::to_string(next_) + " of " +
         std::to_string(sound_.frames) + " frames)");
}

int formatForOutput(const std::string& path, const std::string& option) {
  // A named format wins over the extension.
  if (!option.empty()) {
    for (const Named& n : kByOption) {
      if (option != n.name) continue;
      if ((n.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && !hasOgg())
        fail("this build's libsndfile cannot write Ogg Vorbis");
      return n.format;
    }
    fail("unknown output format '" + option + "' (wav, float-wav, flac, aiff, " + (hasOgg() ? "ogg, " : "") + "raw)");
  }
  for (const Container& c : kByExtension) {
    if (!hasExtension(path, c.extension)) continue;
    if (c.format == SF_FORMAT_OGG && !hasOgg()) fail("this build's libsndfile cannot write Ogg Vorbis");
    return c.format;
  }
  fail("cannot tell the output format from the name '" + path + "': end it in " + extensionList() +
       ", or give --format");
}

int encodingFor(int format, const Sound& input) {
  const int container = format & SF_FORMAT_TYPEMASK;
  int chosen = format;
  // An open encoding is filled in. Same container as the input: the input's full format is kept
  // and the loop skips. Otherwise each listed encoding is tried in turn, and PCM_16 is the last
  // resort.
  if ((format & SF_FORMAT_SUBMASK) == 0) {
    chosen = 0;
    if (container == (input.format & SF_FORMAT_TYPEMASK)) chosen = input.format;
    // The input's encoding first, then the nearest ones a container holds.
    const int encodings[] = {input.format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16};
    for (int e : encodings)
      if (!chosen && canHold(container | e, input.channels, input.sampleRate)) chosen = container | e;
    if (!chosen) chosen = container | SF_FORMAT_PCM_16;
  }
  // Formats from options are checked here too, so a channel count or rate a container refuses
  // fails before writing.
  if (!canHold(chosen, input.channels, input.sampleRate))
    fail(std::string(containerName(chosen)) + " cannot hold this audio (" + std::to_string(input.channels) +
         " channels at " + std::to_string(input.sampleRate) + " Hz)");
  return chosen;
}

SoundWriter::SoundWriter(int fd, const std::string& shownAs, int format, int channels, int sampleRate)
    : cannot_("cannot write '" + shownAs + "': ") {
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  // SF_TRUE makes sf_close close `fd`.
  file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file_) fail(cannot_ + openFailure());
  // With clipping on, float samples outside -1 to 1 saturate when converted to integer PCM.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundWriter::~SoundWriter() {
  if (file_) sf_close(file_);
}

void SoundWriter::write(const float* frames, int64_t count) {
  // errno is cleared so a stale value is not reported; a short write that sets none gets the
  // general text.
  errno = 0;
  if (sf_writef_float(file_, frames, count) == count) return;
  const int error = errno;
  fail(cannot_ + (error ? std::strerror(error) : "the write stopped early"));
}

void SoundWriter::close() {
  errno = 0;
  // file_ is cleared before sf_close so the destructor cannot close it a second time, even when
  // this throws.
  SNDFILE* file = file_;
  file_ = nullptr;
  if (sf_close(file) != 0) fail(cannot_ + (errno ? std::strerror(errno) : "the file could not be finished"));
}
