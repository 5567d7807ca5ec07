// The palette meter: a bar graph whose layout is painted into an index
// picture (ZRIF) instead of being drawn by code.  In every meter pixel one
// colour byte (`ch`) holds the segment number and the other bytes a key that
// says which bar (line) the pixel belongs to.  The widget shows a copy of the
// index picture and, on every level update, repaints only the segments
// between a bar's old and new level: lit in `fg`, or `rg` at and above the
// reference level `rl`, unlit in `bg`, the top segment blended by the
// fractional part of the level.
//
// The application feeds it with m_ln (select a line) and level().  level()
// allocates nothing and is bounded: it visits at most 256 segments, each
// only inside that segment's bounding box, computed once per line.
#pragma once

#include "Wid/ZR_wid_pic.h"

// One bar's settings and state; a plain record owned by the application.
struct ZR_EXPORT ZR_Wid_Pal_Line {
  // Inclusive bounds of one segment's pixels; empty while minX > maxX.
  struct Box {
    int32_t minX, minY, maxX, maxY;
  };
  enum { SEGMENTS = 256 };

  uint32_t bg;    // unlit colour, 0xAARRGGBB
  uint32_t cg;    // key: index pixels with bytes ch and alpha cleared equal it
  uint32_t fg;    // lit colour below the reference level
  uint32_t rg;    // lit colour at and above it
  int32_t ch;     // byte of the segment number: 0 blue, 1 green, 2 red
  float lev;      // last level drawn, a fraction of the full bar
  float rl;       // reference level, a fraction of the segment range
  int32_t mn;     // lowest segment number of the bar
  int32_t mx;     // highest
  bool scanned;   // boxes computed
  Box boxes[SEGMENTS];

  // All zero, every box empty.
  ZR_Wid_Pal_Line();
};

class ZR_EXPORT ZR_Wid_Pal : public ZR_Wid_Pic {
 public:
  ZR_Wid_Pal();
  ~ZR_Wid_Pal() override;

  // Pushes level `v` (0 empty .. 1 full; NaN counts as 0, anything else is
  // limited to 0 .. 1) into the current line and repaints the segments
  // between the old and the new top, then, unless `noRedraw`, the widget.
  // The first call on a line computes its boxes and paints the whole bar in
  // `bg` (and repaints) first.  Any thread; allocates nothing.
  void level(float v, bool noRedraw);
  // Makes `picture` an exact copy of `source` (empty when it is empty).
  void showSource();

  ZR_Pic<ZR_Pix_A32> source;  // the index picture, mapped onto the resource
  ZR_Wid_Pal_Line* line;      // the line the line parameters and level act on

  static ZR_value m_res(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_mn(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_rl(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_mx(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_bg(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_fg(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_rg(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_cg(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_ch(ZR_Wid_Pal* self, ZR_value v);
  // Selects the line record an object value points to (null: none); other
  // values change nothing.
  static ZR_value m_ln(ZR_Wid_Pal* self, ZR_value v);
  static ZR_value m_level(ZR_Wid_Pal* self, ZR_value v);
  static ZR_Object* construct();
  static const ZR_param paramTable[];

 private:
  void scan(ZR_Wid_Pal_Line& l);
  void paintSegment(const ZR_Wid_Pal_Line& l, int32_t s, uint32_t colour);
};

// The blend of the top segment: each byte trunc((1 - f) bg + f c), in double
// precision, so that bytes equal in both colours stay exactly as they are
// (in float, 255 and 255 can give 254).
uint32_t ZR_palBlend(uint32_t bg, uint32_t c, float f);
