// The widget base and its parameters.
#include "Wid/ZR_wid.h"

#include <cstring>
#include <new>

#include "core/ZR_command.h"

namespace {

int32_t saturate(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }

}  // namespace

ZR_Wid::ZR_Wid()
    : window(nullptr),
      link(this),
      left(0),
      top(0),
      width(0),
      height(0),
      visible(1),
      enabled(1),
      tiles(nullptr),
      tileCount(0) {}

ZR_Wid::~ZR_Wid() { detach(); }

void ZR_Wid::draw(ZR_Pic_Base<ZR_Pix_A32>&, int32_t, int32_t, const ZR_Rect&) {}
void ZR_Wid::update() {}
void ZR_Wid::mouseDown(int32_t, int32_t) {}
void ZR_Wid::mouseMove(int32_t, int32_t) {}
bool ZR_Wid::hitTest(int32_t, int32_t) { return true; }
void ZR_Wid::mouseUp() {}

void ZR_Wid::refresh() {
  update();
  if (window) window->invalidate(rect());
}

ZR_Rect ZR_Wid::rect() const {
  return {left, top, saturate(static_cast<int64_t>(left) + width), saturate(static_cast<int64_t>(top) + height)};
}

namespace {
// "l", "t", "w", "h": floats truncated toward zero, other types as integers.
ZR_value geometryParam(ZR_Wid* self, int32_t ZR_Wid::*field, const ZR_value& v) {
  if (v.given()) self->*field = v.asIntTruncated();
  return ZR_value::ofInt(self->*field);
}
}  // namespace

ZR_value ZR_Wid::m_l(ZR_Wid* self, ZR_value v) { return geometryParam(self, &ZR_Wid::left, v); }
ZR_value ZR_Wid::m_t(ZR_Wid* self, ZR_value v) { return geometryParam(self, &ZR_Wid::top, v); }
ZR_value ZR_Wid::m_w(ZR_Wid* self, ZR_value v) { return geometryParam(self, &ZR_Wid::width, v); }
ZR_value ZR_Wid::m_h(ZR_Wid* self, ZR_value v) { return geometryParam(self, &ZR_Wid::height, v); }

ZR_value ZR_Wid::m_win(ZR_Wid* self, ZR_value v) {
  if (v.given()) {
    // 0 detaches; an address that names no live window changes nothing.
    if (!v.data)
      self->detach();
    else if (ZR_Win* window = ZR_liveAs<ZR_Win>(v))
      ZR_Win::attach(window, self);
  }
  return ZR_value::ofObject(self->window);
}

ZR_value ZR_Wid::m_vis(ZR_Wid* self, ZR_value v) {
  if (v.given()) {
    self->visible = v.asInt();
    self->update();
  }
  return ZR_value::ofInt(self->visible);
}

ZR_value ZR_Wid::m_enabled(ZR_Wid* self, ZR_value v) {
  if (v.given()) {
    self->enabled = v.asInt();
    self->refresh();
  }
  return ZR_value::ofInt(self->enabled);
}

const ZR_param ZR_Wid::paramTable[] = {
    // no constructor: the base of every widget
    {"", nullptr},
    // left edge in window pixels
    {"l", ZR_handler_of<ZR_Wid, &ZR_Wid::m_l>},
    // top edge in window pixels
    {"t", ZR_handler_of<ZR_Wid, &ZR_Wid::m_t>},
    // width in pixels
    {"w", ZR_handler_of<ZR_Wid, &ZR_Wid::m_w>},
    // height in pixels
    {"h", ZR_handler_of<ZR_Wid, &ZR_Wid::m_h>},
    // the window it is attached to; 0 detaches
    {"win", ZR_handler_of<ZR_Wid, &ZR_Wid::m_win>},
    // non-zero: painted (takes effect at the next repaint)
    {"vis", ZR_handler_of<ZR_Wid, &ZR_Wid::m_vis>},
    // non-zero: takes the mouse; zero: greyed; repaints
    {"enabled", ZR_handler_of<ZR_Wid, &ZR_Wid::m_enabled>},
    // destroys the widget
    {"delete", ZR_handler_of<ZR_Object, &ZR_Object::m_delete>},
    // then the object's parameters
    {nullptr, ZR_Object::paramTable},
};

const char* ZR_keepName(char*& slot, const ZR_value& v) {
  if (v.type != ZR_TYPE_TEXT || !v.asText()) return nullptr;
  const std::size_t n = std::strlen(v.asText()) + 1;
  char* copy = new char[n];
  std::memcpy(copy, v.asText(), n);
  delete[] slot;
  slot = copy;
  return slot;
}

bool ZR_callersPointer(const ZR_value& v) {
  if (!v.data) return true;
  return v.type == ZR_TYPE_OBJECT && ZR_valueFromCaller() && !ZR_Object::isLive(v.asPointer<void>());
}
