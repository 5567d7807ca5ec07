// The picture widget.
#include "Wid/ZR_wid_pic.h"

ZR_Wid_Pic::ZR_Wid_Pic() : res(nullptr) {}

ZR_Wid_Pic::~ZR_Wid_Pic() {
  detach();
  delete[] res;
}

void ZR_Wid_Pic::draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) {
  composite(picture, target, dx, dy, &src);
}

void ZR_Wid_Pic::adoptPictureSize() {
  if (width == 0) width = picture.width;
  if (height == 0) height = picture.height;
}

ZR_value ZR_Wid_Pic::m_res(ZR_Wid_Pic* self, ZR_value v) {
  if (const char* name = ZR_keepName(self->res, v)) {
    self->picture.map(name);
    self->adoptPictureSize();
  }
  return ZR_value::ofText(self->res);
}

ZR_Object* ZR_Wid_Pic::construct() { return new ZR_Wid_Pic; }

const ZR_param ZR_Wid_Pic::paramTable[] = {
    // a picture widget without picture
    {"", &ZR_Wid_Pic::construct},
    // resource name of the ZRIF picture; sizes still 0 take the picture's
    {"res", ZR_handler_of<ZR_Wid_Pic, &ZR_Wid_Pic::m_res>},
    // then the widget's parameters
    {nullptr, ZR_Wid::paramTable},
};
