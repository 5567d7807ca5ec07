// The text widget's rendering with Windows GDI.
#pragma once

struct HFONT__;

class ZR_EXPORT ZR_Wid_Text_Win32 : public ZR_Wid_Text_Base {
 public:
  ZR_Wid_Text_Win32();
  ~ZR_Wid_Text_Win32() override;

  // Renders first when the text changed since the last rendering.
  void draw(ZR_Pic_Base<ZR_Pix_A32>& target, int32_t dx, int32_t dy, const ZR_Rect& src) override;
  // Renders the text into `picture` (attached widgets only: the window's
  // drawing context is the model for ours).  Pixels that GDI lit get alpha
  // 255; the rest are transparent.
  void update() override;
  // A font of character height `size` (a negative height to the platform),
  // weight 700 or 400, face `face`; a failure keeps the current font, and a
  // replaced font is deleted only once it is no longer selected.
  void makeFont() override;

  HFONT__* font;  // owned
};
