// The ASIO back-end's own rules: sample types as format words, names as
// handed out, channel counts and the answers to the driver's messages.
#include <gtest/gtest.h>

#include <string>

#include "Rts/Asio/ZR_asio_rules.h"
#include "Rts/ZR_rts.h"

namespace {

TEST(AsioRules, SampleTypesAsFormatWords) {
  struct Case {
    int32_t type;
    uint32_t format;
  };
  // Pairs of an ASIO sample type and the format word the back-end gives it. Each word must also be
  // one ZR_rtsSampleKind recognises, or the buffer copy would refuse that type.
  const Case cases[] = {
      {16, 0x1002}, {17, 0x1803}, {18, 0x2004}, {19, 0x1002004}, {20, 0x1004008},
      {24, 0x101004}, {25, 0xE1204}, {26, 0xC1404}, {27, 0x81804},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZR_asioFormat(c.type), c.format) << c.type;
    EXPECT_NE(ZR_rtsSampleKind(c.format), ZR_RTS_NONE) << "copyBuffer must accept type " << c.type;
  }
  // Types outside the table, including negatives and large values, map to 0.
  for (int32_t type : {0, 1, 2, 3, 8, 11, 21, 22, 23, 28, 32, 33, -1, 1000}) EXPECT_EQ(ZR_asioFormat(type), 0u) << type;
}

TEST(AsioRules, NamesOf32CharactersOrMoreAreCut) {
  struct Case {
    std::string name, cut;
  };
  // Names of up to 31 characters pass whole. From 32 on, the first 28 are kept and "..." is
  // appended, which makes 31 characters plus the terminator.
  const Case cases[] = {
      {"", ""},
      {"Short", "Short"},
      {std::string(31, 'a'), std::string(31, 'a')},
      {std::string(32, 'b'), std::string(28, 'b') + "..."},
      {"ZR Test Driver With A Forty Character Na", "ZR Test Driver With A Forty ..."},
  };
  for (const Case& c : cases) {
    char out[ZR_ASIO_NAME_SIZE];
    // The output is filled with 'x' first, so a missing terminator would show up in the
    // comparison.
    std::memset(out, 'x', sizeof out);
    ZR_asioCutName(c.name.c_str(), out);
    EXPECT_EQ(std::string(out), c.cut);
  }
  char text[8];
  std::memset(text, 'z', sizeof text);
  // The terminator goes into the last byte, so eight bytes of 'z' keep seven.
  ZR_asioTerminate(text, sizeof text);
  EXPECT_EQ(std::string(text), "zzzzzzz");
}

TEST(AsioRules, CountsAreLimitedTo0To16) {
  EXPECT_EQ(ZR_asioUsableCount(24), 16);
  EXPECT_EQ(ZR_asioUsableCount(16), 16);
  EXPECT_EQ(ZR_asioUsableCount(3), 3);
  EXPECT_EQ(ZR_asioUsableCount(0), 0);
  EXPECT_EQ(ZR_asioUsableCount(-5), 0);
}

TEST(AsioRules, MessageAnswers) {
  // With 1 as the first argument, the answer is 1 for exactly the listed second arguments from -1
  // to 12, and 0 for all others.
  for (int32_t v = -1; v <= 12; ++v) {
    bool supported = v == 2 || v == 3 || v == 5 || v == 6 || v == 7 || v == 8 || v == 10;
    EXPECT_EQ(ZR_asioMessageAnswer(1, v), supported ? 1 : 0) << v;
  }
  // Each pair is a first argument and its expected answer, asked with 123 as the second argument;
  // an unknown first argument such as 99 answers 0.
  const int32_t answers[][2] = {{0, 0}, {2, 2}, {3, 1}, {4, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 0}, {9, 0}, {10, 0}, {99, 0}};
  for (const auto& a : answers) EXPECT_EQ(ZR_asioMessageAnswer(a[0], 123), a[1]) << a[0];
}

}  // namespace
