// The glyph tables of the two fonts and their layout.
#include "font.h"

#include <stdexcept>
#include <vector>

namespace picgen {

namespace {

// ---------------------------------------------------------------- pixel font

struct PixelGlyph {
  // The character this glyph draws; pixelGlyph finds it by a linear scan of the table.
  char c;
  // Every row string holds exactly five characters, because inkedColumns and drawPixelText index
  // columns 0 to 4 without checking length.
  const char* rows[kPixelFontHeight];  // '#' inked, '.' blank, 5 columns
};

// Only capitals, digits and '-' are listed; callers deal with a space themselves, so a lower-case
// letter or any other character makes pixelGlyph throw.
const PixelGlyph kPixelGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'-', {".....", ".....", ".....", "####.", ".....", ".....", "....."}},
};

// A space advances the pen by this many pixels; no extra blank gap column is added after it.
constexpr std::int32_t kSpaceWidth = 3;

// Throws std::invalid_argument for a character missing from the table; main catches it and reports
// the message.
const PixelGlyph& pixelGlyph(char c) {
  for (const PixelGlyph& g : kPixelGlyphs)
    if (g.c == c) return g;
  throw std::invalid_argument(std::string("no pixel glyph for '") + c + "'");
}

// The inked columns of a glyph: first and one past the last.
void inkedColumns(const PixelGlyph& g, std::int32_t& first, std::int32_t& end) {
  // Starting first past the right edge and end before the left lets the first inked pixel set both
  // bounds; for '-' (row "####.") this gives first 0, end 4, so the glyph is 4 pixels wide.
  first = 5;
  end = 0;
  for (const char* row : g.rows) {
    for (std::int32_t x = 0; x < 5; ++x) {
      if (row[x] != '#') continue;
      if (x < first) first = x;
      if (x + 1 > end) end = x + 1;
    }
  }
}

// ---------------------------------------------------------------- stroke font

// Polylines on the 4 x 6 grid: points "x,y" separated by blanks, polylines
// separated by '|'.
struct StrokeGlyph {
  // The character this glyph draws; strokeGlyph finds it by a linear scan.
  char c;
  // Parsed again by parseStrokes on every use; nothing is cached.
  const char* strokes;
};

// Points may stray just outside the 4 x 6 grid: the tail of 'Q' reaches 4.2,6.2. Only capitals are
// listed, so a digit makes strokeGlyph throw.
const StrokeGlyph kStrokeGlyphs[] = {
    {'A', "0,6 2,0 4,6|0.7,4 3.3,4"},
    {'B', "0,3 2.9,3 3.8,3.8 3.8,5.1 2.9,6 0,6 0,0 2.7,0 3.5,0.7 3.5,2.3 2.7,3"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 0,6 2.4,6 4,4.4 4,1.6 2.4,0 0,0"},
    {'E', "4,0 0,0 0,6 4,6|0,3 3.2,3"},
    {'F', "4,0 0,0 0,6|0,3 3.2,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.3 2.2,3.3"},
    {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', "2,0 2,6|1,0 3,0|1,6 3,6"},
    {'J', "3,0 3,5 2,6 1,6 0,5"},
    {'K', "0,0 0,6|4,0 0,3.6|1.3,2.7 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,3.6 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2.2 3,3.2 0,3.2"},
    {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.6,4.6 4.2,6.2"},
    {'R', "0,6 0,0 3,0 4,1 4,2.2 3,3.2 0,3.2|2,3.2 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0|2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 2,6 4,0"},
    {'W', "0,0 1,6 2,2.4 3,6 4,0"},
    {'X', "0,0 4,6|4,0 0,6"},
    {'Y', "0,0 2,3 4,0|2,3 2,6"},
    {'Z', "0,0 4,0 0,6 4,6"},
};

// The advance of every character, letters and spaces alike, before the spacing is added.
constexpr double kStrokeGlyphWidth = 4.0;

// Throws for any character that is not listed; strokeText skips spaces before it calls this.
const char* strokeGlyph(char c) {
  for (const StrokeGlyph& g : kStrokeGlyphs)
    if (g.c == c) return g.strokes;
  throw std::invalid_argument(std::string("no stroke glyph for '") + c + "'");
}

struct Point {
  double x, y;
};

// A grid coordinate "d" or "d.d...", read without the C library so that
// the locale's decimal separator does not matter.
double parseNumber(const char*& p) {
  // Reads digits, then an optional fraction, and leaves p on the first character after the number;
  // there is no sign. For "3.3", the whole part gives 3 and the fraction adds 3 x 0.1, giving 3.3.
  double value = 0.0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    for (double scale = 0.1; *p >= '0' && *p <= '9'; scale /= 10) value += (*p++ - '0') * scale;
  }
  return value;
}

std::vector<std::vector<Point>> parseStrokes(const char* text) {
  // One empty polyline is there from the start so that points before the first '|' have somewhere
  // to go; each '|' opens a new one.
  std::vector<std::vector<Point>> lines(1);
  const char* p = text;
  while (*p) {
    if (*p == '|') {
      lines.emplace_back();
      ++p;
    } else if (*p == ' ') {
      ++p;
    } else {
      const double x = parseNumber(p);
      // Expects exactly one separator character between x and y.
      ++p;  // the comma
      const double y = parseNumber(p);
      lines.back().push_back({x, y});
    }
  }
  return lines;
}

}  // namespace

// The sum, for each glyph, of its inked width plus one gap column, less the final gap. For
// "LEVEL", five glyphs each 5 wide give 30, less 1 makes 29, the width of levelCaption's canvas.
std::int32_t pixelTextWidth(const std::string& text) {
  std::int32_t width = 0;
  for (char c : text) {
    if (c == ' ') {
      width += kSpaceWidth;
      continue;
    }
    std::int32_t first, end;
    inkedColumns(pixelGlyph(c), first, end);
    width += end - first + 1;
  }
  // Empty text gives 0 rather than -1.
  return width > 0 ? width - 1 : 0;  // no gap after the last glyph
}

// Each glyph is placed by its first inked column, so it carries no blank columns on its left, and
// the pen advances exactly as pixelTextWidth counts. An unknown character throws after the glyphs
// before it have been painted.
void drawPixelText(Canvas& canvas, const std::string& text, std::int32_t x, std::int32_t y, const Colour& colour) {
  for (char c : text) {
    if (c == ' ') {
      x += kSpaceWidth;
      continue;
    }
    const PixelGlyph& g = pixelGlyph(c);
    std::int32_t first, end;
    inkedColumns(g, first, end);
    for (std::int32_t row = 0; row < kPixelFontHeight; ++row)
      for (std::int32_t column = first; column < end; ++column)
        if (g.rows[row][column] == '#') canvas.blendPixel(x + column - first, y + row, colour);
    x += end - first + 1;
  }
}

// Empty text gives 0 rather than a negative width.
double strokeTextWidth(const std::string& text, const StrokeStyle& style) {
  if (text.empty()) return 0.0;
  // n advances less one trailing spacing, with spaces counted as full glyphs. For the name plate
  // ("ZUVER ADUZ", unit 2.55, spacing 1.7, pen 2.3): 10 x 5.7 - 1.7 = 55.3 units, x 2.55 =
  // 141.015, + 2.3 = 143.315 pixels.
  const double units = text.size() * (kStrokeGlyphWidth + style.spacing) - style.spacing;
  return units * style.unit + style.pen;
}

Distance strokeText(const std::string& text, double x, double y, const StrokeStyle& style) {
  // A very large distance is the starting point of the union, so the first segment decides the
  // shape; empty or all-space text yields a shape that covers no pixel.
  Distance shape = [](double, double) { return 1e9; };
  // The pen's half width keeps the ink inside the text's box.
  double left = x + style.pen / 2;
  const double top = y + style.pen / 2;
  for (char c : text) {
    if (c != ' ') {
      for (const std::vector<Point>& line : parseStrokes(strokeGlyph(c))) {
        // Joins each pair of consecutive points; a polyline with a single point adds nothing.
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
          shape = unite(shape, segment(left + line[i].x * style.unit, top + line[i].y * style.unit,
                                       left + line[i + 1].x * style.unit, top + line[i + 1].y * style.unit,
                                       style.pen));
        }
      }
    }
    // The pen advances for spaces too, matching strokeTextWidth's count.
    left += (kStrokeGlyphWidth + style.spacing) * style.unit;
  }
  // The result nests one unite per segment, so each evaluation calls every segment's distance.
  return shape;
}

}  // namespace picgen
