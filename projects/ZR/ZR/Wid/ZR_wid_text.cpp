// The text widget's settings.
#include "Wid/ZR_wid_text.h"

#include <cstring>

namespace {

const char kDefaultText[] = "test string";

char* copyOf(const char* s) {
  const std::size_t n = std::strlen(s) + 1;
  char* copy = new char[n];
  std::memcpy(copy, s, n);
  return copy;
}

}  // namespace

ZR_Wid_Text_Base::ZR_Wid_Text_Base()
    : text(copyOf(kDefaultText)), color(0xFFFFFF), bkColor(0), face(nullptr), size(0), horz(0), bold(false),
      textChanged(true) {}

ZR_Wid_Text_Base::~ZR_Wid_Text_Base() {
  detach();
  delete[] text;
  delete[] face;
}

void ZR_Wid_Text_Base::makeFont() {}

ZR_value ZR_Wid_Text_Base::m_text(ZR_Wid_Text_Base* self, ZR_value v) {
  if (v.type == ZR_TYPE_TEXT && v.asText()) {
    char* copy = copyOf(v.asText());
    delete[] self->text;
    self->text = copy;
    self->textChanged = true;
  }
  return ZR_value::ofText(self->text);
}

ZR_value ZR_Wid_Text_Base::m_color(ZR_Wid_Text_Base* self, ZR_value v) {
  if (v.given()) self->color = static_cast<std::uint32_t>(v.data);
  return ZR_value::ofInt(static_cast<std::int32_t>(self->color));
}

ZR_value ZR_Wid_Text_Base::m_font(ZR_Wid_Text_Base* self, ZR_value v) {
  if (v.type == ZR_TYPE_TEXT && v.asText() && (!self->face || std::strcmp(self->face, v.asText()) != 0)) {
    char* copy = copyOf(v.asText());
    delete[] self->face;
    self->face = copy;
    self->makeFont();
  }
  return ZR_value::ofText(self->face);
}

ZR_value ZR_Wid_Text_Base::m_size(ZR_Wid_Text_Base* self, ZR_value v) {
  // The value's word as an integer: a float is not converted.
  if (v.given() && v.asInt() != self->size) {
    self->size = v.asInt();
    self->makeFont();
  }
  return ZR_value::ofInt(self->size);
}

ZR_value ZR_Wid_Text_Base::m_horz(ZR_Wid_Text_Base* self, ZR_value v) {
  if (v.given()) self->horz = v.asInt();
  return ZR_value::ofInt(self->horz);
}

ZR_value ZR_Wid_Text_Base::m_bold(ZR_Wid_Text_Base* self, ZR_value v) {
  if (v.given() && v.asInt() != (self->bold ? 1 : 0)) {
    self->bold = v.asInt() != 0;
    self->makeFont();
  }
  return ZR_value::ofInt(self->bold ? 1 : 0);
}

#if defined(_WIN32)
ZR_Object* ZR_Wid_Text::construct() { return new ZR_Wid_Text; }

const ZR_param ZR_Wid_Text::paramTable[] = {
    // white "test string", centred, in the default font
    {"", &ZR_Wid_Text::construct},
    // the text shown (copied)
    {"text", ZR_handler_of<ZR_Wid_Text_Base, &ZR_Wid_Text_Base::m_text>},
    // text colour, 0x00BBGGRR
    {"color", ZR_handler_of<ZR_Wid_Text_Base, &ZR_Wid_Text_Base::m_color>},
    // font face (copied); a new face makes the font
    {"font", ZR_handler_of<ZR_Wid_Text_Base, &ZR_Wid_Text_Base::m_font>},
    // character height in pixels; a new size makes the font
    {"size", ZR_handler_of<ZR_Wid_Text_Base, &ZR_Wid_Text_Base::m_size>},
    // alignment: 0 centred, negative left, positive right
    {"horz", ZR_handler_of<ZR_Wid_Text_Base, &ZR_Wid_Text_Base::m_horz>},
    // bold weight
    {"bold", ZR_handler_of<ZR_Wid_Text_Base, &ZR_Wid_Text_Base::m_bold>},
    // then the widget's parameters (not the picture's "res")
    {nullptr, ZR_Wid::paramTable},
};
#endif
