// The application template: the abstract application the plug-in shell
// drives.  It builds its graph and editor, is given the editor window (an
// opaque handle here: the window belongs to the editor's layer) and keeps
// the saved state.
#pragma once

#include "core/ZR_value.h"

class ZR_Win;

class ZR_EXPORT ZR_Apptpl {
 public:
  ZR_Apptpl();
  virtual ZR_error build() = 0;
  virtual ZR_error attachWindow(ZR_Win* window) = 0;
  virtual ZR_error detachWindow(ZR_Win* window) = 0;
  virtual ZR_error teardown() = 0;
  virtual int hasChunk();
  virtual ZR_value getState();
  virtual void setState(ZR_value state);
};
