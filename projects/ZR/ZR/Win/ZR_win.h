// The platform-neutral editor window: it hosts the widgets, keeps them in a
// grid of 64x64-pixel tiles so that a repaint or a hit test only looks at the
// widgets of the tiles concerned, composes any rectangle tile by tile in
// software, and turns pointer events into hover, capture and the widgets'
// mouse operations.  A platform binding derives from it, delivers the pointer
// events, overrides `invalidate` and copies each composed tile to the screen.
//
// Threads: attach, detach and the pointer events run on the user-interface
// thread; composition may run on any thread that repaints (the binding
// serialises whole repaints with its own lock).  `hovered` is read once per
// composed tile, so a paint on another thread shows the hover state from just
// before or just after a change.
#pragma once

#include "Pic/ZR_pic.h"
#include "core/ZR_object.h"

class ZR_Wid;

// One registration of a widget in one tile's list: the item (data = the
// widget) and the tile list it belongs to.
struct ZR_Tile_Link : ZR_Chain_Item {
  ZR_Tile_Link() : ZR_Chain_Item(nullptr), tile(nullptr) {}
  ZR_Chain* tile;
};

// Inclusive range of tile columns and rows; empty when c0 > c1.
struct ZR_Tile_Range {
  int32_t c0, r0, c1, r1;
  bool empty() const { return c0 > c1 || r0 > r1; }
};

// Factors of the hover and disabled looks.
constexpr double ZR_HOVER_FACTOR = 1.5;
constexpr double ZR_DISABLED_FACTOR = 0.4;

// The hover and disabled adjustment of one pixel: alpha times `factor` while
// that stays within 255 (truncated, colours unchanged); beyond, every colour
// is multiplied instead (at most 255, truncated) and alpha stays.  So 1.5
// makes a pixel with alpha up to 170 more opaque and brightens one with more,
// and 0.4 keeps 40 % of every alpha.
inline void ZR_adjustPixel(ZR_Pix_A32& p, double factor) {
  const double a = p.alpha * factor;
  if (a <= 255.0) {
    p.alpha = static_cast<uint8_t>(a);
    return;
  }
  auto scaled = [factor](uint8_t c) {
    const double v = c * factor;
    return static_cast<uint8_t>(v < 255.0 ? v : 255.0);
  };
  p.red = scaled(p.red);
  p.green = scaled(p.green);
  p.blue = scaled(p.blue);
}

// The colour every composed area starts from, before the first widget:
// opaque white, onto which the floor blend copies an opaque pixel exactly.
// Clearing makes an area compose to the same pixels whatever was composed
// before it.
constexpr uint32_t ZR_WIN_CLEAR_WORD = 0xFFFFFFFFu;

class ZR_EXPORT ZR_Win : public ZR_Object {
 public:
  enum { TILE_SIZE = 64 };

  // A window of width x height pixels without widgets; a size that is not
  // positive gives an empty window (no tiles).
  ZR_Win(int32_t width, int32_t height);
  // Detaches every widget still attached.
  ~ZR_Win() override;
  ZR_Win(const ZR_Win&) = delete;
  ZR_Win& operator=(const ZR_Win&) = delete;

  // Repaints `area` (window pixels, right and bottom exclusive).  Nothing
  // here; the platform binding repaints at once on the calling thread.
  // Widgets call it from refresh() with their own rectangle, the window when
  // the hovered widget changes.
  virtual void invalidate(const ZR_Rect& area);

  // Attaches `widget` to `window`, or only detaches it when `window` is
  // null.  A widget that is attached anywhere, this window included, is
  // detached first, so it always ends up registered once, in the tiles its
  // current rectangle overlaps inside the window (none for an empty
  // rectangle or one outside the window).  Detaching clears the window's
  // hover and capture when they refer to the widget.  Returns true.
  static bool attach(ZR_Win* window, ZR_Wid* widget);

  // The topmost widget at window pixel (x, y) whose rectangle holds the
  // point and whose hitTest agrees, or null (also for a point outside the
  // window).  Neither visibility nor enabling is consulted.
  ZR_Wid* widgetAt(int32_t x, int32_t y) const;

  // Composes the part of tile (column, row) inside `area` into `backTile`
  // and returns that part in window pixels (empty for a tile outside the
  // grid).  The tile pixel of window pixel (x, y) is (x - 64 column,
  // y - 64 row).  The part starts as ZR_WIN_CLEAR_WORD; widgets are
  // composited first attached first; a hovered widget is drawn brightened
  // (factor 1.5), a disabled one dimmed (0.4), both through `scratchTile`.
  ZR_Rect composeTile(int32_t column, int32_t row, const ZR_Rect& area);

  // The tiles that `area` touches inside the window.
  ZR_Tile_Range tilesOf(const ZR_Rect& area) const;

  // Composes `area` tile by tile, rows from the last up to the first and in
  // each row columns from left to right, calling copy(part, column, row)
  // after each tile with the composed part in window pixels.  Allocates
  // nothing.
  template <class Copy>
  void composeArea(const ZR_Rect& area, Copy copy) {
    const ZR_Tile_Range t = tilesOf(area);
    if (t.empty()) return;
    for (int32_t row = t.r1; row >= t.r0; --row)
      for (int32_t column = t.c0; column <= t.c1; ++column) copy(composeTile(column, row, area), column, row);
  }

  // Composes `area` into `target`, whose pixel (x, y) is window pixel
  // (x, y); what lies outside `target` is left out.  For programs that draw
  // the window without a screen.
  void composeInto(ZR_Pic_Base<ZR_Pix_A32>& target, const ZR_Rect& area);

  // Pointer events from the platform, in window pixels.
  // A move goes to the captured widget (unclamped) or re-evaluates hover.
  void pointerMoved(int32_t x, int32_t y);
  // A press captures the hovered widget if it is enabled.
  void buttonPressed(int32_t x, int32_t y);
  // Also sent when the pointer leaves the window; hover stays.
  void buttonReleased();

  int32_t width;
  int32_t height;
  ZR_Chain widgets;     // every attached widget, in attach order
  ZR_Wid* captured;     // holds the mouse between a press and a release
  ZR_Wid* hovered;      // under the pointer; only a knob or a button
  ZR_Chain* tileGrid;   // columns x rows lists, row after row
  int32_t columns;
  int32_t rows;
  int32_t tileSize;
  ZR_Pic<ZR_Pix_A32> backTile;     // the tile being composed
  ZR_Pic<ZR_Pix_A32> scratchTile;  // where hovered and disabled widgets are drawn first

 private:
  // Takes the widget out of its window's lists, hover and capture.
  static void detach(ZR_Wid* widget);
  // Appends the widget to the widget list and the tiles of its rectangle.
  void enlist(ZR_Wid* widget);
  // Draws the widget into the cleared scratch tile, adjusts its pixels for
  // the hover or disabled look and composites them into the back tile.
  void composeAdjusted(ZR_Wid* w, int32_t dx, int32_t dy, const ZR_Rect& src);
  void setHovered(ZR_Wid* w);
};
