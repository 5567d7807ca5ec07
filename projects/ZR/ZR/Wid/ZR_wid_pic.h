// The picture widget: a still ZRIF picture from the module's resources,
// repeated in both directions to fill the widget.  The editor's background,
// frame pieces and captions; also the base of the meter and the text widget.
#pragma once

#include "Wid/ZR_wid.h"

class ZR_EXPORT ZR_Wid_Pic : public ZR_Wid {
 public:
  ZR_Wid_Pic();
  ~ZR_Wid_Pic() override;

  // Composites the picture; widget pixel (x, y) takes picture pixel
  // (x mod picture width, y mod picture height).  Nothing without pixels.
  void draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) override;

  // Takes the picture's size for a width or height that is still 0.
  void adoptPictureSize();

  ZR_Pic<ZR_Pix_A32> picture;  // mapped onto the resource, never copied
  char* res;                   // own copy of the name last given to "res"

  // "res": remembers the name, maps the ZRIF resource of that name (a
  // missing or bad one is reported and keeps the previous picture), then
  // adopts its size where width or height is 0.
  static ZR_value m_res(ZR_Wid_Pic* self, ZR_value v);
  static ZR_Object* construct();
  static const ZR_param paramTable[];
};
