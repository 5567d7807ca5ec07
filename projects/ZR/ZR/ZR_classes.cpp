// The exported class table: every class the command language can name, in
// table order.  A class's parameter table chains to its base's.
#include "graph/ZR_effect.h"
#include "graph/ZR_deline.h"
#include "graph/stages/ZR_effect_arith.h"
#include "graph/stages/ZR_effect_filter.h"
#include "graph/stages/ZR_effect_pitch.h"
#include "spectral/ZR_noisegate.h"
#include "Wid/ZR_wid_butt.h"
#include "Wid/ZR_wid_knob.h"
#include "Wid/ZR_wid_pal.h"
#if defined(_WIN32)
#include "Wid/ZR_wid_text.h"
#endif

// The processor compares the first word of a command against each name in order, up to the null
// entry, and takes the first match. Each paramTable starts with the class's constructor, and its
// last entry chains to the base table, so parameter lookup walks up the bases. extern "C" keeps
// the symbol name __ZR unmangled for spcpp_exec. Builds that are not for Windows leave out
// ZR_Wid_Text, so a "ZR_Wid_Text" command there reports that the command was not found.
extern "C" const ZR_class __ZR[] = {
    {"ZR_Object", ZR_Object::paramTable},
    {"ZR_Soundpipe", ZR_Soundpipe::paramTable},
    {"ZR_Buffer", ZR_Buffer::paramTable},
    {"ZR_Effect", ZR_Effect::paramTable},
    {"ZR_Effect_Zero", ZR_Effect_Zero::paramTable},
    {"ZR_Effect_Hipass", ZR_Effect_Hipass::paramTable},
    {"ZR_Effect_Lopass", ZR_Effect_Lopass::paramTable},
    {"ZR_Effect_Freqmul", ZR_Effect_Freqmul::paramTable},
    {"ZR_Effect_Nefreqmul", ZR_Effect_Nefreqmul::paramTable},
    {"ZR_Effect_Gtzero", ZR_Effect_Gtzero::paramTable},
    {"ZR_Effect_Ltzero", ZR_Effect_Ltzero::paramTable},
    {"ZR_Effect_Bapass", ZR_Effect_Bapass::paramTable},
    {"ZR_Effect_Ampdet", ZR_Effect_Ampdet::paramTable},
    {"ZR_Effect_Copy", ZR_Effect_Copy::paramTable},
    {"ZR_Effect_Oper", ZR_Effect_Oper::paramTable},
    {"ZR_Effect_Koef", ZR_Effect_Koef::paramTable},
    {"ZR_Effect_Dist", ZR_Effect_Dist::paramTable},
    {"ZR_Effect_Deline", ZR_Effect_Deline::paramTable},
    {"ZR_Effect_Oversam", ZR_Effect_Oversam::paramTable},
    {"ZR_Effect_Shift", ZR_Effect_Shift::paramTable},
    {"ZR_Effect_Nshift", ZR_Effect_Nshift::paramTable},
    {"ZR_Fourier_Transform", ZR_Fourier_Transform::paramTable},
    {"ZR_Fourier_Noisegate", ZR_Fourier_Noisegate::paramTable},
    {"ZR_Wid", ZR_Wid::paramTable},
    {"ZR_Wid_Pic", ZR_Wid_Pic::paramTable},
    {"ZR_Wid_Butt", ZR_Wid_Butt::paramTable},
    {"ZR_Wid_Knob", ZR_Wid_Knob::paramTable},
    {"ZR_Wid_Pal", ZR_Wid_Pal::paramTable},
#if defined(_WIN32)
    // Text needs the platform's text renderer.
    {"ZR_Wid_Text", ZR_Wid_Text::paramTable},
#endif
    {nullptr, nullptr},
};
