#include "thermo/portable_math.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// Each function reduces its argument exactly (or with a low-order correction carried along) to a short interval
// and sums a truncated Taylor series there, with enough terms that the truncation stays below a hundredth of an
// ulp; the last additions are ordered so that the largest term is added last. The coefficients are exact
// rationals rounded once, by the compiler.
namespace kolven::portable_math {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ln 2 and pi/2 split into a leading part with trailing zero bits, so that its product with an integer of up to
// 11 (ln 2) or 20 (pi/2) bits is exact, and the rest.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;  // 42 bits
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kLn2Over32Hi = 0x1.62e42fefa0000p-6;  // 36 bits: exact times an integer of up to 16 bits
constexpr double kLn2Over32Lo = 0x1.cf79abc9e3b3ap-45;
constexpr double kThirtyTwoOverLn2 = 0x1.71547652b82fep+5;
constexpr double kHalfPi1 = 0x1.921fb544p+0;   // 33 bits
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;  // 33 bits
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;  // pi/2 rounded, and the rest
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
constexpr double kRoundingShift = 0x1.8p52;  // (v + shift) - shift rounds |v| < 2^51 to the nearest integer
// exp overflows above the first, and is below half the least subnormal below the second.
constexpr double kExpOverflow = 709.782712893384;
constexpr double kExpUnderflow = -745.1332191019412;
constexpr double kLargestReducedCosine = 1e6;  // below 2^20 pi/2, where the reduction is exact

constexpr std::uint64_t kMantissaBits = (std::uint64_t{1} << 52) - 1;
constexpr int kExponentBias = 1023;
constexpr std::uint64_t kOneBits = std::uint64_t{kExponentBias} << 52;
constexpr std::uint64_t kSmallestNormalBits = std::uint64_t{1} << 52;
constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7ff} << 52;

constexpr double factorial(int n) {  // exact up to 22!, whose odd part still fits in 53 bits
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

// exp r = 1 + r + r^2 Q(r), Q(r) = sum over j of r^j / (j + 2)!, to r^6 / 6! for |r| <= ln 2 / 64.
constexpr auto kExpTail = [] {
    std::array<double, 5> c{};
    for (int j = 0; j < 5; ++j) c[static_cast<std::size_t>(j)] = 1.0 / factorial(j + 2);
    return c;
}();
// 2 atanh s = 2 s + s z T(z), z = s^2, T(z) = sum over k of 2 z^(k-1) / (2k + 1): to z^10 for |s| up to
// 3 - 2 sqrt 2 (the reduction to [sqrt(2)/2, sqrt 2)), to z^5 for |s| up to 1/31 (x within 1/16 of 1), to z^3 for
// |s| up to 1/256 (the table's intervals).
template <std::size_t N>
constexpr std::array<double, N> atanh_tail() {
    std::array<double, N> c{};
    for (std::size_t k = 1; k <= N; ++k) c[k - 1] = 2.0 / static_cast<double>(2 * k + 1);
    return c;
}
constexpr auto kLogTail = atanh_tail<10>();
constexpr auto kLogTailNearOne = atanh_tail<5>();
constexpr auto kLogTableTail = atanh_tail<3>();
constexpr auto kLogTailAfterCubic = [] {  // T(z) = 2/3 + z T'(z)
    std::array<double, kLogTail.size() - 1> c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = kLogTail[i + 1];
    return c;
}();
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kTwoThirdsLo = 0x1p-53 / 3.0;  // 2 - 3 kTwoThirds = 2^-53 exactly: 2/3 = kTwoThirds + this
// cos r = 1 - r^2 / 2 + r^4 C(r^2), to r^18 / 18!; sin r = r + r^3 S(r^2), to r^19 / 19!.
constexpr auto kCosTail = [] {
    std::array<double, 8> c{};
    for (int j = 2; j <= 9; ++j) c[static_cast<std::size_t>(j - 2)] = (j % 2 == 0 ? 1.0 : -1.0) / factorial(2 * j);
    return c;
}();
constexpr auto kSinTail = [] {
    std::array<double, 9> c{};
    for (int j = 1; j <= 9; ++j) c[static_cast<std::size_t>(j - 1)] = (j % 2 == 0 ? 1.0 : -1.0) / factorial(2 * j + 1);
    return c;
}();
// asin z = z + z w P(w), w = z^2, P(w) = sum over k of C(2k, k) / (4^k (2k + 1)) w^(k-1), to z^49.
constexpr auto kAsinTail = [] {
    std::array<double, 24> c{};
    double central_binomial = 1.0, four_to_k = 1.0;  // C(2k, k) and 2 (2k - 1) C(2k - 2, k - 1) stay below 2^53
    for (int k = 1; k <= 24; ++k) {
        central_binomial = central_binomial * (2 * (2 * k - 1)) / k;  // exact: the quotient is an integer
        four_to_k *= 4.0;
        c[static_cast<std::size_t>(k - 1)] = central_binomial / (2 * k + 1) / four_to_k;
    }
    return c;
}();

// c[0] + c[1] x + ... by Horner's rule, unrolled.
template <std::size_t N, std::size_t... I>
double horner(const std::array<double, N> &c, double x, std::index_sequence<I...>) {
    double p = c[N - 1];
    ((p = p * x + c[N - 2 - I]), ...);
    return p;
}
template <std::size_t N>
double horner(const std::array<double, N> &c, double x) {
    return horner(c, x, std::make_index_sequence<N - 1>{});
}

// An unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi, lo;
};
DoubleDouble two_sum(double a, double b) {  // a + b exactly
    const double s = a + b;
    const double b_part = s - a;
    return {s, (a - (s - b_part)) + (b - b_part)};
}
DoubleDouble fast_two_sum(double a, double b) {  // a + b exactly, for |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}
// a b exactly, by Dekker's product on Veltkamp's halves of 26 bits (no fused multiply-add needed); |a|, |b| below
// 2^995 so that the splitting cannot overflow.
[[gnu::always_inline]] inline DoubleDouble two_product(double a, double b) {
    constexpr double kSplitter = 0x1p27 + 1.0;
    const double p = a * b;
    const double ta = kSplitter * a, tb = kSplitter * b;
    const double a_hi = ta - (ta - a), b_hi = tb - (tb - b);
    const double a_lo = a - a_hi, b_lo = b - b_hi;
    return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
}

// 2^(j/32) for j = 0..31, and ln(1 + (j + 1/2)/64) for j = 0..63 with hi a multiple of 2^-42 (so that adding it
// to k ln2_hi is exact), each as hi + lo: the values rounded to the nearest double and their remainders (computed
// in 300-bit arithmetic).
constexpr DoubleDouble kExp2Table[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};
constexpr DoubleDouble kLogTable[64] = {
    {0x1.fe02a6b100000p-8, 0x1.9e23f0dda40e4p-46},  {0x1.7b91b07d60000p-6, -0x1.3b955b602ace4p-44},
    {0x1.39e87b9fe8000p-5, 0x1.eafd480ad9015p-44},  {0x1.b42dd71198000p-5, -0x1.c827ae5d6704cp-46},
    {0x1.16536eea38000p-4, -0x1.47c5e768fa309p-46}, {0x1.51b073f060000p-4, 0x1.83f69278e686ap-44},
    {0x1.8c345d6318000p-4, 0x1.b20f5acb42a66p-44},  {0x1.c5e548f5bc000p-4, 0x1.d0c57585fbe06p-46},
    {0x1.fec9131dc0000p-4, -0x1.54555d1ae6607p-44}, {0x1.1b72ad52f6000p-3, 0x1.e80a41811a396p-45},
    {0x1.371fc201e8000p-3, 0x1.ee8779b2d8abcp-44},  {0x1.526e5e3a1c000p-3, -0x1.790ba37fc5238p-44},
    {0x1.6d60fe719e000p-3, -0x1.bc6e557134767p-44}, {0x1.87fa06520c000p-3, 0x1.22120401202fcp-44},
    {0x1.a23bc1fe2c000p-3, -0x1.539cd91dc9f0bp-44}, {0x1.bc286742d8000p-3, 0x1.9ac53f39d121cp-44},
    {0x1.d5c216b4fc000p-3, -0x1.1ba91bbca681bp-45}, {0x1.ef0adcbdc6000p-3, -0x1.b26b79c86af24p-45},
    {0x1.0402594b4d000p-2, 0x1.036b89ef42d7fp-48},  {0x1.1058bf9ae5000p-2, -0x1.4ab9d817d52cdp-44},
    {0x1.1c898c169a000p-2, -0x1.81410e5c62affp-44}, {0x1.2895a13de8000p-2, 0x1.a8d7ad24c13f0p-44},
    {0x1.347dd9a988000p-2, -0x1.5594dd4c58092p-45}, {0x1.404308686a000p-2, 0x1.f8ef43049f7d3p-44},
    {0x1.4be5f95778000p-2, -0x1.d7c92cd9ad824p-44}, {0x1.5767717456000p-2, -0x1.64ead9524d7cap-44},
    {0x1.62c82f2b9c000p-2, 0x1.e54bdbd7c8a98p-44},  {0x1.6e08eaa2ba000p-2, 0x1.e38c139318d71p-46},
    {0x1.792a55fdd4000p-2, 0x1.e89f057691feap-44},  {0x1.842d1da1e9000p-2, -0x1.3a2db13ae687cp-44},
    {0x1.8f11e87366000p-2, 0x1.63bf0bb4eab4cp-45},  {0x1.99d958117e000p-2, 0x1.1597525dd88f0p-47},
    {0x1.a484090e5c000p-2, -0x1.3d7500d6523c5p-44}, {0x1.af12932478000p-2, -0x1.e53bb31eed7a9p-44},
    {0x1.b985896931000p-2, 0x1.f6b31f629f11ep-47},  {0x1.c3dd7a7cdb000p-2, -0x1.5946261f5a42bp-45},
    {0x1.ce1af0b85f000p-2, 0x1.f5bdbe95e5568p-45},  {0x1.d83e7258a3000p-2, -0x1.835f5d48ba26dp-47},
    {0x1.e24881a7c7000p-2, -0x1.ecf1a1385d356p-45}, {0x1.ec399d2469000p-2, -0x1.9ff45188d6065p-45},
    {0x1.f6123fa703000p-2, -0x1.d4e7aea4f0d25p-44}, {0x1.ffd2e0857f000p-2, 0x1.261565f40d932p-44},
    {0x1.04bdf9da92800p-1, -0x1.2d9a033eff74ep-45}, {0x1.0986f4f573800p-1, -0x1.6fa37012b5806p-44},
    {0x1.0e44985d1d000p-1, -0x1.ba048a8d10b4bp-44}, {0x1.12f719593f000p-1, -0x1.0eb3fb7398e0cp-47},
    {0x1.179eabbd89800p-1, 0x1.a0bfc60e6fa08p-45},  {0x1.1c3b81f714000p-1, -0x1.eda1b58389902p-44},
    {0x1.20cdcd192a800p-1, 0x1.b6c9a81e87baep-44},  {0x1.2555bce98f800p-1, -0x1.a61fde292977ep-48},
    {0x1.29d37fec2b000p-1, 0x1.1590b9ad974bap-46},  {0x1.2e47436e40000p-1, 0x1.34202a10c3491p-44},
    {0x1.32b1339122000p-1, -0x1.4766fd54a4c27p-44}, {0x1.37117b5474800p-1, -0x1.28e88bf6deec9p-47},
    {0x1.3b6844a000000p-1, -0x1.eea838909f3d3p-44}, {0x1.3fb5b84d17000p-1, -0x1.7b4962c55f46bp-46},
    {0x1.43f9fe2f9d000p-1, -0x1.98858d84649f1p-45}, {0x1.48353d1ea8800p-1, 0x1.bee7abd176604p-46},
    {0x1.4c679afccf000p-1, -0x1.c64e971322ce8p-45}, {0x1.50913cc016800p-1, 0x1.ad2f2ce96c2d6p-47},
    {0x1.54b2467999800p-1, -0x1.b42b755eba5e1p-44}, {0x1.58cadb5cd7800p-1, 0x1.893092f25d931p-45},
    {0x1.5cdb1dc6c1800p-1, -0x1.36e612387451fp-46}, {0x1.60e32f4478800p-1, 0x1.b194f912b416ap-46},
};

double power_of_two(int k) {  // 2^k for k in [-1022, 1023]
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + kExponentBias) << 52);
}

// v 2^k for v in [0.5, 2] and k in [-1080, 1024], rounded once where the result is subnormal.
double scale(double v, int k) {
    if (k > 1023) return v * power_of_two(1023) * 2.0;
    if (k < -1021) return v * power_of_two(k + 1000) * power_of_two(-1000);
    return v * power_of_two(k);
}

// x = 2^k m with sqrt(2)/2 <= m < sqrt(2), for positive finite x.
struct Reduced {
    int k;
    double m;
};
Reduced reduce(double x) {
    int k = 0;
    if (x < 0x1p-1022) {  // subnormal: made normal first
        x *= 0x1p54;
        k = -54;
    }
    const auto bits = std::bit_cast<std::uint64_t>(x);
    k += static_cast<int>(bits >> 52) - kExponentBias;
    double m = std::bit_cast<double>((bits & kMantissaBits) | kOneBits);
    if (m >= kSqrt2) {
        m *= 0.5;
        ++k;
    }
    return {k, m};
}

// exp(x + x_lo) for |x_lo| below an ulp of x.
[[gnu::always_inline]] inline double exp_extended(double x, double x_lo) {
    if (!(std::fabs(x) <= 708.0)) {
        if (x != x) return x;
        if (x > kExpOverflow) return kInf;
        if (x < kExpUnderflow) return 0.0;
    }
    // x = (32 k + j) ln 2 / 32 + r, |r| <= ln 2 / 64; exp x = 2^k 2^(j/32) exp r. The rounding of r, below 2^-60,
    // moves the result by a hundredth of an ulp.
    const double nd = (x * kThirtyTwoOverLn2 + kRoundingShift) - kRoundingShift;
    const double hi = x - nd * kLn2Over32Hi;  // exact: nd ln2_hi / 32 is, and it lies within a factor 2 of x
    const double r = hi - (nd * kLn2Over32Lo - x_lo);
    const double expm1_r = r + r * r * horner(kExpTail, r);
    const int n = static_cast<int>(nd);
    const DoubleDouble t = kExp2Table[n & 31];
    const double v = t.hi + (t.lo + t.hi * expm1_r);  // in [1, 2]
    const int k = n >> 5;                             // rounds towards minus infinity
    if (k > -1022 && k < 1023) return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + (std::uint64_t(k) << 52));
    return scale(v, k);
}

// ln(2^k (1 + f)) + c for sqrt(2)/2 <= 1 + f < sqrt(2) (or a narrower interval with a shorter tail) and a
// correction c far below f. With s = f / (2 + f), ln(1 + f) = 2 atanh s = f - f^2/2 + s (f^2/2 + z T(z)), whose
// leading terms f - f^2/2 are nearly exact.
template <std::size_t N>
double log_reduced(int k, double f, double c, const std::array<double, N> &tail_coefficients) {
    const double half_square = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double tail = z * horner(tail_coefficients, z);
    return k * kLn2Hi + (f - (half_square - (s * (half_square + tail) + (k * kLn2Lo + c))));
}

// ln x as hi + lo to about 2^-66 absolute, for positive finite x: what pow needs to keep y ln x exact enough.
DoubleDouble log_extended(double x) {
    const auto [k, m] = reduce(x);
    const double f = m - 1.0;
    const double d = 2.0 + f;
    const double d_lo = f - (d - 2.0);  // 2 + f = d + d_lo exactly
    const double s = f / d;
    const DoubleDouble sd = two_product(s, d);
    const double s_lo = (((f - sd.hi) - sd.lo) - s * d_lo) / d;  // s + s_lo = f / (2 + f) to 2^-106
    // ln(1 + f) = 2 s + 2 s^3 / 3 + s z^2 T'(z): the cubic term, a hundredth of the whole, in double-double, and
    // the slope 2 + 2 s^2 of the first two times s_lo.
    const DoubleDouble square = two_product(s, s);
    const DoubleDouble cube = two_product(square.hi, s);
    const DoubleDouble third = two_product(cube.hi, kTwoThirds);
    const double z = square.hi;
    const DoubleDouble lead = two_sum(k * kLn2Hi, 2.0 * s);
    const DoubleDouble middle = two_sum(lead.hi, third.hi);
    const double higher = s * z * z * horner(kLogTailAfterCubic, z);
    const double small = (cube.lo + square.lo * s) * kTwoThirds + cube.hi * kTwoThirdsLo;
    const double rest = middle.lo + (lead.lo + (third.lo + (small + (2.0 * s_lo * (1.0 + z) + (higher + k * kLn2Lo)))));
    return fast_two_sum(middle.hi, rest);
}

// ln(2^k m) + c for the bits of a positive normal finite 2^k m with 1 <= m < 2, |ln(2^k m)| at least ln(17/16), and a
// correction c below 2^-52: with c the middle of the 64th of [1, 2) that holds m, ln(2^k m) = k ln 2 + ln c +
// 2 atanh s, s = (m - c) / (m + c), |s| <= 1/256; m - c is exact.
[[gnu::always_inline]] inline double log_from_table(std::uint64_t bits, double correction) {
    const int k = static_cast<int>(bits >> 52) - kExponentBias;
    const std::uint64_t fraction = bits & kMantissaBits;
    const int j = static_cast<int>(fraction >> 46);
    const double m = std::bit_cast<double>(fraction | kOneBits);
    const double c = 1.0 + (2 * j + 1) * (1.0 / 128.0);
    const double s = (m - c) / (m + c);
    const double z = s * s;
    const DoubleDouble t = kLogTable[j];
    // k ln2_hi + t.hi is exact, both being multiples of 2^-42 below 2^10.
    return (k * kLn2Hi + t.hi) + (2.0 * s + (s * z * horner(kLogTableTail, z) + (t.lo + (k * kLn2Lo + correction))));
}

// cos(r + r_lo) and sin(r + r_lo) for |r| <= pi/4 and |r_lo| below an ulp of r.
double cos_reduced(double r, double r_lo) {
    const double z = r * r;
    const double half_z = 0.5 * z;
    const double w = 1.0 - half_z;
    return w + (((1.0 - w) - half_z) + (z * z * horner(kCosTail, z) - r * r_lo));
}
double sin_reduced(double r, double r_lo) {
    const double z = r * r;
    return r + (r * z * horner(kSinTail, z) + r_lo * (1.0 - 0.5 * z));
}

double asin_tail(double z, double w) {  // asin z - z, w = z^2, |z| <= 1/2
    return z * w * horner(kAsinTail, w);
}

bool is_integer(double y) {  // for finite y; every double from 2^52 on is an integer
    return std::fabs(y) >= 0x1p52 || static_cast<double>(static_cast<std::int64_t>(y)) == y;
}
bool is_odd_integer(double y) {
    return std::fabs(y) < 0x1p53 && is_integer(y) && (static_cast<std::int64_t>(y) & 1) != 0;
}

}  // namespace

double exp(double x) {
    return exp_extended(x, 0.0);
}

double log(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    if (bits - kSmallestNormalBits >= kInfinityBits - kSmallestNormalBits) {  // not positive, normal and finite
        if (x != x) return x;
        if (x < 0.0) return kNaN;
        if (x == 0.0) return -kInf;
        if (x == kInf) return x;
        const auto [k, m] = reduce(x);  // subnormal
        return log_reduced(k, m - 1.0, 0.0, kLogTail);
    }
    if (x > 0.9375 && x < 1.0625) return log_reduced(0, x - 1.0, 0.0, kLogTailNearOne);  // x - 1 is exact
    return log_from_table(bits, 0.0);
}

double log1p(double x) {
    if (x > kSqrt2 / 2.0 - 1.0 && x < kSqrt2 - 1.0) return log_reduced(0, x, 0.0, kLogTail);  // x itself is f
    if (!(x > -1.0 && x < kInf)) {
        if (x != x) return x;
        if (x < -1.0) return kNaN;
        return x == -1.0 ? -kInf : x;
    }
    // ln(1 + x) = ln u + ln(1 + e / u) with u + e = 1 + x exactly; e / u is below 2^-53, so that its logarithm
    // is e / u to 2^-106. u is positive, normal and finite, and |ln u| at least ln(sqrt 2).
    const DoubleDouble u = x < 1.0 ? fast_two_sum(1.0, x) : fast_two_sum(x, 1.0);
    return log_from_table(std::bit_cast<std::uint64_t>(u.hi), u.lo / u.hi);
}

double pow(double x, double y) {
    if (y == 0.0 || x == 1.0) return 1.0;
    if (x != x || y != y) return x + y;
    const double ax = std::fabs(x);
    if (y == kInf || y == -kInf) {
        if (ax == 1.0) return 1.0;
        return (ax > 1.0) == (y > 0.0) ? kInf : 0.0;
    }
    double sign = 1.0;
    if (std::signbit(x)) {
        if (is_odd_integer(y))
            sign = -1.0;
        else if (!is_integer(y) && x != 0.0)
            return kNaN;
    }
    if (ax == 0.0) return sign * (y > 0.0 ? 0.0 : kInf);
    if (ax == kInf) return sign * (y > 0.0 ? kInf : 0.0);
    // x^y = exp(y ln x), with y ln x carried to about 2^-60 |y| absolute.
    const DoubleDouble l = log_extended(ax);
    const double p = y * l.hi;
    if (!(std::fabs(p) < 1000.0)) return sign * exp(p);  // far outside the doubles: infinite or zero
    const DoubleDouble product = two_product(y, l.hi);
    const DoubleDouble t = fast_two_sum(product.hi, product.lo + y * l.lo);
    return sign * exp_extended(t.hi, t.lo);
}

double cbrt(double x) {
    if (x == 0.0 || x != x || x == kInf || x == -kInf) return x;
    double a = std::fabs(x);
    int q = 0;
    if (a < 0x1p-1022) {  // subnormal: 2^54 a is normal, and its cube root is 2^18 that of a
        a *= 0x1p54;
        q = -18;
    }
    // a = 2^(3j) m with 1 <= m < 8.
    const auto bits = std::bit_cast<std::uint64_t>(a);
    const int e = static_cast<int>(bits >> 52) - kExponentBias;
    int j = e / 3, remainder = e % 3;
    if (remainder < 0) {
        remainder += 3;
        --j;
    }
    const double m =
        std::bit_cast<double>((bits & kMantissaBits) | (static_cast<std::uint64_t>(remainder + kExponentBias) << 52));
    // A quadratic within 3.2% of the cube root on [1, 8], then Halley's steps, each cubing the relative error.
    double y = 0.7959 + m * (0.2482 - 0.0126 * m);
    for (int i = 0; i < 2; ++i) {  // 3.2e-2, 7e-6, then below 1e-16
        const double y3 = y * y * y;
        y *= (y3 + 2.0 * m) / (2.0 * y3 + m);
    }
    // One Newton step on the exact residual m - y^3 rounds the cube root correctly but for near-ties.
    const DoubleDouble square = two_product(y, y);
    const DoubleDouble cube = two_product(y, square.hi);
    const double residual = ((m - cube.hi) - cube.lo) - y * square.lo;
    y += residual / (3.0 * square.hi);
    return std::copysign(y * power_of_two(j + q), x);
}

double cos(double x) {
    const double a = std::fabs(x);
    if (!(a <= kLargestReducedCosine)) return kNaN;  // NaN, infinite, or beyond the exact reduction
    if (a <= kQuarterPi) return cos_reduced(a, 0.0);
    // a = k pi/2 + r with |r| <= pi/4, r = r_hi + r_lo.
    const double kd = (a * kTwoOverPi + kRoundingShift) - kRoundingShift;
    const double first = a - kd * kHalfPi1;  // exact
    const DoubleDouble second = two_sum(first, -(kd * kHalfPi2));
    const DoubleDouble third = two_sum(second.hi, -(kd * kHalfPi3));
    const double r_lo = third.lo + second.lo;
    switch (static_cast<int>(kd) & 3) {
        case 0:
            return cos_reduced(third.hi, r_lo);
        case 1:
            return -sin_reduced(third.hi, r_lo);
        case 2:
            return -cos_reduced(third.hi, r_lo);
        default:
            return sin_reduced(third.hi, r_lo);
    }
}

double acos(double x) {
    if (x != x) return x;
    if (x > 1.0 || x < -1.0) return kNaN;
    if (std::fabs(x) <= 0.5) return kHalfPiHi - (x - (kHalfPiLo - asin_tail(x, x * x)));
    // acos x = 2 asin sqrt((1 - x) / 2), and pi - 2 asin sqrt((1 + x) / 2) for negative x.
    const double w = 0.5 * (1.0 - std::fabs(x));  // exact
    const double s = std::sqrt(w);
    // sqrt w = c + d with c the leading 21 bits of s, whose square is exact: d carries the rounding of the root.
    const double c = std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) & 0xffffffff00000000u);
    const double d = c > 0.0 ? (w - c * c) / (s + c) : 0.0;
    if (x > 0.5) return 2.0 * (c + (d + asin_tail(s, w)));
    const DoubleDouble lead = two_sum(kHalfPiHi, -c);
    return 2.0 * (lead.hi + (lead.lo - (d + (asin_tail(s, w) - kHalfPiLo))));
}

}  // namespace kolven::portable_math
