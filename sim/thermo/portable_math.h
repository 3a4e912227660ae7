#pragma once

// Elementary functions computed from IEEE-754 double arithmetic alone (+, -, *, / and sqrt, which every platform
// rounds correctly), so that the engine gives the same bits with every C run time: the C libraries of Linux and
// Windows round exp, log, pow, cbrt and cos differently in the last bits, and a flash amplifies a difference of
// one ulp in a feed's enthalpy into many. Each function is within 1 ulp of the exact value over the whole double
// range unless its comment says otherwise, and follows the C library's results for zeros, infinities and NaN.
//
// The files that compute with these must not contract a * b + c into a fused multiply-add on one platform and not
// on the other: the engine is built with -ffp-contract=off (sim/CMakeLists.txt).
namespace kolven::portable_math {

double exp(double x);
double log(double x);
double log1p(double x);  // ln(1 + x), accurate for x near 0
// x^y; within 1 ulp for |y| up to about 64 (the error of ln x grows with |y| beyond). Negative x with an integer
// y gives the signed power, with any other y NaN.
double pow(double x, double y);
double cbrt(double x);
// Within 1 ulp for |x| up to 1e6 (its reduction by multiples of pi/2 is exact up to there); beyond, digits are
// lost, but the result stays the same on every platform.
double cos(double x);
double acos(double x);  // in [0, pi]; NaN outside [-1, 1]

}  // namespace kolven::portable_math
