// The application's editor: the widgets it lays out by commands, their
// attachment to the editor window, and the meter's drawing on the editor's
// thread.
#include <cassert>
#include <cstdio>

#include "Wid/ZR_wid_pal.h"
#include "ZR_application.h"
#include "ZR_main_vst.h"

namespace {

// Runs a command that creates nothing (no object keeps the line).
void run(const char* command, ...) {
  // The command is copied into this local line and the variadic arguments are passed on as a
  // va_list; the line dies with the call.
  char line[160];
  const int length = std::snprintf(line, sizeof line, "%s", command);
  // The assert checks only in builds without NDEBUG; snprintf keeps the line bounded either way.
  assert(length >= 0 && static_cast<size_t>(length) < sizeof line && "a widget command longer than its buffer");
  (void)length;
  va_list args;
  va_start(args, command);
  spcpp_exec(ZR_EXEC_STORE, line, nullptr, nullptr, &args);
  va_end(args);
}

// The group box that frames the controls.
const int32_t kGroupLeft = 35, kGroupTop = 26, kGroupWidth = 110, kGroupHeight = 143;

}  // namespace

// A deque keeps its existing elements in place when one is added at the back, so pointers returned
// earlier stay valid as more lines are kept.
char* ZR_Application::keepLine(const char* text) {
  widgetLines_.emplace_back(text);
  return &widgetLines_.back()[0];
}

void ZR_Application::buildWidgets() {
  // Frame pieces are 10-pixel tiles around the editor. With build's 180 by 183, the top strip is
  // 160 wide at left 10, and the right column starts at 170.
  const int32_t W = editorWidth, H = editorHeight;
  const int32_t gx = kGroupLeft, gy = kGroupTop, gw = kGroupWidth, gh = kGroupHeight;
  ZR_Wid** w = widgets;
  // Every command that creates a widget goes through keepLine, because the widget keeps a pointer
  // to its line.
  auto make = [this](const char* command) { return keepLine(command); };
  spcpp(make("ZR_Wid_Pic -w %i -h %i -l 0 -t 0 -res bgnd"), &w[BACKGROUND], W, H);
#if defined(_WIN32)
  // The title is drawn by the platform's text renderer; elsewhere there is
  // none, and the editor shows no title.
  spcpp(make("ZR_Wid_Text -l 10 -t 10 -h 12 -w %i -font %s -size 11 -text %s"), &w[TITLE], W - 20, kTitleFace,
        ZR_Main_Vst::productString());
#endif
  spcpp(make("ZR_Wid_Pic -w 10 -h 10 -l 0 -t 0 -res alt"), &w[FRAME_TOP_LEFT]);
  spcpp(make("ZR_Wid_Pic -w %i -h 10 -l 10 -t 0 -res amt"), &w[FRAME_TOP], W - 20);
  spcpp(make("ZR_Wid_Pic -w 10 -h 10 -l %i -t 0 -res art"), &w[FRAME_TOP_RIGHT], W - 10);
  spcpp(make("ZR_Wid_Pic -w 10 -h %i -l 0 -t 10 -res alm"), &w[FRAME_LEFT], H - 20);
  spcpp(make("ZR_Wid_Pic -w 10 -h %i -l %i -t 10 -res arm"), &w[FRAME_RIGHT], H - 20, W - 10);
  spcpp(make("ZR_Wid_Pic -w 10 -h 10 -l 0 -t %i -res alb"), &w[FRAME_BOTTOM_LEFT], H - 10);
  spcpp(make("ZR_Wid_Pic -w %i -h 10 -l 10 -t %i -res amb"), &w[FRAME_BOTTOM], W - 20, H - 10);
  spcpp(make("ZR_Wid_Pic -w 10 -h 10 -l %i -t %i -res arb"), &w[FRAME_BOTTOM_RIGHT], W - 10, H - 10);
  // The group box's nine pieces share this command and differ only in the picture name appended.
  const char* box = "ZR_Wid_Pic -w %i -h %i -l %i -t %i -res ";
  // Corners are 10 by 10, the edges fill between them, and the middle is inset 6 on each side.
  // With the group 110 by 143 at 35,26, the middle is 98 by 131 at 41,32.
  const struct {
    int index;
    const char* res;
    int32_t width, height, left, top;
  } group[] = {
      {GROUP_TOP_LEFT, "glt", 10, 10, gx, gy},
      {GROUP_TOP, "gmt", gw - 20, 10, gx + 10, gy},
      {GROUP_TOP_RIGHT, "grt", 10, 10, gx + gw - 10, gy},
      {GROUP_LEFT, "glm", 10, gh - 20, gx, gy + 10},
      {GROUP_MIDDLE, "gmm", gw - 12, gh - 12, gx + 6, gy + 6},
      {GROUP_RIGHT, "grm", 10, gh - 20, gx + gw - 10, gy + 10},
      {GROUP_BOTTOM_LEFT, "glb", 10, 10, gx, gy + gh - 10},
      {GROUP_BOTTOM, "gmb", gw - 20, 10, gx + 10, gy + gh - 10},
      {GROUP_BOTTOM_RIGHT, "grb", 10, 10, gx + gw - 10, gy + gh - 10},
  };
  // The joined string is a temporary, so it is kept like the others before the widget takes its
  // pointer.
  for (const auto& piece : group)
    spcpp(keepLine((std::string(box) + piece.res).c_str()), &w[piece.index], piece.width, piece.height, piece.left,
          piece.top);
  // The button writes the state record and passes this as data, so a click reaches
  // StateParam::apply with the application.
  spcpp(make("ZR_Wid_Butt -w 40 -h 24 -l %i -t %i -res but -var %o -dat %o"), &w[ON_OFF], gx + 11, gy + 11,
        static_cast<ZR_value*>(&state), this);
  spcpp(make("ZR_Wid_Pic -l %i -t %i -res t_noise"), &w[NOISE_CAPTION], gx + 53, gy + 10);
  // The same wiring for learn, starting released; its change goes to LearnValue::changed.
  spcpp(make("ZR_Wid_Butt -w 40 -h 24 -l %i -t %i -res peek -val 0 -var %o -dat %o"), &w[LEARN], gx + 59, gy + 41,
        static_cast<ZR_value*>(&learn), this);
  spcpp(make("ZR_Wid_Knob -w 32 -h 32 -l %i -t %i -res knob -mn 0. -mx 1. -val 0. -var %o -dat %o"), &w[KNOB],
        gx + 63, gy + 99, static_cast<ZR_value*>(&level), this);
  spcpp(make("ZR_Wid_Pic -l %i -t %i -res t_treshold"), &w[LEVEL_CAPTION], gx + 65, gy + 86);
  spcpp(make("ZR_Wid_Pal -w 41 -h 89 -l %i -t %i -res i41x89"), &w[METER], gx + 11, gy + 41);
  // One palette line per meter band, tied to meterLines[i] and colour group i.
  for (int32_t i = 0; i < ZR_MeterLevels::BANDS; ++i)
    run("ZR_Wid_Pal %o -ln %o -cg %i -ch r -bg 0xFF000000 -mn 0 -mx 43 -fg 0xFFC58FAD -rl .999 -rg 0xFFC0E0FF",
        w[METER], &meterLines[i], i);
  // Every bar starts empty, rather than in the index picture's colours,
  // until the first levels arrive.
  if (auto* meter = static_cast<ZR_Wid_Pal*>(w[METER]))
    for (int32_t i = 0; i < ZR_MeterLevels::BANDS; ++i) {
      // m_ln picks which band's line the following level call acts on.
      ZR_Wid_Pal::m_ln(meter, ZR_value::ofObject(&meterLines[i]));
      meter->level(0.0f, true);
    }
  // Level learns its knob only once the knob exists; teardownWidgets clears it before deleting
  // anything.
  level.widget = w[KNOB];
}

ZR_error ZR_Application::attachWindow(ZR_Win* window) {
  window_ = window;
  // Only widgets that were made join the window; window_ remembers it until detach.
  for (ZR_Wid* w : widgets)
    if (w) run("ZR_Wid %o -win %o", w, window);
  return ZR_OK;
}

ZR_error ZR_Application::detachWindow(ZR_Win*) {
  for (ZR_Wid* w : widgets)
    if (w) run("ZR_Wid %o -win 0", w);
  window_ = nullptr;
  return ZR_OK;
}

void ZR_Application::teardownWidgets() {
  level.widget = nullptr;
  // Goes from the last widget back to the first.
  for (int i = WIDGETS - 1; i >= 0; --i) {
    if (widgets[i])
      run("%o -delete", widgets[i]);
    else if (createdHere(i))
      std::puts("NULL WIDGET");
    // Cleared in every case, so the show calls later find null and do nothing.
    widgets[i] = nullptr;
  }
}

bool ZR_Application::createdHere(int index) {
#if defined(_WIN32)
  (void)index;
  return true;
#else
  // The title is made only on Windows, so its absence elsewhere is not reported.
  return index != TITLE;
#endif
}

void ZR_Application::showStateOnWidgets(int32_t on) {
  if (widgets[ON_OFF]) run("ZR_Wid_Butt %o -val %i", widgets[ON_OFF], on);
  // With State off these controls are disabled; the on/off button itself stays usable.
  for (int index : {LEARN, KNOB, LEVEL_CAPTION, METER})
    if (widgets[index]) run("ZR_Wid %o -enabled %i", widgets[index], on);
}

void ZR_Application::showLevelOnKnob(double value) {
  if (widgets[KNOB]) run("ZR_Wid_Knob %o -val %f", widgets[KNOB], value);
}

void ZR_Application::showLearnOnButton(int32_t on) {
  if (widgets[LEARN]) run("ZR_Wid_Butt %o -val %i", widgets[LEARN], on);
}

void ZR_Application::showMeterLevels() {
  ZR_MeterLevels levels;
  // When take yields nothing, the meter stays as last drawn.
  if (!meterLevels.take(levels)) return;
  auto* meter = static_cast<ZR_Wid_Pal*>(widgets[METER]);
  // Levels taken while the editor is not in a window are dropped.
  if (!meter || !meter->window) return;
  for (int32_t b = 0; b < ZR_MeterLevels::BANDS; ++b) {
    ZR_Wid_Pal::m_ln(meter, ZR_value::ofObject(&meterLines[b]));
    if (levels.on) {
      ZR_Wid_Pal::m_rl(meter, ZR_value::ofFloat(levels.reference[b]));
      meter->level(0.0f, true);
      meter->level(levels.level[b], true);
    } else {
      // With State off every bar is drawn empty.
      meter->level(0.0f, true);
    }
  }
  // One redraw after all bands are set.
  meter->refresh();
}
