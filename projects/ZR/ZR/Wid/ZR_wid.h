// The widget base: a rectangle in window pixels that composites its own look,
// answers a hit test and reacts to the mouse.  The window (Win/ZR_win.h) owns
// the paint order, hover and capture; the widget owns its look and its value.
// Widgets are created, placed, attached, switched and destroyed by commands:
// "ZR_Wid %o -win %o" attaches, "ZR_Wid %o -enabled %i" greys out,
// "ZR_Wid %o -win 0" detaches, "%o -delete" destroys.
//
// Every widget class's destructor detaches the widget first, before any of
// its parts (pictures, strips) are gone, so a paint never meets a half
// destroyed widget in a tile list.
#pragma once

#include "Pic/ZR_pic.h"
#include "Win/ZR_win.h"
#include "core/ZR_param.h"

class ZR_EXPORT ZR_Wid : public ZR_Object {
 public:
  ZR_Wid();
  ~ZR_Wid() override;
  ZR_Wid(const ZR_Wid&) = delete;
  ZR_Wid& operator=(const ZR_Wid&) = delete;

  // Composites the part `src` (widget pixels) of the widget's look into
  // `target` with src's corner at (dx, dy), never outside that rectangle.
  virtual void draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src);
  // Brings the look up to date (text rendering); nothing here.
  virtual void update();
  // update(), then asks the window, if any, to repaint the widget's
  // rectangle at once on the calling thread.
  virtual void refresh();
  // Mouse operations in widget pixels; a captured widget's moves may lie
  // outside it, also negative.
  virtual void mouseDown(int32_t x, int32_t y);
  virtual void mouseMove(int32_t x, int32_t y);
  // Whether the widget pixel (x, y), inside the rectangle, is part of the
  // control.  True here.
  virtual bool hitTest(int32_t x, int32_t y);
  virtual void mouseUp();

  // draw() when visible.  The window paints widgets only through this.
  void paint(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) {
    if (visible) draw(target, dx, dy, src);
  }
  // {left, top, left + width, top + height}, the sums saturated to 32 bits.
  ZR_Rect rect() const;
  // Leaves the window, if any (what "-win 0" does).
  void detach() { ZR_Win::attach(nullptr, this); }

  ZR_Win* window;       // null when detached
  ZR_Chain_Item link;   // in the window's widget list; data is the widget
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t visible;      // non-zero: painted
  int32_t enabled;      // non-zero: takes the mouse and looks normal
  ZR_Tile_Link* tiles;  // one per tile the rectangle overlaps, made by attach
  int32_t tileCount;

  static ZR_value m_l(ZR_Wid* self, ZR_value v);
  static ZR_value m_t(ZR_Wid* self, ZR_value v);
  static ZR_value m_w(ZR_Wid* self, ZR_value v);
  static ZR_value m_h(ZR_Wid* self, ZR_value v);
  static ZR_value m_win(ZR_Wid* self, ZR_value v);
  static ZR_value m_vis(ZR_Wid* self, ZR_value v);
  static ZR_value m_enabled(ZR_Wid* self, ZR_value v);
  static const ZR_param paramTable[];
};

// Shared by the widget classes' parameters.

// Keeps a copy of the text `v` in `slot` (releasing the previous copy) and
// returns it; a value that is not text keeps the old name and gives null.
const char* ZR_keepName(char*& slot, const ZR_value& v);

// Whether a pointer value may be kept and later followed or called: null
// always may (it clears); another pointer only when the command's caller
// passed it as an object ("%o"), not when it was written in the line as a
// number, and never when it is a framework object (a callback, a value
// record or a meter line is none).
bool ZR_callersPointer(const ZR_value& v);

// A plain callback with its user data, run by buttons and knobs.
typedef void (*ZR_callback)(void* data);
