// The test host's own audio files: raw float read back as written, and a
// raw file cut inside a sample refused rather than shortened.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wav_io.h"

namespace {

std::string tempName(const char* name) { return ::testing::TempDir() + name; }

// ASSERT_NE in a void helper returns only from this helper, so a file that fails to open leaves
// the calling test running and failing later.
void writeBytes(const std::string& path, size_t count) {
  std::vector<unsigned char> bytes(count, 0);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(WavIo, RawAndWaveReadBackAsWritten) {
  AudioData written;
  written.sampleRate = 48000;
  // Each of these values is exact in float, so the read-back samples can be compared for exact
  // equality.
  written.samples = {0.5f, -0.25f, 0.0f, 1.0f};
  for (const char* name : {"wav_io_round.raw", "wav_io_round.wav"}) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(writeAudio(tempName(name), written, error)) << error;
    AudioData read;
    ASSERT_TRUE(readAudio(tempName(name), 48000, read, error)) << error;
    EXPECT_EQ(read.samples, written.samples);
    EXPECT_EQ(read.sampleRate, 48000);
    std::remove(tempName(name).c_str());
  }
}

TEST(WavIo, RawCutInsideASampleIsRefused) {
  const std::string path = tempName("wav_io_odd.raw");
  // 1001 bytes is 250 four-byte floats plus one stray byte, so the last sample is cut, and the
  // error must name that byte count.
  writeBytes(path, 1001);
  AudioData audio;
  std::string error;
  EXPECT_FALSE(readAudio(path, 44100, audio, error));
  EXPECT_NE(error.find("1001 bytes"), std::string::npos) << error;
  std::remove(path.c_str());
}

}  // namespace
