// The real-time audio tests under Wine, linked with the framework:
//
//   zr_rts_tests [--wave-file=UNIX_PATH] [gtest flags]
//   zr_rts_tests --register-asio-drivers
//
// --wave-file names the file that ALSA's file plugin writes what the wave
// output device plays (set up by the test's ~/.asoundrc); without it the
// recording checks are skipped.  --register-asio-drivers only registers
// the tests' ASIO driver in Wine's registry (for zrrt's test) and exits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "rts_test_support.h"

std::string g_waveFile;

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--register-asio-drivers") == 0) {
    bool done = registerTestDrivers();
    std::printf("%s\n", done ? "registered" : "cannot register the test drivers");
    return done ? 0 : 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--wave-file=", 12) == 0) g_waveFile = argv[i] + 12;
  return RUN_ALL_TESTS();
}
