// The editor's picture set as the module carries it: every picture the
// layout names is a resource that the real readers map with its size and
// frame count, the resources are the generator's pictures without loss, the
// meter's index picture has the layout the meter reads, and the artwork
// keeps what the widgets rely on (opaque controls, seamless pieces).
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#include "Pic/ZR_pic.h"
#include "Vid/ZR_vid.h"
#include "Wid/ZR_wid_pal.h"
#include "ZR_cfuncs.h"
#include "command_fixture.h"
#include "picture_set.h"
#include "report_capture.h"

namespace {

using Pic = ZR_Pic<ZR_Pix_A32>;
using picgen::Frame;
using picgen::Picture;
using namespace reporttest;

// The pictures the editor's layout names, as it gives them.
struct Expected {
  const char* name;
  bool strip;
  std::int32_t width, height, frames;
};

const Expected kLayout[] = {
    {"bgnd", false, 63, 63, 1},     {"alt", false, 10, 10, 1},     {"amt", false, 10, 10, 1},
    {"art", false, 10, 10, 1},      {"alm", false, 10, 10, 1},     {"arm", false, 10, 10, 1},
    {"alb", false, 10, 10, 1},      {"amb", false, 10, 10, 1},     {"arb", false, 10, 10, 1},
    {"glt", false, 10, 10, 1},      {"gmt", false, 10, 10, 1},     {"grt", false, 10, 10, 1},
    {"glm", false, 10, 10, 1},      {"grm", false, 10, 10, 1},     {"glb", false, 10, 10, 1},
    {"gmb", false, 10, 10, 1},      {"grb", false, 10, 10, 1},     {"gmm", false, 128, 128, 1},
    {"t_noise", false, 45, 24, 1},  {"t_treshold", false, 29, 9, 1}, {"i41x89", false, 41, 89, 1},
    {"but", true, 40, 24, 2},       {"peek", true, 40, 24, 2},     {"knob", true, 32, 32, 100},
    {"logo", false, 160, 30, 1},  // the picture no command shows
};

bool same(const ZR_Pix_A32& a, const ZR_Pix_A32& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string show(const ZR_Pix_A32& p) {
  return "(b " + std::to_string(p.blue) + ", g " + std::to_string(p.green) + ", r " + std::to_string(p.red) +
         ", a " + std::to_string(p.alpha) + ")";
}

// Drawn once: the knob's hundred frames take a moment under the sanitizers.
const std::vector<Picture>& pictureSet() {
  static const std::vector<Picture> set = picgen::drawPictureSet();
  return set;
}

const Picture& picture(const std::string& name) {
  for (const Picture& p : pictureSet())
    if (p.name == name) return p;
  throw std::runtime_error("the generator draws no " + name);
}

// A picture mapped from the module's resource by the real reader.
std::unique_ptr<Pic> mapped(const char* name) {
  auto p = std::make_unique<Pic>();
  EXPECT_TRUE(p->map(name)) << name;
  return p;
}

// Pixel (x, y) of frame f, read from the strip's blocks and block numbers
// as the format defines them.
ZR_Pix_A32 stripPixel(const ZR_Vid& v, std::int32_t f, std::int32_t x, std::int32_t y) {
  return v.blocks[16 * static_cast<std::size_t>(v.blockNumber(f, y / 4, x / 4)) + 4 * (y % 4) + x % 4];
}

std::size_t differingPixels(const Frame& a, const Frame& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += !same(a[i], b[i]);
  return n;
}

TEST(PictureSet, TheGeneratorDrawsExactlyTheLayoutsPictures) {
  std::set<std::string> names;
  for (const Picture& p : pictureSet()) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name << " twice";
    for (const Frame& f : p.frames) EXPECT_EQ(f.size(), static_cast<std::size_t>(p.width) * p.height) << p.name;
  }
  std::set<std::string> layout;
  for (const Expected& e : kLayout) {
    layout.insert(e.name);
    const Picture& p = picture(e.name);
    EXPECT_EQ(p.strip, e.strip) << e.name;
    EXPECT_EQ(p.width, e.width) << e.name;
    EXPECT_EQ(p.height, e.height) << e.name;
    EXPECT_EQ(p.frames.size(), static_cast<std::size_t>(e.frames)) << e.name;
  }
  EXPECT_EQ(names, layout);
}

TEST(PictureSet, EveryPictureMapsWithItsSizeAndFrameCount) {
  CaptureReports capture;  // a failed lookup or header fails the test below
  for (const Expected& e : kLayout) {
    SCOPED_TRACE(e.name);
    if (e.strip) {
      ZR_Vid v;
      ASSERT_TRUE(v.map(e.name));
      EXPECT_EQ(v.width, e.width);
      EXPECT_EQ(v.height, e.height);
      EXPECT_EQ(v.frameCount, e.frames);
      EXPECT_GT(v.blockCount, 0);
      Pic still;
      EXPECT_FALSE(still.map(e.name));  // a strip is not a still picture
    } else {
      std::unique_ptr<Pic> p = mapped(e.name);
      EXPECT_EQ(p->width, e.width);
      EXPECT_EQ(p->height, e.height);
      EXPECT_EQ(ZR_resourceSize(e.name), 12u + 4u * e.width * e.height);
      ZR_Vid strip;
      EXPECT_FALSE(strip.map(e.name));
    }
  }
  // Each wrong reader reported its bad header once; nothing else reported.
  EXPECT_EQ(reports.size(), sizeof kLayout / sizeof kLayout[0]);
}

TEST(PictureSet, ResourcesAreTheGeneratorsFilesByteForByte) {
  for (const Picture& p : pictureSet()) {
    SCOPED_TRACE(p.name);
    const std::vector<unsigned char> file = picgen::encodePicture(p);
    const unsigned char* resource = ZR_resource(p.name.c_str());
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(ZR_resourceSize(p.name.c_str()), file.size());
    EXPECT_EQ(std::memcmp(resource, file.data(), file.size()), 0) << "regenerate with `make pictures`";
  }
}

TEST(PictureSet, StillsMapToTheGeneratorsPixels) {
  for (const Picture& p : pictureSet()) {
    if (p.strip) continue;
    SCOPED_TRACE(p.name);
    std::unique_ptr<Pic> mappedPicture = mapped(p.name.c_str());
    ASSERT_NE(mappedPicture->data, nullptr);
    EXPECT_EQ(std::memcmp(mappedPicture->data, p.frames[0].data(), p.frames[0].size() * 4), 0);
  }
}

// Every frame of every strip decodes to the generator's frame exactly: the
// block dictionary loses nothing.
TEST(PictureSet, StripFramesDecodeToTheGeneratorsFrames) {
  for (const Picture& p : pictureSet()) {
    if (!p.strip) continue;
    SCOPED_TRACE(p.name);
    ZR_Vid v;
    ASSERT_TRUE(v.map(p.name.c_str()));
    ASSERT_EQ(v.frameCount, static_cast<std::int32_t>(p.frames.size()));
    for (std::int32_t f = 0; f < v.frameCount; ++f) {
      std::size_t wrong = 0;
      for (std::int32_t y = 0; y < v.height; ++y)
        for (std::int32_t x = 0; x < v.width; ++x)
          wrong += !same(stripPixel(v, f, x, y), p.frames[f][static_cast<std::size_t>(y) * p.width + x]);
      EXPECT_EQ(wrong, 0u) << "frame " << f;
    }
  }
}

// drawFrame over an opaque target gives the generator's frame blended over
// the same target, pixel by pixel.
TEST(PictureSet, DrawnFramesAreTheGeneratorsFramesBlended) {
  const ZR_Pix_A32 ground = {0x40, 0x30, 0x20, 255};
  for (const Picture& p : pictureSet()) {
    if (!p.strip) continue;
    SCOPED_TRACE(p.name);
    ZR_Vid v;
    ASSERT_TRUE(v.map(p.name.c_str()));
    for (std::int32_t f = 0; f < v.frameCount; ++f) {
      Pic target;
      target.resize(p.width, p.height);
      for (std::int32_t i = 0; i < p.width * p.height; ++i) target.data[i] = ground;
      ASSERT_TRUE(v.drawFrame(f, target, 0, 0, ZR_Rect{0, 0, p.width, p.height}));
      std::size_t wrong = 0;
      for (std::int32_t i = 0; i < p.width * p.height; ++i) {
        ZR_Pix_A32 expected = ground;
        ZR_blend(expected, p.frames[f][i]);
        wrong += !same(target.data[i], expected);
      }
      EXPECT_EQ(wrong, 0u) << "frame " << f;
    }
  }
}

// Each distinct block is stored once, and every stored block is used.
TEST(PictureSet, StripsStoreEveryDistinctBlockOnce) {
  for (const char* name : {"but", "peek", "knob"}) {
    SCOPED_TRACE(name);
    ZR_Vid v;
    ASSERT_TRUE(v.map(name));
    std::set<std::string> distinct;
    for (std::int32_t b = 0; b < v.blockCount; ++b)
      distinct.insert(std::string(reinterpret_cast<const char*>(v.blocks + 16 * b), 64));
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(v.blockCount));
    std::set<std::uint16_t> used;
    for (std::int32_t f = 0; f < v.frameCount; ++f)
      for (std::int32_t by = 0; by < v.blockRows(); ++by)
        for (std::int32_t bx = 0; bx < v.blockColumns(); ++bx) used.insert(v.blockNumber(f, by, bx));
    EXPECT_EQ(used.size(), static_cast<std::size_t>(v.blockCount));
    EXPECT_EQ(ZR_resourceSize(name), 20u + 64u * v.blockCount + 2u * v.frameCount * v.blockRows() * v.blockColumns());
  }
}

// The meter's index picture, pixel by pixel, against its layout: bar k in
// columns 1 + 5k .. 4 + 5k, segment s on row 87 - 2s, blue = bar, green 0,
// red = segment, alpha 255; everything else all zero.
TEST(MeterIndex, EveryPixelFollowsTheMetersLayout) {
  std::unique_ptr<Pic> index = mapped("i41x89");
  const Pic& p = *index;
  ASSERT_EQ(p.width, 41);
  ASSERT_EQ(p.height, 89);
  std::size_t meterPixels = 0;
  for (std::int32_t y = 0; y < 89; ++y) {
    for (std::int32_t x = 0; x < 41; ++x) {
      ZR_Pix_A32 expected = {0, 0, 0, 0};
      const bool inBar = x >= 1 && x <= 40 && (x - 1) % 5 <= 3;
      const bool onSegment = y >= 1 && y <= 87 && y % 2 == 1;
      if (inBar && onSegment) {
        expected = {static_cast<std::uint8_t>((x - 1) / 5), 0, static_cast<std::uint8_t>((87 - y) / 2), 255};
        ++meterPixels;
      }
      EXPECT_TRUE(same(p.row(y)[x], expected)) << "(" << x << ", " << y << "): " << show(p.row(y)[x]);
    }
  }
  EXPECT_EQ(meterPixels, 8u * 44u * 4u);
}

// What the meter's scan of a line finds, for every bar: with the bar as
// key and the segment in red, 4 opaque pixels on one row per segment 0..43,
// 176 in all, in the bar's four columns (bar 3: columns 16 to 19).  The
// transparent pixels are all zero, so bar 0's segment 0 also matches them;
// the meter paints those with alpha 0, which leaves them invisible.
TEST(MeterIndex, EachBarsKeyFindsFortyFourSegmentsOfFourPixels) {
  std::unique_ptr<Pic> index = mapped("i41x89");
  const Pic& p = *index;
  for (std::uint32_t bar = 0; bar < 8; ++bar) {
    SCOPED_TRACE(bar);
    std::size_t opaque = 0;
    for (std::int32_t s = 0; s <= 43; ++s) {
      std::int32_t minX = 1000, maxX = -1, minY = 1000, maxY = -1, count = 0, transparent = 0;
      for (std::int32_t y = 0; y < 89; ++y) {
        for (std::int32_t x = 0; x < 41; ++x) {
          std::uint32_t word;
          std::memcpy(&word, &p.row(y)[x], 4);
          if (static_cast<std::int32_t>((word >> 16) & 0xFF) != s) continue;  // red: the segment
          if ((word & 0x0000FFFFu) != bar) continue;  // the key, red and alpha cleared
          if (word >> 24 != 255) {
            EXPECT_EQ(word, 0u);
            ++transparent;
            continue;
          }
          ++count;
          minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
      }
      EXPECT_EQ(transparent, bar == 0 && s == 0 ? 41 * 89 - 8 * 44 * 4 : 0) << "segment " << s;
      EXPECT_EQ(count, 4) << "segment " << s;
      EXPECT_EQ(minY, 87 - 2 * s);
      EXPECT_EQ(maxY, 87 - 2 * s);
      EXPECT_EQ(minX, static_cast<std::int32_t>(1 + 5 * bar));
      EXPECT_EQ(maxX, static_cast<std::int32_t>(4 + 5 * bar));
      opaque += static_cast<std::size_t>(count);
    }
    EXPECT_EQ(opaque, 176u);
  }
}

class MeterOnTheIndexPicture : public CommandTest {};

// The real meter, loaded by name and set up with the editor's line
// commands, lights every bar of the module's index picture: level 0.7
// (30.799999 of 44 segments) lights segments 0..29 of bar k, blends 30 and
// leaves 31..43 unlit, in bar k's four columns only; the other bars keep the
// index picture's pixels.
TEST_F(MeterOnTheIndexPicture, EveryBarLightsItsOwnSegments) {
  const std::uint32_t bg = 0xFF000000u, fg = 0xFFC58FADu;
  for (std::int32_t bar = 0; bar < 8; ++bar) {
    SCOPED_TRACE(bar);
    ZR_Wid_Pal* meter = nullptr;
    ASSERT_EQ(cmd("ZR_Wid_Pal -w 41 -h 89 -l %i -t %i -res i41x89", &meter, 46, 67), ZR_OK);
    ZR_Wid_Pal_Line lines[8];
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(cmd("ZR_Wid_Pal %o -ln %o -cg %i -ch r -bg 0xFF000000 -mn 0 -mx 43 -fg 0xFFC58FAD -rl .999 "
                    "-rg 0xFFC0E0FF",
                    meter, &lines[i], i),
                ZR_OK);
    ZR_Wid_Pal::m_ln(meter, ZR_value::ofObject(&lines[bar]));
    meter->level(0.7f, true);
    const Pic& index = meter->source;
    std::size_t lit = 0, changed = 0;
    for (std::int32_t y = 0; y < 89; ++y) {
      for (std::int32_t x = 0; x < 41; ++x) {
        std::uint32_t shown, original;
        std::memcpy(&shown, &meter->picture.row(y)[x], 4);
        std::memcpy(&original, &index.row(y)[x], 4);
        const bool ofBar = original >> 24 == 255 && (original & 0xFF) == static_cast<std::uint32_t>(bar);
        if (!ofBar) {
          // Transparent pixels may take a colour, never any alpha.
          if (original >> 24 == 0) EXPECT_EQ(shown >> 24, 0u) << x << ", " << y;
          else EXPECT_EQ(shown, original) << x << ", " << y;
          continue;
        }
        const std::int32_t segment = (87 - y) / 2;
        const std::uint32_t expected = segment < 30 ? fg : segment == 30 ? ZR_palBlend(bg, fg, 44 * 0.7f - 30) : bg;
        EXPECT_EQ(shown, expected) << x << ", " << y;
        EXPECT_GE(x, 1 + 5 * bar);
        EXPECT_LE(x, 4 + 5 * bar);
        lit += shown == fg;
        ++changed;
      }
    }
    EXPECT_EQ(changed, 176u);
    EXPECT_EQ(lit, 30u * 4u);
    ASSERT_EQ(cmd("ZR_Wid %o -delete", meter), ZR_OK);
  }
}

// The widgets hit-test by alpha >= 128: the controls are solid where they
// are drawn and open at their corners, in every frame.
TEST(PictureSet, ControlsAreSolidInsideAndOpenAtTheCorners) {
  // A point near the top of each control: the keys' rim, the knob's cap.
  const struct {
    const char* name;
    std::int32_t top;
  } controls[] = {{"but", 1}, {"peek", 1}, {"knob", 6}};
  for (const auto& control : controls) {
    const char* name = control.name;
    const Picture& p = picture(name);
    for (std::size_t f = 0; f < p.frames.size(); ++f) {
      SCOPED_TRACE(std::string(name) + " frame " + std::to_string(f));
      const Frame& frame = p.frames[f];
      auto at = [&](std::int32_t x, std::int32_t y) { return frame[static_cast<std::size_t>(y) * p.width + x]; };
      EXPECT_EQ(at(p.width / 2, p.height / 2).alpha, 255);
      EXPECT_EQ(at(p.width / 2, control.top).alpha, 255);
      EXPECT_LT(at(0, 0).alpha, 128);
      EXPECT_LT(at(p.width - 1, p.height - 1).alpha, 128);
    }
  }
}

// The knob takes a click anywhere on its disc, in every position.
TEST(PictureSet, TheWholeKnobDiscIsSolid) {
  const Picture& knob = picture("knob");
  for (std::size_t f = 0; f < knob.frames.size(); ++f) {
    std::size_t open = 0;
    for (std::int32_t y = 0; y < 32; ++y)
      for (std::int32_t x = 0; x < 32; ++x) {
        const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
        if (dx * dx + dy * dy <= 14.0 * 14.0) open += knob.frames[f][static_cast<std::size_t>(y) * 32 + x].alpha < 128;
      }
    EXPECT_EQ(open, 0u) << "frame " << f;
  }
}

// On and off look clearly different; every knob position differs from the
// next, and the pointer turns clockwise from the lower left through the top
// to the lower right.
TEST(PictureSet, StatesAndPositionsAreEasyToTellApart) {
  for (const char* name : {"but", "peek"}) {
    const Picture& p = picture(name);
    EXPECT_GT(differingPixels(p.frames[0], p.frames[1]), p.frames[0].size() / 2) << name;
  }
  const Picture& knob = picture("knob");
  for (std::size_t f = 1; f < knob.frames.size(); ++f)
    EXPECT_GT(differingPixels(knob.frames[f - 1], knob.frames[f]), 4u) << "frames " << f - 1 << ", " << f;
  // The pointer's tip: its white pixel farthest from the centre.
  auto pointerTip = [&](std::size_t f, std::int32_t& tipX, std::int32_t& tipY) {
    int farthest = -1;
    for (std::int32_t y = 0; y < 32; ++y)
      for (std::int32_t x = 0; x < 32; ++x) {
        const ZR_Pix_A32 p = knob.frames[f][static_cast<std::size_t>(y) * 32 + x];
        const bool white = p.alpha == 255 && p.red > 0xE0 && p.green > 0xE0 && p.blue > 0xE0;
        const int distance = (x - 16) * (x - 16) + (y - 16) * (y - 16);
        if (white && distance > farthest) farthest = distance, tipX = x, tipY = y;
      }
  };
  std::int32_t x = 16, y = 16;
  pointerTip(0, x, y);
  EXPECT_LT(x, 16);
  EXPECT_GT(y, 16);
  pointerTip(99, x, y);
  EXPECT_GT(x, 16);
  EXPECT_GT(y, 16);
  pointerTip(49, x, y);
  EXPECT_LT(y, 12);
}

// Edge pieces repeat along their edge, so every column of a top or bottom
// piece (every row of a side piece) is the same; the group box's middle
// piece is the panel colour where the right and bottom pieces overlap it,
// and the inner four pixels of those pieces are that colour too.
TEST(PictureSet, FramePiecesRepeatWithoutSeams) {
  for (const char* name : {"amt", "amb", "gmt", "gmb", "alm", "arm", "glm", "grm"}) {
    SCOPED_TRACE(name);
    const Frame& f = picture(name).frames[0];
    const bool horizontal = name[2] != 'm';
    for (std::int32_t y = 0; y < 10; ++y)
      for (std::int32_t x = 0; x < 10; ++x) {
        const ZR_Pix_A32 first = horizontal ? f[static_cast<std::size_t>(y) * 10] : f[static_cast<std::size_t>(x)];
        EXPECT_TRUE(same(f[static_cast<std::size_t>(y) * 10 + x], first)) << x << ", " << y;
      }
  }
  const Frame& middle = picture("gmm").frames[0];
  const ZR_Pix_A32 panel = middle[0];
  EXPECT_EQ(panel.alpha, 255);
  // The middle piece shows 98 x 131 of its 128 x 128: columns 94..97 lie
  // under the right pieces, rows 127, 0, 1, 2 (repeated) under the bottom ones.
  for (std::int32_t y = 0; y < 128; ++y)
    for (std::int32_t x = 94; x < 98; ++x) EXPECT_TRUE(same(middle[static_cast<std::size_t>(y) * 128 + x], panel));
  for (std::int32_t y : {0, 1, 2, 127})
    for (std::int32_t x = 0; x < 98; ++x) EXPECT_TRUE(same(middle[static_cast<std::size_t>(y) * 128 + x], panel));
  for (const char* name : {"grm", "gmb"}) {
    const Frame& f = picture(name).frames[0];
    const bool right = name[1] == 'r';
    for (std::int32_t i = 0; i < 10; ++i)
      for (std::int32_t d = 0; d < 4; ++d) {
        const std::size_t at = right ? static_cast<std::size_t>(i) * 10 + d : static_cast<std::size_t>(d) * 10 + i;
        EXPECT_TRUE(same(f[at], panel)) << name << " " << i << ", " << d;
      }
  }
}

TEST(PictureSet, DrawingIsRepeatable) {
  const std::vector<Picture> again = picgen::drawPictureSet();
  ASSERT_EQ(again.size(), pictureSet().size());
  for (std::size_t i = 0; i < again.size(); ++i)
    EXPECT_EQ(picgen::encodePicture(again[i]), picgen::encodePicture(pictureSet()[i])) << again[i].name;
}

}  // namespace
