// The contact sheet.  The editors here are a preview of the artwork, put
// together with the framework's own pixel blend; the editor itself is
// composed by its window and widgets.
#include "contact_sheet.h"

#include <stdexcept>

namespace picgen {

namespace {

// A row-major pixel buffer. at() checks no bounds, so callers must keep x and y inside width and
// height.
struct Image {
  std::int32_t width, height;
  std::vector<ZR_Pix_A32> pixels;
  ZR_Pix_A32& at(std::int32_t x, std::int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A picture is found by exact name, and std::invalid_argument is thrown when none has it, so a
// name missing from the set stops the whole sheet.
const Picture& find(const std::vector<Picture>& set, const std::string& name) {
  for (const Picture& p : set)
    if (p.name == name) return p;
  throw std::invalid_argument("no picture " + name);
}

// Blends frame `frame` of `p` into `target` at (x, y), repeated over w x h.
void place(Image& target, const Picture& p, std::int32_t frame, std::int32_t x, std::int32_t y, std::int32_t w,
           std::int32_t h) {
  // Source pixels repeat modulo the picture's size, so an area larger than the picture is tiled
  // with it. .at throws for a frame index beyond the picture's frames; the target area is not
  // checked.
  const Frame& f = p.frames.at(static_cast<std::size_t>(frame));
  for (std::int32_t row = 0; row < h; ++row)
    for (std::int32_t column = 0; column < w; ++column)
      ZR_blend(target.at(x + column, y + row),
               f[static_cast<std::size_t>(row % p.height) * p.width + column % p.width]);
}

// One copy of the frame at the picture's own size.
void place(Image& target, const Picture& p, std::int32_t frame, std::int32_t x, std::int32_t y) {
  place(target, p, frame, x, y, p.width, p.height);
}

// The meter as its widget paints it: unlit segments black, lit ones in the
// bar colour below the threshold and the pale colour at and above it.
void placeMeter(Image& target, const Picture& index, const double levels[8], double threshold, std::int32_t x,
                std::int32_t y) {
  // Each opaque pixel of the index picture holds its segment number in red and its bar, 0 to 7, in
  // blue. Transparent pixels leave the target as it is.
  const Frame& f = index.frames[0];
  for (std::int32_t row = 0; row < index.height; ++row) {
    for (std::int32_t column = 0; column < index.width; ++column) {
      const ZR_Pix_A32 p = f[static_cast<std::size_t>(row) * index.width + column];
      if (p.alpha == 0) continue;
      const std::int32_t segment = p.red;
      const bool lit = segment < static_cast<std::int32_t>(levels[p.blue] * kMeterSegments);
      // With a threshold of 0.75, segment 32 (0.744) keeps the bar colour and segment 33 (0.767)
      // takes the pale one.
      const bool above = segment / 43.0 >= threshold;
      const ZR_Pix_A32 colour = !lit ? ZR_Pix_A32{0, 0, 0, 255}
                                     : above ? ZR_Pix_A32{0xFF, 0xE0, 0xC0, 255} : ZR_Pix_A32{0xAD, 0x8F, 0xC5, 255};
      ZR_blend(target.at(x + column, y + row), colour);
    }
  }
}

// The disabled look of the window: colours toward grey, as the editor
// shows the controls while the gate is off (a preview only).
void dim(Image& target, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  for (std::int32_t row = y; row < y + h; ++row) {
    for (std::int32_t column = x; column < x + w; ++column) {
      ZR_Pix_A32& p = target.at(column, row);
      // Each channel keeps 40 % of itself and takes 60 % of 0x30: 0xFF becomes 130 and 0 becomes
      // 28. Alpha is kept.
      p = {static_cast<std::uint8_t>(p.blue * 0.4 + 0.6 * 0x30), static_cast<std::uint8_t>(p.green * 0.4 + 0.6 * 0x30),
           static_cast<std::uint8_t>(p.red * 0.4 + 0.6 * 0x30), p.alpha};
    }
  }
}

Image editor(const std::vector<Picture>& set, bool on) {
  // The editor starts as opaque black and the background is tiled over all of it. The border and
  // group pieces are then blended in the listed order, so later pieces lie on top.
  Image e{180, 183, std::vector<ZR_Pix_A32>(180 * 183, ZR_Pix_A32{0, 0, 0, 255})};
  place(e, find(set, "bgnd"), 0, 0, 0, 180, 183);
  const struct {
    const char* name;
    std::int32_t x, y, w, h;
  } pieces[] = {{"alt", 0, 0, 10, 10},    {"amt", 10, 0, 160, 10},  {"art", 170, 0, 10, 10},
                {"alm", 0, 10, 10, 163},  {"arm", 170, 10, 10, 163}, {"alb", 0, 173, 10, 10},
                {"amb", 10, 173, 160, 10}, {"arb", 170, 173, 10, 10}, {"glt", 35, 26, 10, 10},
                {"gmt", 45, 26, 90, 10},  {"grt", 135, 26, 10, 10}, {"glm", 35, 36, 10, 123},
                {"gmm", 41, 32, 98, 131}, {"grm", 135, 36, 10, 123}, {"glb", 35, 159, 10, 10},
                {"gmb", 45, 159, 90, 10}, {"grb", 135, 159, 10, 10}};
  for (const auto& piece : pieces) place(e, find(set, piece.name), 0, piece.x, piece.y, piece.w, piece.h);
  place(e, find(set, "t_noise"), 0, 88, 36);
  place(e, find(set, "but"), on ? 1 : 0, 46, 37);
  place(e, find(set, "peek"), on ? 1 : 0, 94, 67);
  // The knob shows frame 62 when on and frame 20 when off.
  place(e, find(set, "knob"), on ? 62 : 20, 98, 125);
  place(e, find(set, "t_treshold"), 0, 100, 112);
  // Sample levels for the preview. When off, every level is zero, so no segment is lit.
  const double lit[8] = {0.55, 0.8, 0.95, 0.7, 0.62, 0.5, 0.4, 0.3};
  const double dark[8] = {};
  placeMeter(e, find(set, "i41x89"), on ? lit : dark, 0.75, 46, 67);
  if (!on) {
    // These rectangles start at the points where peek, knob, t_treshold and the meter were placed.
    dim(e, 94, 67, 40, 24);
    dim(e, 98, 125, 32, 32);
    dim(e, 100, 112, 29, 9);
    dim(e, 46, 67, 41, 89);
  }
  return e;
}

// Lays images out in rows, left to right, each enlarged by its scale.
class Layout {
 public:
  explicit Layout(std::int32_t width) : width_(width) {}

  // An image that would run past the sheet's width starts a new row first, and the row's height
  // grows to its tallest image. For example, the first editor at scale 3 is 540 x 549 at x 8, so
  // the second goes to x 556 and ends at 1096, within 1200.
  void add(const Image& image, std::int32_t scale) {
    const std::int32_t w = image.width * scale, h = image.height * scale;
    if (x_ + w > width_) newRow();
    items_.push_back({image, scale, x_, y_});
    x_ += w + kGap;
    if (h > rowHeight_) rowHeight_ = h;
  }

  void newRow() {
    // x_ at the gap means the row holds nothing yet, so repeated calls add no empty rows.
    if (x_ == kGap) return;
    x_ = kGap;
    y_ += rowHeight_ + kGap;
    rowHeight_ = 0;
  }

  Sheet render() {
    // Closing the last row leaves y_ at the sheet's full height, trailing gap included: the two
    // editors alone give 8 + 549 + 8 = 565.
    newRow();
    Sheet s{width_, y_, std::vector<ZR_Pix_A32>(static_cast<std::size_t>(width_) * y_)};
    // A checkerboard of 6-pixel squares in two greys lies under everything and shows through
    // transparent parts.
    for (std::int32_t y = 0; y < s.height; ++y)
      for (std::int32_t x = 0; x < s.width; ++x)
        s.pixels[static_cast<std::size_t>(y) * s.width + x] =
            (x / 6 + y / 6) % 2 ? ZR_Pix_A32{0x9A, 0x9A, 0x9A, 255} : ZR_Pix_A32{0xC8, 0xC8, 0xC8, 255};
    for (const Item& item : items_) {
      // Enlargement is nearest-neighbour: each target pixel reads source pixel (x / scale, y /
      // scale).
      for (std::int32_t y = 0; y < item.image.height * item.scale; ++y)
        for (std::int32_t x = 0; x < item.image.width * item.scale; ++x)
          ZR_blend(s.pixels[static_cast<std::size_t>(item.y + y) * s.width + item.x + x],
                   item.image.pixels[static_cast<std::size_t>(y / item.scale) * item.image.width + x / item.scale]);
    }
    return s;
  }

 private:
  static constexpr std::int32_t kGap = 8;
  struct Item {
    Image image;
    std::int32_t scale, x, y;
  };
  std::int32_t width_;
  std::int32_t x_ = kGap, y_ = kGap, rowHeight_ = 0;
  std::vector<Item> items_;
};

}  // namespace

Sheet contactSheet(const std::vector<Picture>& set) {
  Layout layout(1200);
  layout.add(editor(set, true), 3);
  layout.add(editor(set, false), 3);
  layout.newRow();
  for (const Picture& p : set) {
    // A picture with more than 64 x 64 pixels is enlarged twice, a smaller one four times, and the
    // knob three times. Each frame becomes its own item, and a strip's frames are followed by a
    // new row.
    const std::int32_t scale = p.width * p.height > 64 * 64 ? 2 : 4;
    for (const Frame& f : p.frames) layout.add(Image{p.width, p.height, f}, p.name == "knob" ? 3 : scale);
    if (p.strip) layout.newRow();
  }
  return layout.render();
}

}  // namespace picgen
