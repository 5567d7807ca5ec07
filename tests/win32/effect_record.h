// The host side of the plug-in's binary interface for the tests that drive
// the loaded DLL as a host does, written out here rather than taken from the
// plug-in's headers: the record fields and opcodes those tests use.
#pragma once

#include <windows.h>

#include <cstdint>

struct Effect;
typedef intptr_t(__cdecl* HostCallback)(Effect*, int32_t, int32_t, intptr_t, void*, float);
typedef intptr_t(__cdecl* Dispatcher)(Effect*, int32_t, int32_t, intptr_t, void*, float);
typedef void(__cdecl* Process)(Effect*, float**, float**, int32_t);
typedef void(__cdecl* SetParameter)(Effect*, int32_t, float);
typedef float(__cdecl* GetParameter)(Effect*, int32_t);
typedef Effect*(__cdecl* Entry)(HostCallback);

struct Effect {
  int32_t magic;
  Dispatcher dispatcher;
  Process process;
  SetParameter setParameter;
  GetParameter getParameter;
  int32_t numPrograms, numParams, numInputs, numOutputs, flags;
  intptr_t reserved[2];
  int32_t moreFields[3];
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  Process processReplacing;
};

enum {
  kOpen = 0, kClose = 1, kSetSampleRate = 10, kSetBlockSize = 11, kMainsChanged = 12, kEditGetRect = 13,
  kEditOpen = 14, kEditClose = 15, kEditIdle = 19, kGetChunk = 23, kSetChunk = 24,
};

// A host that answers its version (2.4) and nothing else.
inline intptr_t __cdecl answerVersion(Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == 1 ? 2400 : 0;
}

// The plug-in the test program loaded (32-bit or 64-bit), or null.
inline HMODULE pluginModule() {
  for (const char* name : {"ZuverAduz.dll", "ZuverAduz64.dll"})
    if (HMODULE module = GetModuleHandleA(name)) return module;
  return nullptr;
}

inline Entry pluginEntry() {
  HMODULE module = pluginModule();
  return module ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain"))) : nullptr;
}
