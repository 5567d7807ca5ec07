// The platform-neutral editor window: tile registration, hit testing,
// composition of tiles, hover and capture.
#include "Win/ZR_win.h"

#include <cstring>
#include <new>
#include <typeinfo>

#include "Wid/ZR_wid.h"
#include "Wid/ZR_wid_butt.h"
#include "Wid/ZR_wid_knob.h"

namespace {

// Far beyond any editor; a larger grid is not allocated (the window stays
// without tiles).
const int64_t kMaxTiles = 1 << 20;

// Ceiling division into 64-pixel tiles: 130 pixels give (129 / 64) + 1 = 3 tiles, 64 give 1, and 0
// or a negative size give none.
int32_t tileCountOf(int32_t pixels) { return pixels > 0 ? (pixels - 1) / ZR_Win::TILE_SIZE + 1 : 0; }

// Clamps a 64-bit coordinate difference into int32 range, so a pointer far from a widget's origin
// cannot overflow when made widget-relative.
int32_t saturate(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

// Window rectangle of one tile, right and bottom exclusive, not clipped to the window: column 2,
// row 1 gives {128, 64, 192, 128}.
ZR_Rect tileRectOf(int32_t column, int32_t row) {
  const int32_t s = ZR_Win::TILE_SIZE;
  return {s * column, s * row, s * (column + 1), s * (row + 1)};
}

// Writes every pixel of `r` with no bounds check, so callers pass a rectangle that lies inside
// `pic`.
void fillRect(ZR_Pic_Base<ZR_Pix_A32>& pic, const ZR_Rect& r, uint32_t word) {
  ZR_Pix_A32 p;
  std::memcpy(&p, &word, sizeof p);  // the pixel's bytes are the word's, little-endian
  for (int32_t y = r.top; y < r.bottom; ++y) {
    ZR_Pix_A32* row = pic.row(y);
    for (int32_t x = r.left; x < r.right; ++x) row[x] = p;
  }
}

bool isHoverable(const ZR_Wid* w) {
  // The exact class: a class derived from these does not count.
  return w && (typeid(*w) == typeid(ZR_Wid_Knob) || typeid(*w) == typeid(ZR_Wid_Butt));
}

}  // namespace

// Negative sizes become 0. The grid exists only when both tile counts are positive and their
// product is within kMaxTiles; otherwise columns and rows stay 0 and tileGrid stays null, which
// tilesOf and widgetAt treat as a window without tiles.
ZR_Win::ZR_Win(int32_t w, int32_t h)
    : width(w > 0 ? w : 0),
      height(h > 0 ? h : 0),
      captured(nullptr),
      hovered(nullptr),
      tileGrid(nullptr),
      columns(0),
      rows(0),
      tileSize(TILE_SIZE) {
  const int32_t c = tileCountOf(width);
  const int32_t r = tileCountOf(height);
  // For example, 800 x 600 pixels gives 13 x 10 = 130 tile lists.
  if (c > 0 && r > 0 && static_cast<int64_t>(c) * r <= kMaxTiles) {
    tileGrid = new (std::nothrow) ZR_Chain[static_cast<std::size_t>(c) * static_cast<std::size_t>(r)];
    if (tileGrid) {
      columns = c;
      rows = r;
    }
  }
  // Both tiles are always sized one tile, since composition never works on more than one tile at a
  // time.
  backTile.resize(tileSize, tileSize);
  scratchTile.resize(tileSize, tileSize);
}

// Each detach removes the front widget's link, so the count falls until the list is empty.
ZR_Win::~ZR_Win() {
  while (widgets.count) detach(static_cast<ZR_Wid*>(widgets.first()->data));
  delete[] tileGrid;
}

void ZR_Win::invalidate(const ZR_Rect&) {}

// Clips to the window first. An empty result is {0, 0, -1, -1}. The area {60, 0, 70, 10} touches
// columns 0 to 1 of row 0.
ZR_Tile_Range ZR_Win::tilesOf(const ZR_Rect& area) const {
  const ZR_Rect a = ZR_intersect(area, ZR_Rect{0, 0, width, height});
  if (ZR_isEmpty(a) || !tileGrid) return {0, 0, -1, -1};
  // Inside the window every coordinate is non-negative, and the last tile
  // of the range is inside the grid.
  return {a.left / TILE_SIZE, a.top / TILE_SIZE, (a.right - 1) / TILE_SIZE, (a.bottom - 1) / TILE_SIZE};
}

bool ZR_Win::attach(ZR_Win* window, ZR_Wid* widget) {
  if (!widget) return true;
  if (widget->window) detach(widget);
  if (window) window->enlist(widget);
  return true;
}

// The tiles come from the rectangle at this moment; a widget whose rectangle changes later stays
// in its old tiles until it is attached again.
void ZR_Win::enlist(ZR_Wid* widget) {
  widgets.insert(&widget->link);
  const ZR_Tile_Range t = tilesOf(widget->rect());
  if (!t.empty()) {
    const int32_t n = (t.r1 - t.r0 + 1) * (t.c1 - t.c0 + 1);
    // One link per overlapped tile in one array owned by the widget; detach removes each link from
    // its tile and frees the array.
    ZR_Tile_Link* links = new ZR_Tile_Link[static_cast<std::size_t>(n)];
    ZR_Tile_Link* link = links;
    for (int32_t r = t.r0; r <= t.r1; ++r)
      for (int32_t c = t.c0; c <= t.c1; ++c, ++link) {
        link->data = widget;
        // Tile lists are stored row after row, so tile (c, r) is at r * columns + c.
        link->tile = &tileGrid[r * columns + c];
        link->tile->insert(link);
      }
    widget->tiles = links;
    widget->tileCount = n;
  }
  widget->window = this;
}

void ZR_Win::detach(ZR_Wid* widget) {
  ZR_Win* window = widget->window;
  if (!window) return;
  widget->window = nullptr;
  window->widgets.remove(&widget->link);
  for (int32_t i = 0; i < widget->tileCount; ++i) widget->tiles[i].tile->remove(&widget->tiles[i]);
  delete[] widget->tiles;
  widget->tiles = nullptr;
  widget->tileCount = 0;
  // The window must not keep pointing at a widget that may be destroyed next.
  if (ZR_relaxedLoad(window->hovered) == widget) ZR_relaxedStore(window->hovered, static_cast<ZR_Wid*>(nullptr));
  if (window->captured == widget) window->captured = nullptr;
}

// The tail of the tile's list holds the last attached widget, which is drawn on top, so walking
// backwards returns the topmost hit. The rectangle test is needed because a tile lists every
// widget that overlaps the tile, not only those under the point.
ZR_Wid* ZR_Win::widgetAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || !tileGrid) return nullptr;
  const ZR_Chain& tile = tileGrid[(y / TILE_SIZE) * columns + x / TILE_SIZE];
  for (ZR_Chain_Item* item = tile.tail.prev; item != &tile.head; item = item->prev) {
    ZR_Wid* w = static_cast<ZR_Wid*>(item->data);
    const ZR_Rect r = w->rect();
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom && w->hitTest(x - w->left, y - w->top)) return w;
  }
  return nullptr;
}

// `inTile` is the clipped part in tile-local coordinates. `hovered` is read once, so every widget
// in this tile sees the same hover state.
ZR_Rect ZR_Win::composeTile(int32_t column, int32_t row, const ZR_Rect& area) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return {0, 0, 0, 0};
  const ZR_Rect tileRect = tileRectOf(column, row);
  const ZR_Rect clip = ZR_intersect(tileRect, area);
  if (ZR_isEmpty(clip)) return clip;
  const ZR_Rect inTile = {clip.left - tileRect.left, clip.top - tileRect.top, clip.right - tileRect.left,
                          clip.bottom - tileRect.top};
  fillRect(backTile, inTile, ZR_WIN_CLEAR_WORD);
  ZR_Wid* hover = ZR_relaxedLoad(hovered);
  const ZR_Chain& tile = tileGrid[row * columns + column];
  ZR_CHAIN_FOR(ZR_Wid, w, tile) {
    const ZR_Rect part = ZR_intersect(w->rect(), clip);
    if (ZR_isEmpty(part)) continue;
    const ZR_Rect src = {part.left - w->left, part.top - w->top, part.right - w->left, part.bottom - w->top};
    const int32_t dx = part.left - tileRect.left;
    const int32_t dy = part.top - tileRect.top;
    if (w != hover && w->enabled)
      w->paint(backTile, dx, dy, src);
    else
      composeAdjusted(w, dx, dy, src);
  }
  return clip;
}

// `s` sits at the same tile offset as in backTile, so the final composite lines the pixels up.
// Clearing to 0 leaves untouched pixels transparent, so the adjustment only affects what the
// widget painted.
void ZR_Win::composeAdjusted(ZR_Wid* w, int32_t dx, int32_t dy, const ZR_Rect& src) {
  const ZR_Rect s = {dx, dy, dx + (src.right - src.left), dy + (src.bottom - src.top)};
  fillRect(scratchTile, s, 0);
  w->paint(scratchTile, dx, dy, src);
  const double factor = w->enabled ? ZR_HOVER_FACTOR : ZR_DISABLED_FACTOR;
  for (int32_t y = s.top; y < s.bottom; ++y) {
    ZR_Pix_A32* row = scratchTile.row(y);
    for (int32_t x = s.left; x < s.right; ++x) ZR_adjustPixel(row[x], factor);
  }
  composite(scratchTile, backTile, dx, dy, &s);
}

// backTile is reused for every tile, so each part is copied out right after its tile is composed.
// Tile row y - tileRect.top holds window row y.
void ZR_Win::composeInto(ZR_Pic_Base<ZR_Pix_A32>& target, const ZR_Rect& area) {
  composeArea(area, [&](const ZR_Rect& part, int32_t column, int32_t row) {
    const ZR_Rect tileRect = tileRectOf(column, row);
    const ZR_Rect shown = ZR_intersect(part, ZR_Rect{0, 0, target.width, target.height});
    for (int32_t y = shown.top; y < shown.bottom; ++y)
      std::memcpy(target.row(y) + shown.left, backTile.row(y - tileRect.top) + (shown.left - tileRect.left),
                  sizeof(ZR_Pix_A32) * static_cast<std::size_t>(shown.right - shown.left));
  });
}

void ZR_Win::setHovered(ZR_Wid* w) { ZR_relaxedStore(hovered, w); }

void ZR_Win::pointerMoved(int32_t x, int32_t y) {
  if (captured) {
    captured->mouseMove(saturate(static_cast<int64_t>(x) - captured->left),
                        saturate(static_cast<int64_t>(y) - captured->top));
    return;
  }
  // Clamping keeps a pointer outside the window on the nearest edge pixel, so an edge widget stays
  // hovered.
  const int32_t cx = x < 0 ? 0 : x >= width ? width - 1 : x;
  const int32_t cy = y < 0 ? 0 : y >= height ? height - 1 : y;
  ZR_Wid* w = widgetAt(cx, cy);
  // This comparison comes before the hoverable filter. A non-hoverable widget under the pointer
  // therefore clears an existing hover.
  if (w == hovered) return;
  if (!isHoverable(w)) w = nullptr;
  if (ZR_Wid* old = hovered) {
    // The old rectangle is repainted after hover has moved off it, so it is drawn unbrightened.
    const ZR_Rect was = old->rect();
    setHovered(w);
    invalidate(was);
  }
  setHovered(w);
  if (w) invalidate(w->rect());
}

// Press targets the hovered widget rather than a hit test at (x, y), so only a knob or a button
// can take capture.
void ZR_Win::buttonPressed(int32_t x, int32_t y) {
  ZR_Wid* w = hovered;
  if (!w || !w->enabled) return;
  captured = w;
  w->mouseDown(saturate(static_cast<int64_t>(x) - w->left), saturate(static_cast<int64_t>(y) - w->top));
}

void ZR_Win::buttonReleased() {
  ZR_Wid* w = captured;
  // Capture is cleared before mouseUp runs, so the window already holds no capture during that
  // call.
  captured = nullptr;
  if (w) w->mouseUp();
}
