// The compiler's vector intrinsics for the AVX-512 units.  GCC 12's own
// AVX-512 header trips its uninitialised-use warnings on its "undefined"
// vectors, which are not ours to mend.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
