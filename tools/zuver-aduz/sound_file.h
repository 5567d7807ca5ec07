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

// Reads a sound file.  A name ending in ".raw" is headerless mono 32-bit
// float, little-endian, at `rawRate`.
Sound readSound(const std::string& path, int rawRate);

// The output format for `path`: the one named by `option` (wav, float-wav,
// flac, aiff, ogg, raw) or, when `option` is empty, the one its extension
// names.  The result may leave the sample encoding open (0) for
// `encodingFor` to choose.
int formatForOutput(const std::string& path, const std::string& option);

// The full format for writing `input`'s audio as `format`: an open
// encoding becomes the input's, or the nearest the format can hold.
int encodingFor(int format, const Sound& input);

// Writes `frames` interleaved frames to the open file `fd` (closed here),
// a temporary file that the caller renames into place; messages name the
// file `shownAs`.
void writeSound(int fd, const std::string& shownAs, int format, int channels, int sampleRate,
                const std::vector<float>& samples, int64_t frames);
