// The push button, and what it shares with the knob.
#include "Wid/ZR_wid_butt.h"

void ZR_drawStripFrame(const ZR_Vid& strip, int32_t frame, ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy,
                       const ZR_Rect& src) {
  // The clamped frame means any value draws a real frame; with no strip mapped, drawFrame draws
  // nothing.
  strip.drawFrame(strip.clampFrame(frame), target, dx, dy, src);
}

bool ZR_stripHit(const ZR_Vid& strip, int32_t frame, int32_t x, int32_t y) {
  // No strip, or a point outside the frame, gives null and so no hit.
  const ZR_Pix_A32* p = strip.pixel(strip.clampFrame(frame), x, y);
  return p && p->alpha >= 128;
}

ZR_value ZR_mapStrip(ZR_Vid& strip, char*& res, const ZR_value& v) {
  // Only text replaces the name; a failed map keeps the old strip while res already holds the new
  // name.
  if (const char* name = ZR_keepName(res, v)) strip.map(name);
  return ZR_value::ofText(res);
}

ZR_value ZR_keepData(void*& slot, const ZR_value& v) {
  // Any given value is stored as is, with no liveness check, since dat is only passed back.
  if (v.given()) slot = v.asPointer<void>();
  return ZR_value::ofObject(slot);
}

ZR_value ZR_keepCallback(ZR_callback& slot, const ZR_value& v) {
  // The callback is kept only when ZR_callersPointer allows it; the reply is its address typed as
  // an object.
  if (v.given() && ZR_callersPointer(v)) slot = reinterpret_cast<ZR_callback>(v.data);
  return ZR_value(reinterpret_cast<ZR_word>(slot), ZR_TYPE_OBJECT);
}

ZR_Wid_Butt::ZR_Wid_Butt() : state(false), frame(0), com(nullptr), dat(nullptr), res(nullptr), var(nullptr) {}

ZR_Wid_Butt::~ZR_Wid_Butt() {
  detach();
  delete[] res;
}

void ZR_Wid_Butt::draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) {
  ZR_drawStripFrame(strip, frame, target, dx, dy, src);
}

bool ZR_Wid_Butt::hitTest(int32_t x, int32_t y) { return ZR_stripHit(strip, frame, x, y); }

void ZR_Wid_Butt::refresh() {
  // The frame follows the state before the base refresh repaints it.
  frame = state ? 1 : 0;
  ZR_Wid::refresh();
}

bool ZR_Wid_Butt::setState(bool newState, bool notify) {
  // Without notify nothing is stored; an unchanged state neither repaints nor runs com.
  if (!notify || newState == state) return state;
  state = newState;
  refresh();
  if (com) com(dat);
  return state;
}

void ZR_Wid_Butt::mouseDown(int32_t, int32_t) {
  if (var) {
    // The button itself stays as it was; only the record's owner, through "val", turns it.
    var->data = state ? 0 : 1;
    var->type = ZR_TYPE_INT;
    var->changed(dat);
  } else {
    setState(!state, true);
  }
}

ZR_value ZR_Wid_Butt::m_res(ZR_Wid_Butt* self, ZR_value v) { return ZR_mapStrip(self->strip, self->res, v); }

ZR_value ZR_Wid_Butt::m_com(ZR_Wid_Butt* self, ZR_value v) { return ZR_keepCallback(self->com, v); }
ZR_value ZR_Wid_Butt::m_var(ZR_Wid_Butt* self, ZR_value v) { return ZR_keepPointer(self->var, v); }
ZR_value ZR_Wid_Butt::m_dat(ZR_Wid_Butt* self, ZR_value v) { return ZR_keepData(self->dat, v); }

ZR_value ZR_Wid_Butt::m_val(ZR_Wid_Butt* self, ZR_value v) {
  // Any other type, also none, leaves the state and only reads it.
  if (v.type == ZR_TYPE_FLOAT)
    self->setState(v.asFloat() != 0.0f, true);
  else if (v.type == ZR_TYPE_INT)
    self->setState(v.asInt() != 0, true);
  return ZR_value::ofFloat(self->state ? 1.0f : 0.0f);
}

ZR_Object* ZR_Wid_Butt::construct() { return new ZR_Wid_Butt; }

const ZR_param ZR_Wid_Butt::paramTable[] = {
    // an off button without strip
    {"", &ZR_Wid_Butt::construct},
    // resource name of the ZRVF strip (frame 0 off, 1 on)
    {"res", ZR_handler_of<ZR_Wid_Butt, &ZR_Wid_Butt::m_res>},
    // callback run with dat after every notified change
    {"com", ZR_handler_of<ZR_Wid_Butt, &ZR_Wid_Butt::m_com>},
    // value record a press writes the opposite state into
    {"var", ZR_handler_of<ZR_Wid_Butt, &ZR_Wid_Butt::m_var>},
    // the state: non-zero on; reads 1.0 or 0.0
    {"val", ZR_handler_of<ZR_Wid_Butt, &ZR_Wid_Butt::m_val>},
    // user data for com and the record
    {"dat", ZR_handler_of<ZR_Wid_Butt, &ZR_Wid_Butt::m_dat>},
    // then the widget's parameters
    {nullptr, ZR_Wid::paramTable},
};
