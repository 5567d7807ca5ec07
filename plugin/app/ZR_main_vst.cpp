/*
 * Adapts the application to the host's effect interface. The constructor builds the application
 * and reports its inputs, editor size, chunk use, two outputs and ID. Every other host call is
 * forwarded to the application or to one of its parameters. Parameter calls go through app_.param,
 * which knows only indices 0 and 1, so any other index reads 0 or gives empty text. Texts for the
 * host are cut to 7 characters in 8 cleared bytes.
 */
#include "ZR_main_vst.h"

#if defined(_WIN32)
#include "ZR_main_vst_editor.h"
#endif

#include <cstdio>
#include <cstring>

// Short enough for the product string to fit the editor's title line.
const char* const ZR_Main_Vst::kVendor = "zuver-aduz.com";

// The framework's factory hook, called once for each new instance.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new ZR_Main_Vst(audioMaster); }

// One program and two parameters are declared to the base class.
ZR_Main_Vst::ZR_Main_Vst(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, 2) {
  {
    // The input count is module-wide, set by the build: read it before
    // another instance's build may run.
    ZR_GraphBuildLock lock;
    // Held together with the read below, so another instance's build cannot change ZR_numInputs in
    // between.
    app_.build();
    setNumInputs(ZR_numInputs);
  }
  sizeWindow(app_.editorWidth, app_.editorHeight);
  if (app_.hasChunk()) programsAreChunks(true);
  setNumOutputs(2);
  setUniqueID(UNIQUE_ID);
#if defined(_WIN32)
  setEditor(new ZR_Main_Vst_Editor(this));
#endif
}

ZR_Main_Vst::~ZR_Main_Vst() { app_.teardown(); }

// Each open clears the graph, so processing starts from a cleared graph.
void ZR_Main_Vst::open() { app_.graph.clear(); }

void ZR_Main_Vst::setSampleRate(float rate) { app_.setClock(rate); }

void ZR_Main_Vst::processReplacing(float** inputs, float** outputs, int32_t frames) {
  app_.process(inputs, outputs, frames);
}

void ZR_Main_Vst::setParameter(int32_t index, float value) {
  ZR_Application::Param* p = app_.param(index);
  // An unknown index is ignored; otherwise the host value is mapped into the record and applied as
  // a widget change would be.
  if (!p) return;
  p->fromHost(value);
  p->changed(&app_);
}

float ZR_Main_Vst::getParameter(int32_t index) {
  ZR_Application::Param* p = app_.param(index);
  return p ? p->toHost() : 0.0f;
}

void ZR_Main_Vst::getProgramName(char* name) {
  // 24 bytes are cleared and at most 23 characters written, plus the terminator.
  std::memset(name, 0, 24);
  std::snprintf(name, 24, "%s", "Default program");
}

namespace {
// Parameter texts: 8 bytes cleared, at most 7 characters written.
void writeShort(char* text, const char* s) {
  std::memset(text, 0, 8);
  // Stops at the string's end or after 7 characters; the eighth byte stays the zero from memset.
  for (int i = 0; i < 7 && s[i]; ++i) text[i] = s[i];
}
}  // namespace

void ZR_Main_Vst::getParameterName(int32_t index, char* text) {
  ZR_Application::Param* p = app_.param(index);
  writeShort(text, p && p->name ? p->name : "");
}

void ZR_Main_Vst::getParameterLabel(int32_t index, char* text) {
  ZR_Application::Param* p = app_.param(index);
  char full[32] = "";
  // A number shows its unit and a switch both of its words, e.g. State gives "On/Off"; the result
  // is then cut to 7.
  if (p && (p->kind == ZR_Application::KIND_INT || p->kind == ZR_Application::KIND_FLOAT))
    std::snprintf(full, sizeof full, "%s", p->labels.on);
  else if (p && p->kind == ZR_Application::KIND_SWITCH)
    std::snprintf(full, sizeof full, "%s/%s", p->labels.on, p->labels.off);
  writeShort(text, full);
}

void ZR_Main_Vst::getParameterDisplay(int32_t index, char* text) {
  ZR_Application::Param* p = app_.param(index);
  std::memset(text, 0, 8);
  if (!p) return;
  const char* label = p->labels.on;
  // There is no space when the label is empty, so Level at 0 gives "0.000000", cut to "0.00000".
  const char* separator = *label ? " " : "";
  char full[64];
  switch (p->kind) {
    case ZR_Application::KIND_INT:
      std::snprintf(full, sizeof full, "%d%s%s", p->intValue(), separator, label);
      break;
    case ZR_Application::KIND_FLOAT:
      std::snprintf(full, sizeof full, "%f%s%s", static_cast<double>(p->floatValue()), separator, label);
      break;
    case ZR_Application::KIND_SWITCH:
      std::snprintf(full, sizeof full, "%s", p->labels.of(p->intValue() != 0));
      break;
    default: return;
  }
  writeShort(text, full);
}

int32_t ZR_Main_Vst::getChunk(void** data, bool) {
  // The host gets a pointer into the application's state block, which the next getChunk
  // overwrites.
  ZR_value state = app_.getState();
  *data = state.asPointer<void>();
  return state.length;
}

// Returns byteSize when the state is taken and 0 when it is refused.
int32_t ZR_Main_Vst::setChunk(void* data, int32_t byteSize, bool) {
  // A chunk of another size is not ours: keep the current state.
  return app_.loadState(data, byteSize) ? byteSize : 0;
}

bool ZR_Main_Vst::getProgramNameIndexed(int32_t, int32_t, char* text) {
  std::strcpy(text, "Default program");
  return true;
}

bool ZR_Main_Vst::getEffectName(char* name) {
  std::strcpy(name, "Zuver Aduz");
  return true;
}

bool ZR_Main_Vst::getVendorString(char* text) {
  std::strcpy(text, kVendor);
  return true;
}

const char* ZR_Main_Vst::productString() {
  static char text[64];
  // Filled once, on the first call; every call returns the same buffer.
  static const bool made = std::snprintf(text, sizeof text, "%s %s", kVendor, "Zuver Aduz") > 0;
  (void)made;
  return text;
}

bool ZR_Main_Vst::getProductString(char* text) {
  std::sprintf(text, "%s", productString());
  return true;
}

intptr_t ZR_Main_Vst::vendorSpecific(int32_t selector, intptr_t value, void* ptr, float opt) {
  // Other selectors go to the base class.
  if (selector != LEARN_SELECTOR) return AudioEffectX::vendorSpecific(selector, value, ptr, opt);
  // As the learn button does: store the switch, then announce the change.
  app_.learn.data = value ? 1 : 0;
  // Any nonzero value was stored as 1, and the record is marked as an integer before changed reads
  // it.
  app_.learn.type = ZR_TYPE_INT;
  app_.learn.changed(&app_);
  return 1;
}
