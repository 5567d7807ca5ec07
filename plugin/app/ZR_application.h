// The noise-gate application: builds its processing graph by commands,
// converts the host's float blocks to and from the graph's 32-bit samples,
// and holds the host parameters and the saved state.
#pragma once

#include "ZR_host_contract.h"
#include "ZR_meter_feed.h"
#include <deque>
#include <string>

#include "Wid/ZR_wid_pal.h"
#include "core/ZR_apptpl.h"
#include "math/ZR_cpu.h"
#include "spectral/ZR_noisegate_graph.h"

// Input channels of the module, set by the application's build.
extern int ZR_numInputs;

class ZR_Application : public ZR_Apptpl {
 public:
  enum { BLOCK = ZR_Noisegate_Graph::BLOCK, THRESHOLDS = ZR_HostContract::THRESHOLDS, STATE_BYTES = ZR_HostContract::STATE_BYTES };
  enum Kind { KIND_INT = 2, KIND_FLOAT = 3, KIND_SWITCH = 6 };

  // The words a parameter shows: a switch's word for on and for off; a
  // number's unit in `on`.
  struct Labels {
    const char* on;
    const char* off;
    const char* of(bool isOn) const { return isOn ? on : off; }
  };

  // A host parameter.  `kind` is held apart from the record's `type`, so a
  // widget storing a plain integer into the record keeps it a switch.
  struct Param : ZR_value {
    const char* name;
    Labels labels;
    ZR_Object* widget;
    int32_t min, max;
    int32_t kind;
    float low, high;  // float range of the bound knob

    Param();
    void changed(void* data) override;
    virtual void getName(char* text);
    virtual void getDisplay(char* text);
    virtual void getLabel(char* text);
    virtual void apply(void* data);

    // The value word is read by the audio thread while host and editor
    // threads write it.
    ZR_word word() const { return ZR_relaxedLoad(data); }
    int32_t intValue() const { return static_cast<int32_t>(word()); }
    float floatValue() const { return ZR_value(word(), ZR_TYPE_FLOAT).asFloat(); }
    void setWord(ZR_word w) { ZR_relaxedStore(data, w); }
    void setInt(int32_t v) { setWord(static_cast<ZR_word>(v)); }
    void setFloat(float f) { setWord(ZR_value::ofFloat(f).data); }
    // Host mappings between the record and a host value in 0..1.
    void fromHost(float x);
    float toHost() const;
  };

  struct StateParam : Param {
    void apply(void* data) override;
  };
  struct LevelParam : Param {
    void apply(void* data) override;
  };
  // The learn switch: a plain value record whose change reaches the gate.
  struct LearnValue : ZR_value {
    ZR_Application* app = nullptr;
    void changed(void* data) override;
  };

  // The editor's widgets, in the order they join and leave the window.
  enum Widget {
    BACKGROUND, FRAME_TOP_LEFT, FRAME_TOP, FRAME_TOP_RIGHT, FRAME_LEFT, FRAME_RIGHT, FRAME_BOTTOM_LEFT,
    FRAME_BOTTOM, FRAME_BOTTOM_RIGHT, TITLE, GROUP_TOP_LEFT, GROUP_TOP, GROUP_TOP_RIGHT, GROUP_LEFT,
    GROUP_MIDDLE, GROUP_RIGHT, GROUP_BOTTOM_LEFT, GROUP_BOTTOM, GROUP_BOTTOM_RIGHT, NOISE_CAPTION, ON_OFF,
    LEARN, KNOB, LEVEL_CAPTION, METER, WIDGETS
  };

  int32_t editorWidth = 0;
  int32_t editorHeight = 0;
  int32_t blockCounter = 0;
  int32_t blockSize = 0;
  int32_t clock = 0;
  ZR_Noisegate_Graph graph;
  StateParam state;
  LevelParam level;
  LearnValue learn;
  unsigned char stateBlock[STATE_BYTES];
  // The meter's values, published by the audio thread every eighth call of
  // process and drawn by the editor's thread.
  ZR_MeterMailbox meterLevels;
  ZR_Wid_Pal_Line meterLines[ZR_MeterLevels::BANDS];
  ZR_Wid* widgets[WIDGETS] = {};

  ZR_Application();
  ~ZR_Application();

  // The thread that creates the plug-in.
  ZR_error build() override;
  // The editor's thread.
  ZR_error attachWindow(ZR_Win* window) override;
  // The editor's thread.
  ZR_error detachWindow(ZR_Win* window) override;
  // The thread that deletes the plug-in.
  ZR_error teardown() override;
  // The editor's thread: draws the newest meter levels the audio thread
  // published, if the meter is in a window.
  void showMeterLevels();
  int hasChunk() override { return 1; }
  // Host threads (effGetChunk); the block is overwritten by the next call.
  ZR_value getState() override;
  // Host threads (effSetChunk).
  void setState(ZR_value state) override;
  // Host threads: applies a saved state; false (and nothing changed) when
  // its size is not the size of this application's state.
  bool loadState(const void* bytes, int32_t size);

  // Audio thread: inputs[0] is read, outputs[0] and outputs[1] written.
  void process(float** inputs, float** outputs, int32_t frames);
  // Host threads: the sample rate, to every stage.
  void setClock(float rate);

  Param* param(int index) { return index == 0 ? static_cast<Param*>(&state) : index == 1 ? &level : nullptr; }

  // Any thread: n float samples to the graph's fixed point, each clamped to
  // -1..1 (a not-a-number gives -1), scaled by 2^31 in single precision,
  // truncated toward zero; +1.0 becomes 2147483647.
  static void toFixed(const float* in, int32_t* out, int32_t n);

 private:
  void processChunk(const float* in, float* out0, float* out1, int n);
  // Audio thread: the band levels of the latest block into the mailbox.
  void publishMeterLevels();
  // The editor's widgets, made and deleted by commands.
  void buildWidgets();
  void teardownWidgets();
  // Whether widget `index` is made on this platform (a missing one that
  // should be there is reported at teardown).
  static bool createdHere(int index);
  // The records' changes shown on their widgets.
  void showStateOnWidgets(int32_t on);
  void showLevelOnKnob(double value);
  void showLearnOnButton(int32_t on);
  // A writable copy of a command line that lives as long as the widgets:
  // the objects a command creates keep a pointer to their line.
  char* keepLine(const char* text);
  std::deque<std::string> widgetLines_;
  static constexpr const char* kTitleFace = "tahoma";
  ZR_Win* window_ = nullptr;
};

#if ZR_X86_WIDE
// ZR_Application::toFixed's first samples, sixteen at a time; returns how
// many it did.  Only on a processor with AVX-512 F.
int32_t ZR_toFixedAvx512(const float* in, int32_t* out, int32_t n);
#endif
