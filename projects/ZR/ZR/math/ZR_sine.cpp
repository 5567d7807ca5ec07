// The correctly rounded sine: double-double arithmetic (every product and
// sum rounded to double, so this source must be compiled without
// floating-point contraction, -ffp-contract=off, and with SSE2 doubles), an
// exact reduction by pi/2 held to about 160 bits (ZR_HALF_PI_1..3), and
// Taylor series on the reduced argument.
#include "math/ZR_sine.h"

#include <cmath>
#include <limits>

#include "math/ZR_pi.h"

static_assert(std::numeric_limits<double>::is_iec559, "IEEE doubles required");

namespace {

// An unevaluated sum hi + lo with |lo| <= ulp(hi)/2.
struct DD {
  double hi, lo;
};

inline DD twoSum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  double err = (a - (s - bb)) + (b - bb);
  return {s, err};
}

inline DD quickTwoSum(double a, double b) {  // |a| >= |b|
  double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's split: a = hi + lo with 26-bit halves.
inline void split(double a, double& hi, double& lo) {
  double t = 134217729.0 * a;  // 2^27 + 1
  hi = t - (t - a);
  lo = a - hi;
}

inline DD twoProd(double a, double b) {
  double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  double err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, err};
}

inline DD add(DD a, DD b) {
  DD s = twoSum(a.hi, b.hi);
  DD t = twoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = quickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return quickTwoSum(s.hi, s.lo);
}

inline DD addDouble(DD a, double b) {
  DD s = twoSum(a.hi, b);
  s.lo += a.lo;
  return quickTwoSum(s.hi, s.lo);
}

inline DD mul(DD a, DD b) {
  DD p = twoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quickTwoSum(p.hi, p.lo);
}

inline DD divDouble(DD a, double b) {
  double q1 = a.hi / b;
  DD p = twoProd(q1, b);
  DD s = twoSum(a.hi, -p.hi);
  s.lo -= p.lo;
  s.lo += a.lo;
  double q2 = (s.hi + s.lo) / b;
  return quickTwoSum(q1, q2);
}

inline DD neg(DD a) { return {-a.hi, -a.lo}; }

const int kSeriesTerms = 15;  // |r| <= pi/4: the next term is below 2^-110

// sin(r) = r (1 - r^2/(2 3) (1 - r^2/(4 5) (1 - ...)))
DD sinSeries(DD r) {
  DD r2 = mul(r, r);
  DD acc = {1.0, 0.0};
  for (int n = kSeriesTerms; n >= 1; --n)
    acc = addDouble(neg(divDouble(mul(acc, r2), static_cast<double>((2 * n) * (2 * n + 1)))), 1.0);
  return mul(r, acc);
}

// cos(r) = 1 - r^2/(1 2) (1 - r^2/(3 4) (1 - ...))
DD cosSeries(DD r) {
  DD r2 = mul(r, r);
  DD acc = {1.0, 0.0};
  for (int n = kSeriesTerms; n >= 1; --n)
    acc = addDouble(neg(divDouble(mul(acc, r2), static_cast<double>((2 * n - 1) * (2 * n)))), 1.0);
  return acc;
}

// x = k pi/2 + r with |r| <= about pi/4, k in 0..2.  x - k ZR_HALF_PI_1 is exact
// (Sterbenz: x lies within a factor of two of k ZR_HALF_PI_1), k ZR_HALF_PI_2 and k ZR_HALF_PI_3 are
// exact multiples, so r carries far more than double precision even where
// x is within an ulp of pi/2.
int reduce(double x, DD& r) {
  int k = static_cast<int>(x * (2.0 / ZR_PI) + 0.5);
  if (k > 2) k = 2;
  double kd = static_cast<double>(k);
  double r0 = x - kd * ZR_HALF_PI_1;
  r = twoSum(r0, -kd * ZR_HALF_PI_2);
  r = addDouble(r, -kd * ZR_HALF_PI_3);
  return k;
}

// Rounds a normalised double-double: hi is already the nearest double.
inline double rounded(DD a) { return a.hi + a.lo; }

}  // namespace

double ZR_sinRounded(double x) {
  if (!(x >= 0.0 && x <= ZR_PI)) return std::numeric_limits<double>::quiet_NaN();
  DD r;
  switch (reduce(x, r)) {
    case 0: return rounded(sinSeries(r));
    case 1: return rounded(cosSeries(r));
    default: return rounded(neg(sinSeries(r)));
  }
}

double ZR_cosRounded(double x) {
  if (!(x >= 0.0 && x <= ZR_PI)) return std::numeric_limits<double>::quiet_NaN();
  DD r;
  switch (reduce(x, r)) {
    case 0: return rounded(cosSeries(r));
    case 1: return rounded(neg(sinSeries(r)));
    default: return rounded(neg(cosSeries(r)));
  }
}
