// What the processor runs, for the units compiled for wider instruction sets
// than the rest of the program (AVX2, AVX-512 F).
//
// Such a unit is only ever entered after the processor was found to have
// its instructions, so everything it defines stays inside it (anonymous
// namespace, no inline function of a shared header): no code compiled for
// AVX can be shared with other units.
#pragma once

#if !defined(ZR_X86_WIDE)
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ZR_X86_WIDE 1
#else
#define ZR_X86_WIDE 0
#endif
#endif

#if ZR_X86_WIDE
// Whether this processor runs the AVX2 units, and the AVX-512 F ones: it
// has the instructions and the system saves their registers.  Asked once.
// The environment variable ZR_CPU_LIMIT ("sse2", "avx2") turns them off.
bool ZR_wideAvx2Usable();
bool ZR_wideAvx512Usable();
#endif
