// The text widget: one line of text in a chosen font, size, colour, weight
// and alignment, rendered by the platform's text drawing into the widget's
// own picture, turned into an alpha mask there and composited like a
// picture.  ZR_Wid_Text_Base holds the settings and their parameters; the
// Windows class renders them with GDI.  Where there is no platform text
// renderer there is no text widget class.
#pragma once

#include "Wid/ZR_wid_pic.h"

class ZR_EXPORT ZR_Wid_Text_Base : public ZR_Wid_Pic {
 public:
  ZR_Wid_Text_Base();
  ~ZR_Wid_Text_Base() override;

  // Makes the font from `face`, `size` and `bold`; nothing here.
  virtual void makeFont();

  // The widget keeps its own copies of the text and the face, so a text
  // written in a command line stays valid after the command.
  char* text;          // shown text; "test string" until "text" is given
  std::uint32_t color; // text colour, GDI order 0x00BBGGRR
  std::uint32_t bkColor;
  char* face;          // font face, null until "font" is given
  std::int32_t size;   // character height in pixels
  std::int32_t horz;   // 0 centred, negative left, positive right
  bool bold;
  bool textChanged;    // a new text waits to be rendered at the next draw

  static ZR_value m_text(ZR_Wid_Text_Base* self, ZR_value v);
  static ZR_value m_color(ZR_Wid_Text_Base* self, ZR_value v);
  static ZR_value m_font(ZR_Wid_Text_Base* self, ZR_value v);
  static ZR_value m_size(ZR_Wid_Text_Base* self, ZR_value v);
  static ZR_value m_horz(ZR_Wid_Text_Base* self, ZR_value v);
  static ZR_value m_bold(ZR_Wid_Text_Base* self, ZR_value v);
};

#if defined(_WIN32)
#include "Wid/ZR_wid_text_win32.h"

class ZR_EXPORT ZR_Wid_Text : public ZR_Wid_Text_Win32 {
 public:
  static ZR_Object* construct();
  static const ZR_param paramTable[];
};
#endif
