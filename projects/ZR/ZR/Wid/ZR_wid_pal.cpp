// The palette meter.
#include "Wid/ZR_wid_pal.h"

#include <cmath>
#include <cstring>

namespace {

uint32_t wordOf(const ZR_Pix_A32& p) {
  return static_cast<uint32_t>(p.blue) | static_cast<uint32_t>(p.green) << 8 | static_cast<uint32_t>(p.red) << 16 |
         static_cast<uint32_t>(p.alpha) << 24;
}

ZR_Pix_A32 pixelOf(uint32_t w) {
  return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
          static_cast<uint8_t>(w >> 24)};
}

uint32_t byteOf(uint32_t w, int32_t ch) { return (w >> (8 * ch)) & 0xFF; }

// The key part of an index word: bytes ch and alpha cleared.
uint32_t keyOf(uint32_t w, int32_t ch) { return w & ~(0xFFu << (8 * ch)) & 0x00FFFFFFu; }

int64_t floorToInt64(double v) {
  if (!(v > -9.0e18)) return INT64_MIN / 2;  // also NaN
  if (v > 9.0e18) return INT64_MAX / 2;
  return static_cast<int64_t>(std::floor(v));
}

const char* const kChannelNames[] = {"b", "g", "r"};

}  // namespace

uint32_t ZR_palBlend(uint32_t bg, uint32_t c, float f) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    const double v = (1.0 - f) * byteOf(bg, i) + static_cast<double>(f) * byteOf(c, i);
    out |= static_cast<uint32_t>(v) << (8 * i);
  }
  return out;
}

ZR_Wid_Pal_Line::ZR_Wid_Pal_Line()
    : bg(0), cg(0), fg(0), rg(0), ch(0), lev(0.0f), rl(0.0f), mn(0), mx(0), scanned(false) {
  for (Box& b : boxes) b = {INT32_MAX, INT32_MAX, 0, 0};
}

ZR_Wid_Pal::ZR_Wid_Pal() : line(nullptr) {}

ZR_Wid_Pal::~ZR_Wid_Pal() { detach(); }

void ZR_Wid_Pal::showSource() {
  if (picture.width != source.width || picture.height != source.height || !picture.data)
    picture.resize(source.width, source.height);
  if (!picture.data || !source.data) return;
  for (int32_t y = 0; y < source.height; ++y)
    std::memcpy(picture.row(y), source.row(y), sizeof(ZR_Pix_A32) * static_cast<std::size_t>(source.width));
}

void ZR_Wid_Pal::scan(ZR_Wid_Pal_Line& l) {
  for (int32_t y = source.height - 1; y >= 0; --y) {
    const ZR_Pix_A32* row = source.row(y);
    for (int32_t x = 0; x < source.width; ++x) {
      const uint32_t w = wordOf(row[x]);
      const int32_t s = static_cast<int32_t>(byteOf(w, l.ch));
      if (s < l.mn || s > l.mx || keyOf(w, l.ch) != l.cg) continue;
      ZR_Wid_Pal_Line::Box& b = l.boxes[s];
      if (x < b.minX) b.minX = x;
      if (x > b.maxX) b.maxX = x;
      if (y < b.minY) b.minY = y;
      if (y > b.maxY) b.maxY = y;
    }
  }
}

void ZR_Wid_Pal::paintSegment(const ZR_Wid_Pal_Line& l, int32_t s, uint32_t colour) {
  const ZR_Wid_Pal_Line::Box& b = l.boxes[s];
  // Boxes computed for another picture may reach beyond this one.
  const int32_t w = picture.width < source.width ? picture.width : source.width;
  const int32_t h = picture.height < source.height ? picture.height : source.height;
  const int32_t x1 = b.maxX < w - 1 ? b.maxX : w - 1;
  const int32_t y1 = b.maxY < h - 1 ? b.maxY : h - 1;
  const uint32_t alpha = colour >> 24;
  for (int32_t y = b.minY < 0 ? 0 : b.minY; y <= y1; ++y) {
    const ZR_Pix_A32* index = source.row(y);
    ZR_Pix_A32* out = picture.row(y);
    for (int32_t x = b.minX < 0 ? 0 : b.minX; x <= x1; ++x) {
      const uint32_t k = wordOf(index[x]);
      if (static_cast<int32_t>(byteOf(k, l.ch)) != s || keyOf(k, l.ch) != l.cg) continue;
      out[x] = pixelOf((colour & 0x00FFFFFFu) | (alpha * (k >> 24) / 255) << 24);
    }
  }
}

void ZR_Wid_Pal::level(float v, bool noRedraw) {
  ZR_Wid_Pal_Line* l = line;
  if (!l || l->ch < 0 || l->ch > 2) return;  // "ch" only ever selects bytes 0..2
  if (!l->scanned) {
    scan(*l);
    l->scanned = true;
    l->lev = 1.0f;
    level(0.0f, false);
  }
  // A level from outside 0..1 would run through up to 2^31 segments and
  // blend with a factor outside 0..1.
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 1.0f) v = 1.0f;
  const int64_t n = static_cast<int64_t>(l->mx) - l->mn + 1;
  const int64_t from = floorToInt64(static_cast<double>(n) * l->lev + l->mn);
  const float pos = static_cast<float>(static_cast<double>(n) * v + l->mn);
  const int64_t to = floorToInt64(pos);
  const bool rising = to > from;
  l->lev = v;
  float f = pos - static_cast<float>(to);
  if (!(f >= 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  // Only segments 0..255 within mn..mx have pixels; the order of the
  // segments does not matter, as no pixel belongs to two.
  int64_t lo = rising ? from : to;
  int64_t hi = rising ? to : from;
  if (lo < l->mn) lo = l->mn;
  if (lo < 0) lo = 0;
  if (hi > l->mx) hi = l->mx;
  if (hi > ZR_Wid_Pal_Line::SEGMENTS - 1) hi = ZR_Wid_Pal_Line::SEGMENTS - 1;
  for (int64_t s = lo; s <= hi; ++s) {
    const float t = l->mx == l->mn ? 1.0f
                                   : static_cast<float>(s - l->mn) / static_cast<float>(static_cast<int64_t>(l->mx) - l->mn);
    const uint32_t lit = t < l->rl ? l->fg : l->rg;
    uint32_t colour = rising ? lit : l->bg;
    if (s == to) colour = ZR_palBlend(l->bg, lit, f);
    paintSegment(*l, static_cast<int32_t>(s), colour);
  }
  if (!noRedraw && window) refresh();
}

ZR_value ZR_Wid_Pal::m_res(ZR_Wid_Pal* self, ZR_value v) {
  if (const char* name = ZR_keepName(self->res, v)) {
    self->source.map(name);
    self->showSource();
  }
  return ZR_value::ofText(self->res);
}

namespace {
// "mn", "mx": floats truncated toward zero, other types as integers.
ZR_value segmentParam(ZR_Wid_Pal* self, int32_t ZR_Wid_Pal_Line::*field, const ZR_value& v) {
  ZR_Wid_Pal_Line* l = self->line;
  if (!l) return ZR_EMPTY;
  if (v.given()) l->*field = v.asIntTruncated();
  return ZR_value::ofInt(l->*field);
}
}  // namespace

ZR_value ZR_Wid_Pal::m_mn(ZR_Wid_Pal* self, ZR_value v) { return segmentParam(self, &ZR_Wid_Pal_Line::mn, v); }
ZR_value ZR_Wid_Pal::m_mx(ZR_Wid_Pal* self, ZR_value v) { return segmentParam(self, &ZR_Wid_Pal_Line::mx, v); }

ZR_value ZR_Wid_Pal::m_rl(ZR_Wid_Pal* self, ZR_value v) {
  ZR_Wid_Pal_Line* l = self->line;
  if (!l) return ZR_EMPTY;
  if (v.given()) l->rl = v.asNumber();
  return ZR_value::ofFloat(l->rl);
}

namespace {
// "bg", "fg", "rg", "cg": the value's 32 bits, whatever its type.
ZR_value colourParam(ZR_Wid_Pal* self, uint32_t ZR_Wid_Pal_Line::*field, const ZR_value& v) {
  ZR_Wid_Pal_Line* l = self->line;
  if (!l) return ZR_EMPTY;
  if (v.given()) l->*field = static_cast<uint32_t>(v.data);
  return ZR_value::ofInt(static_cast<int32_t>(l->*field));
}
}  // namespace

ZR_value ZR_Wid_Pal::m_bg(ZR_Wid_Pal* self, ZR_value v) { return colourParam(self, &ZR_Wid_Pal_Line::bg, v); }
ZR_value ZR_Wid_Pal::m_fg(ZR_Wid_Pal* self, ZR_value v) { return colourParam(self, &ZR_Wid_Pal_Line::fg, v); }
ZR_value ZR_Wid_Pal::m_rg(ZR_Wid_Pal* self, ZR_value v) { return colourParam(self, &ZR_Wid_Pal_Line::rg, v); }
ZR_value ZR_Wid_Pal::m_cg(ZR_Wid_Pal* self, ZR_value v) { return colourParam(self, &ZR_Wid_Pal_Line::cg, v); }

ZR_value ZR_Wid_Pal::m_ch(ZR_Wid_Pal* self, ZR_value v) {
  ZR_Wid_Pal_Line* l = self->line;
  if (!l) return ZR_EMPTY;
  if (v.type == ZR_TYPE_TEXT && v.asText()) {
    for (int32_t i = 0; i < 3; ++i)
      if (v.asText()[0] == kChannelNames[i][0]) l->ch = i;
    l->cg = keyOf(l->cg, l->ch);
  }
  return ZR_value::ofText(kChannelNames[l->ch >= 0 && l->ch < 3 ? l->ch : 0]);
}

ZR_value ZR_Wid_Pal::m_ln(ZR_Wid_Pal* self, ZR_value v) {
  if (v.type == ZR_TYPE_OBJECT) self->line = v.asPointer<ZR_Wid_Pal_Line>();
  return ZR_value::ofObject(self->line);
}

ZR_value ZR_Wid_Pal::m_level(ZR_Wid_Pal* self, ZR_value v) {
  if (v.given() && self->line) self->level(v.asNumber(), false);
  return ZR_EMPTY;
}

namespace {
// "ln" in a command: the record's address must come from the caller, not
// from a number written in the line.
ZR_value lnParam(ZR_Object* self, ZR_value v) {
  if (v.given() && !ZR_callersPointer(v)) v = ZR_EMPTY;
  return ZR_Wid_Pal::m_ln(static_cast<ZR_Wid_Pal*>(self), v);
}
}  // namespace

ZR_Object* ZR_Wid_Pal::construct() { return new ZR_Wid_Pal; }

const ZR_param ZR_Wid_Pal::paramTable[] = {
    // a meter without picture or line
    {"", &ZR_Wid_Pal::construct},
    // resource name of the ZRIF index picture; the shown picture becomes a copy
    {"res", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_res>},
    // the current line's lowest segment number
    {"mn", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_mn>},
    // the current line's reference level, a fraction of its segments
    {"rl", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_rl>},
    // the current line's highest segment number
    {"mx", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_mx>},
    // unlit colour, 0xAARRGGBB
    {"bg", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_bg>},
    // lit colour below the reference level
    {"fg", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_fg>},
    // lit colour at and above the reference level
    {"rg", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_rg>},
    // the line's key (give it before "ch")
    {"cg", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_cg>},
    // byte holding the segment number: "b", "g" or "r"; clears it in the key
    {"ch", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_ch>},
    // selects the line record the following parameters act on
    {"ln", &lnParam},
    // pushes a level into the current line and repaints
    {"level", ZR_handler_of<ZR_Wid_Pal, &ZR_Wid_Pal::m_level>},
    // then the widget's parameters
    {nullptr, ZR_Wid::paramTable},
};
