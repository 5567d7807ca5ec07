// The sines of the framework: the correctly rounded one that the
// transform's tables are built from, and the fast polynomial one of the
// pitch shifters' read-head windows.
#pragma once

#include <cmath>
#include <cstdint>

#include "math/ZR_pi.h"

// Correctly rounded sine and cosine of a double in [0, pi], evaluated in
// double-double arithmetic with an exact argument reduction.  Every build
// computes the same bits, whatever its runtime's sin and cos do.  Arguments
// outside [0, pi] give NaN.  Not for the audio path (it is slow).
double ZR_sinRounded(double x);
double ZR_cosRounded(double x);

// sin x by reduction to the nearest quarter turn and Taylor polynomials of
// degree 15 (sine) and 14 (cosine) on [-pi/4, pi/4], built only from
// correctly rounded additions and multiplications: within about an ulp
// (error below 1e-16), not correctly rounded, the same bits in every build.
// 0 for |x| >= 1e15 and NaN.  Cheap enough for a per-sample loop.
inline double ZR_sinTaylor(double x) {
  if (!(std::fabs(x) < 1e15)) return 0.0;
  double k = std::floor(x * (2.0 / ZR_PI) + 0.5);
  double r = (x - k * ZR_HALF_PI_1) - k * ZR_HALF_PI_2;
  double r2 = r * r;
  double s = r * (1.0 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0))))))));
  double c = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0)))))));
  switch (static_cast<int>(static_cast<int64_t>(k) & 3)) {
    case 0: return s;
    case 1: return c;
    case 2: return -s;
    default: return -c;
  }
}
