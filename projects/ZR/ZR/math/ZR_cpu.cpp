#include "math/ZR_cpu.h"

#if ZR_X86_WIDE
#include <cstdlib>
#include <cstring>

namespace {
// ZR_CPU_LIMIT=sse2 or =avx2 in the environment keeps the program to that
// instruction set whatever the processor has, so that one machine can run
// the loops every other processor would.
bool limitedTo(const char* set) {
  const char* limit = std::getenv("ZR_CPU_LIMIT");
  return limit && std::strcmp(limit, set) == 0;
}
}  // namespace

// The compiler's check reads both the processor's flags and the registers
// the system saves.
bool ZR_wideAvx2Usable() {
  static const bool usable = !limitedTo("sse2") && (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return usable;
}
bool ZR_wideAvx512Usable() {
  static const bool usable =
      !limitedTo("sse2") && !limitedTo("avx2") && (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));
  return usable;
}
#endif
