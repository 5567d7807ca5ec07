// The text widget's GDI rendering.
#include <windows.h>

#include "Wid/ZR_wid_text.h"

ZR_Wid_Text_Win32::ZR_Wid_Text_Win32() : font(nullptr) {}

ZR_Wid_Text_Win32::~ZR_Wid_Text_Win32() {
  detach();
  // The drawing context goes first: a font still selected into it could not
  // be deleted.
  if (picture.dc) {
    DeleteDC(picture.dc);
    picture.dc = nullptr;
  }
  if (font) DeleteObject(font);
}

void ZR_Wid_Text_Win32::makeFont() {
  if (!face || size == 0) return;
  HFONT made = CreateFontA(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
  if (!made) return;
  HFONT old = font;
  font = made;
  if (picture.dc) SelectObject(picture.dc, font);
  if (old) DeleteObject(old);
}

void ZR_Wid_Text_Win32::update() {
  if (!window || width <= 0 || height <= 0) return;
  if (picture.width != width || picture.height != height || !picture.bitmap) picture.resize(width, height);
  if (!picture.data) return;
  if (!picture.dc) {
    picture.dc = CreateCompatibleDC(window->backTile.dc);
    if (!picture.dc) return;
    SetMapMode(picture.dc, MM_TEXT);
    SelectObject(picture.dc, picture.bitmap);
  }
  if (font) SelectObject(picture.dc, font);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < pixels; ++i) picture.data[i] = ZR_Pix_A32{0, 0, 0, 0};
  SetBkColor(picture.dc, bkColor);
  SetTextColor(picture.dc, color);
  RECT cell = {0, 0, width, height};
  const UINT align = horz == 0 ? DT_CENTER : horz < 0 ? DT_LEFT : DT_RIGHT;
  DrawTextA(picture.dc, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | align);
  // GDI may batch its drawing; the pixels are read below.
  GdiFlush();
  // A cell GDI lit (any colour byte set) becomes opaque, the rest fully
  // transparent.  GDI may leave anything in the alpha byte, so only the
  // colour bytes decide.
  for (std::size_t i = 0; i < pixels; ++i) {
    ZR_Pix_A32& p = picture.data[i];
    if (p.red | p.green | p.blue)
      p.alpha = 255;
    else
      p = ZR_Pix_A32{0, 0, 0, 0};
  }
  textChanged = false;
}

void ZR_Wid_Text_Win32::draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) {
  if (textChanged) update();
  composite(picture, target, dx, dy, &src);
}
