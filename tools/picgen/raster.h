// A small anti-aliased rasteriser for drawing the editor's pictures.
//
// Shapes are signed distance functions (negative inside, in pixels); a
// pixel is covered by clamp(0.5 - distance at its centre, 0, 1), which gives
// edges about one pixel soft.  Paint is straight-alpha colour per point,
// layered with the "over" operator on premultiplied doubles.
//
// Everything here uses only +, -, *, /, sqrt and floor, which SSE2 computes
// exactly alike on every build (the math library's sin, cos and atan2 are
// not guaranteed to round alike), so a picture comes out byte for byte the
// same on every platform.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Pic/ZR_pix.h"

namespace picgen {

constexpr double kPi = 3.14159265358979323846;

double sine(double x);
double cosine(double x);
// Angle of (x, y) from the positive x axis, in -pi..pi.
double arcTangent2(double y, double x);
double clamp01(double v);

struct Colour {
  double r, g, b, a;  // 0..1, straight alpha
};
// 0xRRGGBB, opaque, or with the given alpha.
Colour rgb(std::uint32_t hex, double alpha = 1.0);
// (1 - t) a + t b, channel by channel.
Colour mix(const Colour& a, const Colour& b, double t);
Colour withAlpha(const Colour& c, double alpha);

using Distance = std::function<double(double x, double y)>;
using Paint = std::function<Colour(double x, double y)>;

Distance circle(double cx, double cy, double radius);
// Rectangle from (left, top) to (right, bottom) with rounded corners.
Distance roundedRect(double left, double top, double right, double bottom, double radius);
// A line from a to b, `width` wide, with round ends.
Distance segment(double ax, double ay, double bx, double by, double width);
// An arc of radius r, `width` wide with round ends, around (cx, cy), from
// angle `from` clockwise to `to` (radians, 0 pointing up).
Distance arc(double cx, double cy, double r, double width, double from, double to);
Distance unite(Distance a, Distance b);
Distance subtract(Distance a, Distance b);
Distance intersect(Distance a, Distance b);
Paint solid(const Colour& c);
// From `top` at y0 to `bottom` at y1, clamped beyond.
Paint verticalGradient(double y0, const Colour& top, double y1, const Colour& bottom);

// The unit vector of a direction given as an angle clockwise from up.
struct Direction {
  double x, y;
};
Direction clockFromUp(double angle);

class Canvas {
 public:
  Canvas(std::int32_t width, std::int32_t height);

  // Layers `paint` over the canvas where `shape` covers it.
  void fill(const Distance& shape, const Paint& paint);
  // Layers one pixel's colour, scaled by `coverage`, over pixel (x, y);
  // points outside the canvas are ignored.
  void blendPixel(std::int32_t x, std::int32_t y, const Colour& c, double coverage = 1.0);
  // Layers another canvas over this one with its corner at (dx, dy).
  void draw(const Canvas& other, std::int32_t dx, std::int32_t dy);

  // Pixel (x, y) in 8 bits, straight alpha; a fully transparent pixel is
  // all zero.
  ZR_Pix_A32 pixel(std::int32_t x, std::int32_t y) const;
  // The rectangle (x, y, w, h) of the canvas as 8-bit pixels, rows top to bottom.
  std::vector<ZR_Pix_A32> pixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;
  std::vector<ZR_Pix_A32> pixels() const { return pixels(0, 0, width_, height_); }

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

 private:
  struct Premultiplied {
    double r, g, b, a;
  };
  std::int32_t width_;
  std::int32_t height_;
  std::vector<Premultiplied> data_;
};

}  // namespace picgen
