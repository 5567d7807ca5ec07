// Reference outputs kept as files under tests/unit/data: recorded once,
// compared bit for bit, and rewritten only when the environment variable
// ZR_REGENERATE_REFERENCES is 1, never by an ordinary run.  The files hold
// 32-bit words, little-endian, so every build reads the same values.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace reference {

// <source root>/tests/unit/data/<name>, found from this header's own path.
inline std::string dataPath(const char* name) {
  std::string path = __FILE__;  // <root>/tests/unit/reference_file.h
  path = path.substr(0, path.find_last_of("/\\") + 1);
  return path + "data/" + name;
}

inline bool regenerating() {
  const char* v = std::getenv("ZR_REGENERATE_REFERENCES");
  return v && std::strcmp(v, "1") == 0;
}

// Opens a file by its Unix path, also from a Windows program under Wine,
// where the Unix root is drive Z:.
inline std::FILE* openFile(const std::string& path, const char* mode) {
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f || path.empty() || path[0] != '/') return f;
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return std::fopen(windows.c_str(), mode);
}

inline bool readWords(const std::string& path, std::vector<uint32_t>& words) {
  std::FILE* f = openFile(path, "rb");
  if (!f) return false;
  words.clear();
  unsigned char b[4];
  while (std::fread(b, 1, 4, f) == 4)
    words.push_back(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  const bool whole = std::feof(f) && !std::ferror(f);
  std::fclose(f);
  return whole;
}

inline bool writeWords(const std::string& path, const std::vector<uint32_t>& words) {
  std::FILE* f = openFile(path, "wb");
  if (!f) return false;
  bool ok = true;
  for (uint32_t w : words) {
    const unsigned char b[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
    ok = ok && std::fwrite(b, 1, 4, f) == 4;
  }
  return std::fclose(f) == 0 && ok;
}

// FNV-1a over 32-bit values, byte by byte, least significant first.
inline uint64_t fnv1a(uint64_t hash, const int32_t* v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t u = static_cast<uint32_t>(v[i]);
    for (int b = 0; b < 4; ++b) {
      hash ^= (u >> (8 * b)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}
const uint64_t kFnvOffset = 14695981039346656037ull;

}  // namespace reference
