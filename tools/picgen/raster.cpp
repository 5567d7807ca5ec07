// Distance functions, the series for sine and arc tangent, and the canvas.
#include "raster.h"

#include <cmath>

namespace picgen {

namespace {

double lengthOf(double x, double y) { return std::sqrt(x * x + y * y); }
double maxOf(double a, double b) { return a > b ? a : b; }
double minOf(double a, double b) { return a < b ? a : b; }

// Clamps, then rounds to the nearest byte: 0.5 x 255 = 127.5 becomes 128.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::floor(clamp01(v) * 255.0 + 0.5)); }

// Taylor series of sin on |x| <= pi/2: the terms fall below 1e-16 by x^19.
double sineSeries(double x) {
  const double x2 = x * x;
  double term = x, sum = x;
  // Nine terms after x, up to x^19.
  for (int n = 1; n <= 9; ++n) {
    // Each term comes from the one before it: for n = 1 it is -x * x^2 / (2 x 3) = -x^3/6.
    term = -term * x2 / ((2.0 * n) * (2.0 * n + 1.0));
    sum += term;
  }
  return sum;
}

// atan on |z| <= 1: the argument is halved twice (atan z = 2 atan(z / (1 +
// sqrt(1 + z^2)))) to |z| <= 0.2, where the series converges fast.
double arcTangent(double z) {
  // For z = 1 the two halvings give about 0.414 and then about 0.199, within the series' 0.2
  // bound.
  const double small = z / (1.0 + std::sqrt(1.0 + z * z));
  const double tiny = small / (1.0 + std::sqrt(1.0 + small * small));
  const double t2 = tiny * tiny;
  double power = tiny, sum = tiny;
  for (int n = 1; n <= 12; ++n) {
    power *= -t2;
    sum += power / (2.0 * n + 1.0);
  }
  // Multiplying by 4 undoes the two halvings.
  return 4.0 * sum;
}

}  // namespace

double clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

double sine(double x) {
  // Into -pi..pi, then folded into -pi/2..pi/2 (sin(pi - x) = sin x).
  x -= 2.0 * kPi * std::floor((x + kPi) / (2.0 * kPi));
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  return sineSeries(x);
}

// cos x = sin(x + pi/2).
double cosine(double x) { return sine(x + kPi / 2); }

double arcTangent2(double y, double x) {
  // The origin has no direction; it is given angle 0.
  if (x == 0.0 && y == 0.0) return 0.0;
  // The ratio with the smaller magnitude on top keeps the argument of arcTangent within -1..1.
  if (std::fabs(x) >= std::fabs(y)) {
    const double a = arcTangent(y / x);
    if (x > 0.0) return a;
    // For x < 0, adding or subtracting pi moves the result into -pi..pi; y = 0 with x < 0 gives
    // pi.
    return y >= 0.0 ? a + kPi : a - kPi;
  }
  const double a = arcTangent(x / y);
  // When |y| > |x|, atan(y/x) equals +pi/2 or -pi/2 minus atan(x/y), the sign taken from y.
  return y > 0.0 ? kPi / 2 - a : -kPi / 2 - a;
}

Colour rgb(std::uint32_t hex, double alpha) {
  return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, alpha};
}

Colour mix(const Colour& a, const Colour& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Colour withAlpha(const Colour& c, double alpha) { return {c.r, c.g, c.b, alpha}; }

// Angle 0 points up, (0, -1) with y down the screen; pi/2 points right, (1, 0), so angles grow
// clockwise.
Direction clockFromUp(double angle) { return {sine(angle), -cosine(angle)}; }

Distance circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return lengthOf(x - cx, y - cy) - radius; };
}

// Negative inside, and there minus the distance to the nearest edge, which picture_set reads as
// depth; radius 0 gives square corners.
Distance roundedRect(double left, double top, double right, double bottom, double radius) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return [=](double x, double y) {
    const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return lengthOf(maxOf(qx, 0.0), maxOf(qy, 0.0)) + minOf(maxOf(qx, qy), 0.0) - radius;
  };
}

// A capsule: clamping t to the ends gives round caps, and a zero-length segment becomes a disc of
// diameter width.
Distance segment(double ax, double ay, double bx, double by, double width) {
  return [=](double x, double y) {
    const double dx = bx - ax, dy = by - ay;
    const double span = dx * dx + dy * dy;
    const double t = span > 0.0 ? clamp01(((x - ax) * dx + (y - ay) * dy) / span) : 0.0;
    return lengthOf(x - ax - t * dx, y - ay - t * dy) - width / 2;
  };
}

// A ring of radius r from `from` to `to` clockwise; `to` must lie within one turn after `from`.
Distance arc(double cx, double cy, double r, double width, double from, double to) {
  const Direction a = clockFromUp(from), b = clockFromUp(to);
  return [=](double x, double y) {
    const double px = x - cx, py = y - cy;
    // Clockwise from up is atan2(x, -y) in screen coordinates.
    double angle = arcTangent2(px, -py);
    // The arc runs from `from` to `to`; angles are compared within the
    // turn that starts at `from`.
    while (angle < from) angle += 2 * kPi;
    while (angle >= from + 2 * kPi) angle -= 2 * kPi;
    if (angle <= to) return std::fabs(lengthOf(px, py) - r) - width / 2;
    const double toStart = lengthOf(px - r * a.x, py - r * a.y);
    const double toEnd = lengthOf(px - r * b.x, py - r * b.y);
    // Outside the angular range, the distance to the nearer end point on the ring gives round ends
    // of radius width/2.
    return minOf(toStart, toEnd) - width / 2;
  };
}

Distance unite(Distance a, Distance b) {
  return [=](double x, double y) { return minOf(a(x, y), b(x, y)); };
}

// Inside a and outside b: negative only where both hold.
Distance subtract(Distance a, Distance b) {
  return [=](double x, double y) { return maxOf(a(x, y), -b(x, y)); };
}

Distance intersect(Distance a, Distance b) {
  return [=](double x, double y) { return maxOf(a(x, y), b(x, y)); };
}

Paint solid(const Colour& c) {
  return [=](double, double) { return c; };
}

Paint verticalGradient(double y0, const Colour& top, double y1, const Colour& bottom) {
  // Colours beyond y0 and y1 stay at the end colours because the parameter is clamped.
  return [=](double, double y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

Canvas::Canvas(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), data_(static_cast<std::size_t>(width) * height, Premultiplied{0, 0, 0, 0}) {}

// Source-over in premultiplied form, with coverage scaling alpha. For example, opaque red at
// coverage 0.5 on an empty pixel gives (0.5, 0, 0, 0.5).
void Canvas::blendPixel(std::int32_t x, std::int32_t y, const Colour& c, double coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const double a = clamp01(c.a * coverage);
  if (a <= 0.0) return;
  Premultiplied& p = data_[static_cast<std::size_t>(y) * width_ + x];
  const double keep = 1.0 - a;
  p = {c.r * a + p.r * keep, c.g * a + p.g * keep, c.b * a + p.b * keep, a + p.a * keep};
}

void Canvas::fill(const Distance& shape, const Paint& paint) {
  for (std::int32_t y = 0; y < height_; ++y) {
    for (std::int32_t x = 0; x < width_; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Sampled at the pixel centre: a centre on the edge gets 0.5 and one half pixel inside gets
      // 1, so edges blend over one pixel.
      const double coverage = clamp01(0.5 - shape(cx, cy));
      if (coverage > 0.0) blendPixel(x, y, paint(cx, cy), coverage);
    }
  }
}

void Canvas::draw(const Canvas& other, std::int32_t dx, std::int32_t dy) {
  for (std::int32_t y = 0; y < other.height_; ++y) {
    for (std::int32_t x = 0; x < other.width_; ++x) {
      const Premultiplied& p = other.data_[static_cast<std::size_t>(y) * other.width_ + x];
      // Divided by alpha because blendPixel multiplies the colour by alpha again.
      if (p.a > 0.0) blendPixel(x + dx, y + dy, {p.r / p.a, p.g / p.a, p.b / p.a, p.a});
    }
  }
}

ZR_Pix_A32 Canvas::pixel(std::int32_t x, std::int32_t y) const {
  // No bounds check; the caller must stay inside the canvas.
  const Premultiplied& p = data_[static_cast<std::size_t>(y) * width_ + x];
  const std::uint8_t alpha = toByte(p.a);
  // A pixel that rounds to alpha 0 comes out as all zero, whatever colour it held.
  if (alpha == 0) return {0, 0, 0, 0};
  // Straight colour in blue, green, red, alpha order.
  return {toByte(p.b / p.a), toByte(p.g / p.a), toByte(p.r / p.a), alpha};
}

std::vector<ZR_Pix_A32> Canvas::pixels(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const {
  std::vector<ZR_Pix_A32> out;
  out.reserve(static_cast<std::size_t>(w) * h);
  for (std::int32_t row = y; row < y + h; ++row)
    for (std::int32_t column = x; column < x + w; ++column) out.push_back(pixel(column, row));
  return out;
}

}  // namespace picgen
