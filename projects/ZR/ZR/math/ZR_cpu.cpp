#include "math/ZR_cpu.h"

#if ZR_X86_WIDE
// The compiler's check reads both the processor's flags and the registers
// the system saves.
bool ZR_wideAvx2Usable() {
  static const bool usable = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return usable;
}
bool ZR_wideAvx512Usable() {
  static const bool usable = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));
  return usable;
}
#endif
