// Pi in each precision the framework computes in.
#pragma once

// The double nearest pi: the transform's tables, the window and the sines.
constexpr double ZR_PI = 3.141592653589793;

// Pi to the precision of long double (64 significant bits on x86 Linux;
// the same as ZR_PI where long double is double): the filter
// coefficients, which are computed in long double.
constexpr long double ZR_PI_LONG = 3.141592653589793238462643383279502884L;

// pi/2 as an unevaluated sum of three doubles, to about 160 bits: the exact
// argument reduction of the sines.  The first part is the double nearest
// pi/2, the first two together are pi/2 to about 107 bits.
constexpr double ZR_HALF_PI_1 = 0x1.921fb54442d18p+0;
constexpr double ZR_HALF_PI_2 = 0x1.1a62633145c07p-54;
constexpr double ZR_HALF_PI_3 = -0x1.f1976b7ed8fbcp-110;

// The reductions by quarter turns multiply by 2.0 / ZR_PI: one rounding,
// the double nearest 2/pi.
static_assert(2.0 / ZR_PI == 0x1.45f306dc9c883p-1, "2/pi rounded once");
