// Sound files of the denoiser, through libsndfile.  The output's format
// follows its name's extension unless the user names one; its sample
// encoding follows the input's where the format can hold it.  Failures
// throw std::runtime_error with a message that names the file and the
// reason, never libsndfile's own texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Sound {
  int channels = 1;
  int sampleRate = 44100;
  int format = 0;  // libsndfile's format code of the file read
  int64_t frames = 0;
  std::vector<float> samples;  // interleaved
};

// Whether the name ends in `extension` (given in lower case), in any case.
bool hasExtension(const std::string& path, const char* extension);

// A sound file read as it goes, from any frame.  A file that can seek is
// read where asked; one that cannot (a pipe) is read whole when opened, into
// `samples`.  A name ending in ".raw" is headerless mono 32-bit float,
// little-endian, at `rawRate`.
class SoundReader {
 public:
  SoundReader(const std::string& path, int rawRate);
  ~SoundReader();
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;

  // Channels, rate, format and length (`samples` is empty unless the file
  // was read whole).
  const Sound& sound() const { return sound_; }
  // Frames [start, start + frames) interleaved into `to`; throws when the
  // file ends before them.
  void read(int64_t start, int64_t frames, float* to);

 private:
  std::string path_;
  struct sf_private_tag* file_ = nullptr;
  int64_t next_ = 0;  // the frame the file reads next
  Sound sound_;
};

// The output format for `path`: the one named by `option` (wav, float-wav,
// flac, aiff, ogg, raw) or, when `option` is empty, the one its extension
// names.  The result may leave the sample encoding open (0) for
// `encodingFor` to choose.
int formatForOutput(const std::string& path, const std::string& option);

// The full format for writing `input`'s audio as `format`: an open
// encoding becomes the input's, or the nearest the format can hold.
int encodingFor(int format, const Sound& input);

// A sound file written as it goes, to the open file `fd` (a temporary file
// that the caller renames into place; closed here), in interleaved frames.
// Messages name the file `shownAs`.
class SoundWriter {
 public:
  SoundWriter(int fd, const std::string& shownAs, int format, int channels, int sampleRate);
  ~SoundWriter();
  SoundWriter(const SoundWriter&) = delete;
  SoundWriter& operator=(const SoundWriter&) = delete;

  void write(const float* frames, int64_t count);
  // Finishes the file (its header, the encoder's last data); throws when
  // that fails.
  void close();

 private:
  std::string cannot_;
  struct sf_private_tag* file_ = nullptr;
};
