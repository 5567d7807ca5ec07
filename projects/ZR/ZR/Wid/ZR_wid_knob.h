// The rotary knob, drawn from a ZRVF frame strip: a value between `mn`
// (frame 0) and `mx` (the last frame) shows as one frame, and a drag moves
// one frame per pixel, up and right increasing.  The knob keeps no value of
// its own: its value is that of the frame shown.
//
// Value to frame, F frames: trunc((F - 1) (v - mn) / (mx - mn)), computed in
// double; then one frame more when v already reaches that frame's own value
// (as "val" reads it back, a float).  So the value a drag stores and a bound
// record hands back through "val" shows the frame dragged to: the plain
// quotient of the float k / 99 times 99 falls just short of k for about half
// of the frames.  A value outside [mn, mx] or NaN gives a frame outside the
// strip; it is stored, refresh() ignores it, and drawing, hit testing and
// dragging use the nearest frame of the strip.
#pragma once

#include "Vid/ZR_vid.h"
#include "Wid/ZR_wid.h"

class ZR_EXPORT ZR_Wid_Knob : public ZR_Wid {
 public:
  ZR_Wid_Knob();
  ~ZR_Wid_Knob() override;

  void draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) override;
  // Attached, with a strip and a frame inside it: repaints, then com(dat).
  void refresh() override;
  // Anchors a drag at (x, y) and the frame shown.
  void mouseDown(int32_t x, int32_t y) override;
  // Moves to anchor frame + (x - anchorX) - (y - anchorY); at either end
  // the anchor follows the pointer, so reversing moves the knob at once.
  // Bound: the record gets the new value and changed(dat); else refresh().
  void mouseMove(int32_t x, int32_t y) override;
  bool hitTest(int32_t x, int32_t y) override;

  // The frame that shows value `v`, and the value frame `f` shows (a float;
  // mn for a strip of fewer than two frames).
  int32_t frameOf(float v) const;
  float valueOf(int32_t f) const;
  // What "val" does with a value: with a strip, show its frame and refresh.
  void setValue(float v);

  ZR_Vid strip;
  int32_t anchorX;
  int32_t anchorY;
  int32_t anchorFrame;
  float mn;      // value of frame 0
  float mx;      // value of the last frame
  int32_t frame; // frame shown
  ZR_callback com;
  void* dat;
  char* res;
  ZR_value* var;

  static ZR_value m_res(ZR_Wid_Knob* self, ZR_value v);
  static ZR_value m_com(ZR_Wid_Knob* self, ZR_value v);
  static ZR_value m_val(ZR_Wid_Knob* self, ZR_value v);
  static ZR_value m_dat(ZR_Wid_Knob* self, ZR_value v);
  static ZR_value m_mn(ZR_Wid_Knob* self, ZR_value v);
  static ZR_value m_mx(ZR_Wid_Knob* self, ZR_value v);
  static ZR_value m_var(ZR_Wid_Knob* self, ZR_value v);
  static ZR_Object* construct();
  static const ZR_param paramTable[];
};
