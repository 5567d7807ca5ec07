// The two-state push button, drawn from a ZRVF frame strip: frame 0 off,
// frame 1 on.  A press toggles it, or, when the button is bound to a value
// record ("var"), asks the record for the opposite state and leaves it to
// the record's owner to set the button back through "val".
#pragma once

#include "Vid/ZR_vid.h"
#include "Wid/ZR_wid.h"

class ZR_EXPORT ZR_Wid_Butt : public ZR_Wid {
 public:
  ZR_Wid_Butt();
  ~ZR_Wid_Butt() override;

  // Strip frame `frame` (limited to the strip's frames).
  void draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) override;
  // frame = state, then the base refresh.
  void refresh() override;
  // Bound: writes the opposite state into the record as an integer and
  // calls its changed(dat).  Unbound: toggles with notification.
  void mouseDown(int32_t x, int32_t y) override;
  // True where the shown frame's pixel has alpha 128 or more.
  bool hitTest(int32_t x, int32_t y) override;

  // With `notify` and a different state: stores it, refreshes and calls
  // com(dat).  Returns the state.
  bool setState(bool newState, bool notify);

  ZR_Vid strip;
  bool state;
  int32_t frame;    // 1 when on, else 0
  ZR_callback com;  // run after a notified change
  void* dat;        // user data for com and the bound record
  char* res;
  ZR_value* var;    // bound value record

  static ZR_value m_res(ZR_Wid_Butt* self, ZR_value v);
  static ZR_value m_com(ZR_Wid_Butt* self, ZR_value v);
  static ZR_value m_var(ZR_Wid_Butt* self, ZR_value v);
  static ZR_value m_val(ZR_Wid_Butt* self, ZR_value v);
  static ZR_value m_dat(ZR_Wid_Butt* self, ZR_value v);
  static ZR_Object* construct();
  static const ZR_param paramTable[];
};

// Shared by the button and the knob, which both draw and hit-test a strip
// frame: the frame limited to the strip, so no value reads outside it.
void ZR_drawStripFrame(const ZR_Vid& strip, int32_t frame, ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy,
                       const ZR_Rect& src);
bool ZR_stripHit(const ZR_Vid& strip, int32_t frame, int32_t x, int32_t y);
// "com", "dat" and "var": a pointer kept as given (see ZR_callersPointer).
template <class T>
ZR_value ZR_keepPointer(T*& slot, const ZR_value& v) {
  if (v.given() && ZR_callersPointer(v)) slot = v.asPointer<T>();
  return ZR_value::ofObject(slot);
}
ZR_value ZR_keepCallback(ZR_callback& slot, const ZR_value& v);
// "dat": user data, only handed back to com and the record, never followed.
ZR_value ZR_keepData(void*& slot, const ZR_value& v);
// "res" of a strip: remembers the name and maps the ZRVF resource of that
// name (a missing or bad one is reported and keeps the strip as it was).
ZR_value ZR_mapStrip(ZR_Vid& strip, char*& res, const ZR_value& v);
