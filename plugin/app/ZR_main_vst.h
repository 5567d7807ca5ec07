// The plug-in object a VST 2 host talks to: the host interface on one side,
// the noise-gate application on the other.
#pragma once

#include "ZR_application.h"
#include "ZR_host_contract.h"
#include "audio_effect.h"

class ZR_Main_Vst : public AudioEffectX {
 public:
  enum : int32_t {
    UNIQUE_ID = ZR_HostContract::UNIQUE_ID,
    VENDOR_VERSION = 1000,
    LEARN_SELECTOR = ZR_HostContract::LEARN_SELECTOR,
  };
  static const char* const kVendor;
  // The vendor and the product's name, as the host and the editor's title
  // show them; lives as long as the module.
  static const char* productString();

  explicit ZR_Main_Vst(audioMasterCallback audioMaster);
  ~ZR_Main_Vst() override;

  void open() override;
  void setSampleRate(float rate) override;
  void processReplacing(float** inputs, float** outputs, int32_t frames) override;
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;
  int32_t getProgram() override { return 0; }
  void setProgram(int32_t) override {}
  void setProgramName(char*) override {}
  void getProgramName(char* name) override;
  void getParameterLabel(int32_t index, char* text) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  int32_t getChunk(void** data, bool isPreset) override;
  int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return VENDOR_VERSION; }
  intptr_t vendorSpecific(int32_t selector, intptr_t value, void* ptr, float opt) override;
  int32_t getPlugCategory() override { return 1; }

  ZR_Application& application() { return app_; }

 private:
  ZR_Application app_;
};
