// Pictures backed by a device-independent section bitmap.
#include "Pic/ZR_pic_win32.h"

#include <windows.h>

static_assert(sizeof(ZR_BitmapInfo) == sizeof(BITMAPINFO), "ZR_BitmapInfo must match BITMAPINFO");
static_assert(sizeof(HDC) == sizeof(HDC__*) && sizeof(HBITMAP) == sizeof(HBITMAP__*), "handle types");

template <class TPix>
ZR_Pic_Win32<TPix>::~ZR_Pic_Win32() {
  // The drawing context first: a bitmap still selected into it cannot be
  // deleted.
  if (dc) DeleteDC(dc);
  if (bitmap) DeleteObject(bitmap);
}

template <class TPix>
void ZR_Pic_Win32<TPix>::clear() {
  this->data = nullptr;
  this->width = 0;
  this->height = 0;
}

template <class TPix>
void ZR_Pic_Win32<TPix>::resize(std::int32_t newWidth, std::int32_t newHeight) {
  this->release();
  clear();
  HBITMAP fresh = nullptr;
  void* pixels = nullptr;
  ZR_BitmapInfo description = {};
  if (newWidth > 0 && newHeight > 0 && newHeight != INT32_MIN) {
    description.headerSize = sizeof(BITMAPINFOHEADER);
    description.width = newWidth;
    description.height = -newHeight;
    description.planes = 1;
    description.bitCount = 32;
    description.compression = BI_RGB;
    fresh = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&description), DIB_RGB_COLORS,
                             &pixels, nullptr, 0);
  }
  if (fresh && !pixels) {
    DeleteObject(fresh);
    fresh = nullptr;
  }
  HBITMAP old = bitmap;
  if (fresh) {
    if (dc) SelectObject(dc, fresh);
    if (old) DeleteObject(old);
    bitmap = fresh;
    info = description;
    this->data = static_cast<TPix*>(pixels);
    this->width = newWidth;
    this->height = newHeight;
    return;
  }
  // No new pixels.  A bitmap selected into `dc` cannot be deleted; it stays
  // with the picture (empty now) until the destructor deletes both.
  if (old && !dc) {
    DeleteObject(old);
    bitmap = nullptr;
  }
  info = ZR_BitmapInfo{};
}

template class ZR_Pic_Win32<ZR_Pix_A32>;
