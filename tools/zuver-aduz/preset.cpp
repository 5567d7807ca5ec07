/*
 * Reads, checks, edits and writes the plug-in's state as carried in an .fxp preset. loadPreset
 * reads a size-bounded file, decodes it with fxpDecode, and rejects it unless the plug-in id, the
 * chunk size and then the field values (through stateProblem) all pass, returning the chunk
 * itself. withLevel patches only the Level field of a copy. presetBytes wraps a state back into a
 * program for fxpEncode, so a loaded, edited state can be saved again.
 */
#include "preset.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ZR_host_contract.h"
#include "files.h"
#include "fxp.h"

namespace {

const size_t kMostPresetBytes = 1 << 20;  // far above any preset of this plug-in

// The state is little-endian, 4-byte fields: thresholds, State, Level.
int32_t fieldAt(const std::vector<uint8_t>& state, size_t index) {
  // The caller must have checked the size first, since this reads bytes 4*index to 4*index+3
  // unchecked.
  const uint8_t* p = &state[4 * index];
  // Bytes are assembled low-first so the value does not depend on the host's byte order; bytes 01
  // 00 00 00 give 1.
  return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
}

std::string shown(float value) {
  // NaN is caught first because printf's text for it varies with the sign bit and the platform.
  if (std::isnan(value)) return "NaN";
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

std::string stateProblem(const std::vector<uint8_t>& state) {
  const size_t thresholds = ZR_HostContract::THRESHOLDS;
  for (size_t bin = 0; bin < thresholds; ++bin) {
    const int32_t t = fieldAt(state, bin);
    if (t < 0)
      return "threshold " + std::to_string(bin) + " is " + std::to_string(t) + ", but a learnt threshold is never negative";
  }
  const int32_t onOff = fieldAt(state, thresholds);
  if (onOff != 0 && onOff != 1) return "State is " + std::to_string(onOff) + ", but must be 0 or 1";
  // Level's four bytes are reread as a float through memcpy, the defined way to reinterpret bits.
  const uint32_t bits = static_cast<uint32_t>(fieldAt(state, thresholds + 1));
  float level;
  std::memcpy(&level, &bits, sizeof level);
  // The comparison is negated so a NaN fails too, as every comparison with NaN is false;
  // infinities fail the range.
  if (!(level >= 0.0f && level <= 1.0f)) return "Level is " + shown(level) + ", but must be a number from 0 to 1";
  return "";
}

std::vector<uint8_t> loadPreset(const std::string& path) {
  FxpProgram program;
  std::string why;
  if (!fxpDecode(readSmallFile(path, kMostPresetBytes), program, why))
    throw std::runtime_error("'" + path + "': " + why);
  // The id is checked before the size so that another plug-in's preset gets that answer and not a
  // size complaint.
  if (program.pluginId != ZR_HostContract::UNIQUE_ID) throw std::runtime_error("'" + path + "' is a preset of another plug-in");
  if (program.chunk.size() != ZR_HostContract::STATE_BYTES)
    throw std::runtime_error("'" + path + "' holds a state of the wrong size (" + std::to_string(program.chunk.size()) +
                             " bytes, not " + std::to_string(ZR_HostContract::STATE_BYTES) + ")");
  // This runs only after the size check, because stateProblem reads its fields without bounds
  // checks.
  const std::string problem = stateProblem(program.chunk);
  if (!problem.empty()) throw std::runtime_error("'" + path + "' is not a usable preset: its " + problem);
  return program.chunk;
}

std::vector<uint8_t> withLevel(std::vector<uint8_t> state, float level) {
  uint32_t bits;
  std::memcpy(&bits, &level, sizeof bits);
  // Level follows the THRESHOLDS thresholds and State; with 8 thresholds it would be bytes 36 to
  // 39.
  uint8_t* p = &state[4 * (ZR_HostContract::THRESHOLDS + 1)];
  // Written low byte first to match how fieldAt reads it back.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
  return state;
}

std::vector<uint8_t> presetBytes(const std::vector<uint8_t>& state) {
  FxpProgram program;
  program.pluginId = ZR_HostContract::UNIQUE_ID;
  // Every saved preset carries version 1 and this program name, whatever the loaded one had.
  program.pluginVersion = 1;
  program.name = "Default program";
  program.chunk = state;
  return fxpEncode(program);
}
