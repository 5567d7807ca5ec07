// The rotary knob.
#include "Wid/ZR_wid_knob.h"

#include "Wid/ZR_wid_butt.h"

ZR_Wid_Knob::ZR_Wid_Knob()
    : anchorX(0),
      anchorY(0),
      anchorFrame(0),
      mn(0.0f),
      mx(100.0f),
      frame(0),
      com(nullptr),
      dat(nullptr),
      res(nullptr),
      var(nullptr) {}

ZR_Wid_Knob::~ZR_Wid_Knob() {
  detach();
  delete[] res;
}

void ZR_Wid_Knob::draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) {
  ZR_drawStripFrame(strip, frame, target, dx, dy, src);
}

bool ZR_Wid_Knob::hitTest(int32_t x, int32_t y) { return ZR_stripHit(strip, frame, x, y); }

int32_t ZR_Wid_Knob::frameOf(float v) const {
  const int32_t last = strip.frameCount - 1;
  if (mx == mn || last < 1) return 0;
  const double x = last * (static_cast<double>(v) - mn) / (static_cast<double>(mx) - mn);
  int32_t f = ZR_truncate(x);
  // The float a frame reads back as may lie just below its exact value.
  if (f >= 0 && f < last) {
    const float next = valueOf(f + 1);
    if (mx > mn ? v >= next : v <= next) ++f;
  }
  return f;
}

float ZR_Wid_Knob::valueOf(int32_t f) const {
  const int32_t last = strip.frameCount - 1;
  if (last < 1) return mn;
  return static_cast<float>(mn + static_cast<double>(f) / last * (static_cast<double>(mx) - mn));
}

void ZR_Wid_Knob::setValue(float v) {
  if (strip.frameCount <= 0) return;
  frame = frameOf(v);
  refresh();
}

void ZR_Wid_Knob::refresh() {
  if (!window || strip.frameCount <= 0 || frame < 0 || frame >= strip.frameCount) return;
  update();
  window->invalidate(rect());
  if (com) com(dat);
}

void ZR_Wid_Knob::mouseDown(int32_t x, int32_t y) {
  anchorX = x;
  anchorY = y;
  anchorFrame = strip.clampFrame(frame);
}

void ZR_Wid_Knob::mouseMove(int32_t x, int32_t y) {
  const int32_t count = strip.frameCount;
  if (count <= 0) return;
  int64_t f = static_cast<int64_t>(anchorFrame) + (static_cast<int64_t>(x) - anchorX) -
              (static_cast<int64_t>(y) - anchorY);
  if (f < 0 || f >= count) {
    anchorX = x;
    anchorY = y;
    f = f < 0 ? 0 : count - 1;
    anchorFrame = static_cast<int32_t>(f);
  }
  frame = static_cast<int32_t>(f);
  if (var) {
    const ZR_value value = ZR_value::ofFloat(valueOf(frame));
    var->data = value.data;
    var->type = value.type;
    var->length = value.length;
    var->changed(dat);
  } else {
    refresh();
  }
}

ZR_value ZR_Wid_Knob::m_res(ZR_Wid_Knob* self, ZR_value v) { return ZR_mapStrip(self->strip, self->res, v); }

ZR_value ZR_Wid_Knob::m_com(ZR_Wid_Knob* self, ZR_value v) { return ZR_keepCallback(self->com, v); }
ZR_value ZR_Wid_Knob::m_var(ZR_Wid_Knob* self, ZR_value v) { return ZR_keepPointer(self->var, v); }
ZR_value ZR_Wid_Knob::m_dat(ZR_Wid_Knob* self, ZR_value v) { return ZR_keepData(self->dat, v); }

ZR_value ZR_Wid_Knob::m_val(ZR_Wid_Knob* self, ZR_value v) {
  if (v.given()) self->setValue(v.asNumber());
  return ZR_value::ofFloat(self->valueOf(self->frame));
}

namespace {
// "mn", "mx": a new bound, keeping the value shown where the range allows.
ZR_value boundParam(ZR_Wid_Knob* self, float ZR_Wid_Knob::*bound, const ZR_value& v) {
  if (v.given()) {
    const float value = self->valueOf(self->frame);
    self->*bound = v.asNumber();
    self->setValue(value);
  }
  return ZR_value::ofFloat(self->*bound);
}
}  // namespace

ZR_value ZR_Wid_Knob::m_mn(ZR_Wid_Knob* self, ZR_value v) { return boundParam(self, &ZR_Wid_Knob::mn, v); }
ZR_value ZR_Wid_Knob::m_mx(ZR_Wid_Knob* self, ZR_value v) { return boundParam(self, &ZR_Wid_Knob::mx, v); }

ZR_Object* ZR_Wid_Knob::construct() { return new ZR_Wid_Knob; }

const ZR_param ZR_Wid_Knob::paramTable[] = {
    // a knob without strip, range 0 .. 100
    {"", &ZR_Wid_Knob::construct},
    // resource name of the ZRVF strip
    {"res", ZR_handler_of<ZR_Wid_Knob, &ZR_Wid_Knob::m_res>},
    // callback run with dat after every repaint of a change
    {"com", ZR_handler_of<ZR_Wid_Knob, &ZR_Wid_Knob::m_com>},
    // the value, shown as the nearest frame at or below it
    {"val", ZR_handler_of<ZR_Wid_Knob, &ZR_Wid_Knob::m_val>},
    // user data for com and the record
    {"dat", ZR_handler_of<ZR_Wid_Knob, &ZR_Wid_Knob::m_dat>},
    // value of frame 0; the value shown is kept where the range allows
    {"mn", ZR_handler_of<ZR_Wid_Knob, &ZR_Wid_Knob::m_mn>},
    // value of the last frame, likewise
    {"mx", ZR_handler_of<ZR_Wid_Knob, &ZR_Wid_Knob::m_mx>},
    // value record a drag writes into
    {"var", ZR_handler_of<ZR_Wid_Knob, &ZR_Wid_Knob::m_var>},
    // then the widget's parameters
    {nullptr, ZR_Wid::paramTable},
};
