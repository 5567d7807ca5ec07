// Two hand-made fonts of capital letters: a 5x7 pixel font for the small
// captions (crisp at 7 pixels, where outlines would blur) and a stroke font
// for larger lettering, drawn with round pens by the rasteriser.
#pragma once

#include <cstdint>
#include <string>

#include "raster.h"

namespace picgen {

// Pixel font: capitals, digits and space, 7 pixels high, each glyph as wide
// as its inked columns, one blank column between glyphs.
constexpr std::int32_t kPixelFontHeight = 7;
std::int32_t pixelTextWidth(const std::string& text);
// Paints `text` with its top-left corner at (x, y), one canvas pixel per
// font pixel.
void drawPixelText(Canvas& canvas, const std::string& text, std::int32_t x, std::int32_t y, const Colour& colour);

// Stroke font: capitals and space on a grid 4 units wide and 6 high.
struct StrokeStyle {
  double unit;     // pixels per grid unit
  double pen;      // stroke width in pixels
  double spacing;  // grid units between glyphs
};
double strokeTextWidth(const std::string& text, const StrokeStyle& style);
// The outline of `text` with the top-left of its first glyph at (x, y).
Distance strokeText(const std::string& text, double x, double y, const StrokeStyle& style);

}  // namespace picgen
