// The plug-in's state as a .fxp preset file: read with every check a user
// needs a clear answer from (another plug-in's preset, a damaged file,
// values the plug-in cannot hold), and written for saving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The state held by the preset at `path`; throws std::runtime_error naming
// the file and what is wrong with it.
std::vector<uint8_t> loadPreset(const std::string& path);

// What is wrong with a state of the right size, or "" when its values are
// ones the plug-in can hold: Level a finite number from 0 to 1, State 0 or
// 1, thresholds magnitudes (never negative).
std::string stateProblem(const std::vector<uint8_t>& state);

// The state with its Level replaced.
std::vector<uint8_t> withLevel(std::vector<uint8_t> state, float level);

// The bytes of a preset file holding `state`.
std::vector<uint8_t> presetBytes(const std::vector<uint8_t>& state);
