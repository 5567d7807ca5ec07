// Pictures whose pixels live in a Windows device-independent section
// bitmap, so that the platform's bit-block transfer and GDI drawing work on
// them directly.  The 32-bit top-down section has exactly the memory layout
// of ZR_Pix_A32 rows.
#pragma once

#include <cstdint>

#include "Pic/ZR_pic_base.h"
#include "ZR_export.h"

// The platform's handle types, declared as <windows.h> declares them, so
// that users of pictures need not include it.
struct HDC__;
struct HBITMAP__;

// A bitmap info header of 40 bytes followed by one colour-table entry,
// laid out as the platform's BITMAPINFO.
struct ZR_BitmapInfo {
  std::uint32_t headerSize;
  std::int32_t width;
  std::int32_t height;  // negative: rows run from top to bottom
  std::uint16_t planes;
  std::uint16_t bitCount;
  std::uint32_t compression;
  std::uint32_t sizeImage;
  std::int32_t xPelsPerMeter;
  std::int32_t yPelsPerMeter;
  std::uint32_t coloursUsed;
  std::uint32_t coloursImportant;
  std::uint32_t colours[1];
};
static_assert(sizeof(ZR_BitmapInfo) == 44, "bitmap info: 40-byte header and one colour entry");

template <class TPix>
class ZR_Pic_Win32 : public ZR_Pic_Base<TPix> {
 public:
  ZR_Pic_Win32() = default;
  // Deletes `dc` when set, then `bitmap` when set.
  ZR_EXPORT ~ZR_Pic_Win32();

  // Replaces the pixels by a new width x height top-down 32-bit section
  // (zeroed).  When `dc` is set, the new bitmap is selected into it before
  // the old one is deleted, so GDI drawing goes to the new pixels and no
  // bitmap is leaked while selected.  A size that is not positive, or a
  // section the platform cannot create, leaves the picture empty (a bitmap
  // still selected into `dc` is then kept until the picture is deleted).
  void resize(std::int32_t width, std::int32_t height) override;

  HDC__* dc = nullptr;           // a memory drawing context a user made for this picture
  HBITMAP__* bitmap = nullptr;   // the section holding the pixels
  ZR_BitmapInfo info = {};       // the description the section was made from

 private:
  void clear();
};

extern template class ZR_Pic_Win32<ZR_Pix_A32>;
