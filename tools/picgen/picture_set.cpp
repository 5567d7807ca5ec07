// The artwork of the editor: a small dark hardware unit.  A bezel frames a
// brushed panel; a recessed group box holds the controls: two push keys
// with indicator lights, the meter behind a dark display window and the
// knob with a lit value arc.
//
// The frame and the group box are each drawn once as a whole 30 x 30 box
// whose corners and edges are then cut into the 10 x 10 pieces the layout
// repeats, so the pieces always join.
#include "picture_set.h"

#include <cmath>

#include "font.h"
#include "raster.h"

namespace picgen {

namespace {

// ---------------------------------------------------------------- palette

const Colour kShadow = rgb(0x0D0E10);
const Colour kPanel = rgb(0x2B2E33);      // inside the group box
const Colour kPanelText = rgb(0xD9DDE3);  // printed captions
const Colour kPrintShadow = rgb(0x111214, 0.85);
const Colour kLitKey = rgb(0x58F07A);     // on/off light
const Colour kLearnKey = rgb(0xFFB347);   // learn light
const Colour kValueArc = rgb(0xC58FAD);   // the meter's own lit colour
const Colour kDisplay = rgb(0x1C1F23);    // behind the meter's segments

// Light falls from the upper left.
constexpr double kLightX = -0.45, kLightY = -0.89;

// ---------------------------------------------------------------- helpers

// An integer hash of a pixel position, for fixed texture noise.
std::uint32_t hash(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ 0x9E3779B9u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// -1..1 from a hash.
double noise(std::uint32_t x, std::uint32_t y) { return (hash(x, y) & 0xFFFF) / 32767.5 - 1.0; }

Colour brighten(const Colour& c, double amount) {
  return {clamp01(c.r + amount), clamp01(c.g + amount), clamp01(c.b + amount), c.a};
}

// How much a surface facing outward along the edge nearest (x, y) of
// `shape` faces the light: -1..1.
double facing(const Distance& shape, double x, double y) {
  const double e = 0.25;
  const double gx = shape(x + e, y) - shape(x - e, y);
  const double gy = shape(x, y + e) - shape(x, y - e);
  const double n = std::sqrt(gx * gx + gy * gy);
  return n > 0.0 ? (gx * kLightX + gy * kLightY) / n : 0.0;
}

// The rim of a recess: walls facing the light lie in shadow, walls turned
// away from it catch the light.
Colour recessRim(double light) {
  const Colour wall = rgb(0x2E3136);
  return light > 0.0 ? mix(wall, rgb(0x111215), light) : mix(wall, rgb(0x5A6069), -light);
}

Picture still(const std::string& name, const Canvas& canvas) {
  return {name, false, canvas.width(), canvas.height(), {canvas.pixels()}};
}

// The 10 x 10 pieces of a 30 x 30 box, named prefix + l/m/r + t/m/b, in the
// order corners and edges are listed in the layout.
void cutPieces(const Canvas& box, char prefix, std::vector<Picture>& out) {
  const struct {
    const char* name;
    std::int32_t x, y;
  } pieces[] = {{"lt", 0, 0}, {"mt", 10, 0}, {"rt", 20, 0}, {"lm", 0, 10},
                {"rm", 20, 10}, {"lb", 0, 20}, {"mb", 10, 20}, {"rb", 20, 20}};
  for (const auto& piece : pieces) {
    // The frame's resources read "alt", "amt", ...: a + column + row.
    const std::string name = std::string(1, prefix) + piece.name;
    out.push_back({name, false, 10, 10, {box.pixels(piece.x, piece.y, 10, 10)}});
  }
}

// Pixel text with a printed shadow one pixel down and to the right.
void printText(Canvas& canvas, const std::string& text, std::int32_t x, std::int32_t y, const Colour& colour) {
  drawPixelText(canvas, text, x + 1, y + 1, kPrintShadow);
  drawPixelText(canvas, text, x, y, colour);
}

// ---------------------------------------------------------------- pictures

// Brushed dark metal: each row a little lighter or darker, fine grain on top.
Picture background() {
  Canvas c(63, 63);
  const Colour base = rgb(0x383C42);
  for (std::int32_t y = 0; y < 63; ++y) {
    const double streak = noise(7, static_cast<std::uint32_t>(y)) * 0.012;
    for (std::int32_t x = 0; x < 63; ++x) {
      const double grain = noise(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y) + 1000) * 0.006;
      c.blendPixel(x, y, brighten(base, streak + grain));
    }
  }
  return still("bgnd", c);
}

// The unit's bezel, 10 pixels wide: a dark outline, a raised rim lit from
// the upper left, a step down to the panel.  Outside the rounded corners
// lies the dark gap around the unit.
Canvas bezelBox() {
  Canvas c(30, 30);
  c.fill(roundedRect(0, 0, 30, 30, 0), solid(kShadow));
  const Distance outer = roundedRect(0, 0, 30, 30, 7);
  c.fill(outer, [&](double x, double y) {
    const double d = -outer(x, y);  // depth into the bezel, 0..10
    const double light = facing(outer, x, y);
    const Colour metal = rgb(0x41464D);
    if (d < 1.0) return rgb(0x0B0C0E);
    if (d < 2.2) return brighten(metal, 0.16 * light + 0.03);
    if (d < 8.0) return brighten(metal, 0.05 * light - 0.012 * (d - 2.2));
    if (d < 9.0) return brighten(metal, -0.10 * light - 0.05);
    return rgb(0x16181B);
  });
  return c;
}

// The group box: a panel sunk into the front, its upper and left walls in
// shadow, the lower and right rims catching the light.
Canvas groupBox() {
  Canvas c(30, 30);
  const Distance outer = roundedRect(0, 0, 30, 30, 6);
  c.fill(outer, [&](double x, double y) {
    const double d = -outer(x, y);
    const double light = facing(outer, x, y);
    if (d < 1.0) return recessRim(light);
    if (d < 3.0 && light > 0.0) return brighten(kPanel, -0.05 * light * (3.0 - d));
    return kPanel;
  });
  return c;
}

// The group box's middle: plain panel with the meter's display window.
// The window sits under the meter (46, 67; 41 x 89 in the editor; the piece
// starts at 41, 32) with two pixels around its segments.  The piece's last
// four columns and rows, and its first three rows (which repeat below the
// last), stay plain: the edge pieces overlap them.
Picture groupMiddle() {
  Canvas c(128, 128);
  c.fill(roundedRect(0, 0, 128, 128, 0), solid(kPanel));
  const double left = 4, top = 34, right = 47, bottom = 125;
  const Distance rim = roundedRect(left - 1, top - 1, right + 1, bottom + 1, 3.5);
  c.fill(rim, [&](double x, double y) { return recessRim(facing(rim, x, y)); });
  c.fill(roundedRect(left, top, right, bottom, 2.5), solid(kDisplay));
  return still("gmm", c);
}

// "NOISE" over "GATE", beside the on/off key.
Picture noiseCaption() {
  Canvas c(45, 24);
  printText(c, "NOISE", 3, 4, kPanelText);
  printText(c, "GATE", 3, 13, kPanelText);
  return still("t_noise", c);
}

// "LEVEL", above the knob.
Picture levelCaption() {
  Canvas c(29, 9);
  printText(c, "LEVEL", (29 - pixelTextWidth("LEVEL")) / 2, 1, kPanelText);
  return still("t_treshold", c);
}

// The meter's index picture: blue = bar, green = 0, red = segment, alpha
// 255 on meter pixels; every other pixel is all zero.  The meter paints the
// segments itself; this picture only says where they are.
Picture meterIndex() {
  Frame f(41 * 89, ZR_Pix_A32{0, 0, 0, 0});
  for (std::int32_t bar = 0; bar < kMeterBars; ++bar)
    for (std::int32_t segment = 0; segment < kMeterSegments; ++segment)
      for (std::int32_t x = meterColumn(bar); x < meterColumn(bar) + kMeterBarWidth; ++x)
        f[static_cast<std::size_t>(meterRow(segment)) * 41 + x] = {static_cast<std::uint8_t>(bar), 0,
                                                                    static_cast<std::uint8_t>(segment), 255};
  return {"i41x89", false, 41, 89, {f}};
}

// A push key 40 x 24: raised and unlit when off; pressed in, its light on
// and its label bright when on.
Frame key(const std::string& label, const Colour& light, bool on) {
  Canvas c(40, 24);
  c.fill(roundedRect(0, 0, 40, 24, 4.5), solid(kShadow));
  const Distance face = roundedRect(1.2, 1.2, 38.8, 22.8, 3.5);
  if (on)
    c.fill(face, verticalGradient(1, rgb(0x2C2F34), 23, rgb(0x42464C)));
  else
    c.fill(face, verticalGradient(1, rgb(0x5C6169), 23, rgb(0x3A3E44)));
  // A raised key catches the light on its upper edge; a pressed one shows
  // a shadow there.
  c.fill(intersect(face, subtract(roundedRect(1.2, 1.2, 38.8, 30, 3.5), roundedRect(1.2, 2.4, 38.8, 30, 3.5))),
         solid(on ? rgb(0x17191C, 0.9) : rgb(0x8A909A, 0.8)));
  const Distance lamp = roundedRect(11, 4.5, 29, 8, 1.75);
  if (on) {
    c.fill(roundedRect(8.5, 2.5, 31.5, 10, 3.5), solid(withAlpha(light, 0.28)));
    c.fill(lamp, solid(light));
    c.fill(roundedRect(13, 5.2, 27, 6.2, 0.5), solid(rgb(0xFFFFFF, 0.45)));
  } else {
    c.fill(lamp, solid(mix(rgb(0x17191C), light, 0.18)));
  }
  const Colour ink = on ? rgb(0xFFFFFF) : rgb(0xA3A9B2);
  drawPixelText(c, label, (40 - pixelTextWidth(label)) / 2, 12 + (on ? 1 : 0), ink);
  return c.pixels();
}

Picture button(const std::string& name, const std::string& label, const Colour& light) {
  return {name, true, 40, 24, {key(label, light, false), key(label, light, true)}};
}

// One knob position: a dark well, a track from 7:30 to 4:30 with the value
// lit in the meter's colour, a round cap, and a white pointer.  Frame 0
// points to the start of the track, frame `last` to its end.
Frame knob(std::int32_t frame, std::int32_t last) {
  Canvas c(32, 32);
  const double cx = 16, cy = 16, start = -0.75 * kPi, sweep = 1.5 * kPi;
  const double angle = start + sweep * frame / last;
  // A dark well under the whole knob: seen between cap and track, and
  // solid enough (alpha above one half) that the whole disc takes a click.
  c.fill(circle(cx, cy, 14.6), solid(rgb(0x000000, 0.53)));
  c.fill(arc(cx, cy, 13.5, 2.6, start, start + sweep), solid(rgb(0x131518)));
  if (frame > 0) c.fill(arc(cx, cy, 13.5, 2.3, start, angle), solid(kValueArc));
  c.fill(circle(cx, cy + 0.8, 11.0), solid(rgb(0x000000, 0.55)));
  c.fill(circle(cx, cy, 10.4), solid(rgb(0x0C0D0F)));
  c.fill(circle(cx, cy, 9.5), verticalGradient(cy - 9.5, rgb(0x737983), cy + 9.5, rgb(0x2C3035)));
  c.fill(circle(cx, cy, 7.6), verticalGradient(cy - 7.6, rgb(0x3C4046), cy + 7.6, rgb(0x575C64)));
  const Direction d = clockFromUp(angle);
  c.fill(segment(cx + 3.0 * d.x, cy + 3.0 * d.y, cx + 9.2 * d.x, cy + 9.2 * d.y, 2.1), solid(rgb(0xF4F4F4)));
  return c.pixels();
}

Picture knobStrip() {
  Picture p{"knob", true, 32, 32, {}};
  for (std::int32_t f = 0; f < 100; ++f) p.frames.push_back(knob(f, 99));
  return p;
}

// A name plate with the product's name in stroke letters; no layout
// command shows it.
Picture namePlate() {
  Canvas c(160, 30);
  const Distance plate = roundedRect(0, 0, 160, 30, 5);
  c.fill(plate, solid(kShadow));
  c.fill(roundedRect(1.2, 1.2, 158.8, 28.8, 4), verticalGradient(0, rgb(0x31353B), 30, rgb(0x1D1F23)));
  const std::string name = "ZUVER ADUZ";
  const StrokeStyle style{2.55, 2.3, 1.7};
  const double x = (160 - strokeTextWidth(name, style)) / 2, y = (30 - (6 * style.unit + style.pen)) / 2;
  c.fill(strokeText(name, x + 0.8, y + 0.8, style), solid(rgb(0x000000, 0.6)));
  c.fill(strokeText(name, x, y, style), solid(rgb(0xE6E9ED)));
  c.fill(roundedRect(x, 26.2, 160 - x, 27.2, 0.5), solid(withAlpha(kValueArc, 0.9)));
  return still("logo", c);
}

}  // namespace

std::vector<Picture> drawPictureSet() {
  std::vector<Picture> set;
  set.push_back(background());
  cutPieces(bezelBox(), 'a', set);
  cutPieces(groupBox(), 'g', set);
  set.push_back(groupMiddle());
  set.push_back(noiseCaption());
  set.push_back(levelCaption());
  set.push_back(meterIndex());
  set.push_back(button("but", "ON", kLitKey));
  set.push_back(button("peek", "LEARN", kLearnKey));
  set.push_back(knobStrip());
  set.push_back(namePlate());
  return set;
}

}  // namespace picgen
