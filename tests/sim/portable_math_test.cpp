// The engine's own elementary functions against the C library's in long double (64-bit significand, so that its
// own error is a two-thousandth of a double's ulp): dense samples over the ranges a flash uses and beyond, and the
// special values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "thermo/portable_math.h"

namespace {

namespace pm = kolven::portable_math;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

// |got - exact| in units of the last place of the double nearest to exact.
double ulp_error(double got, long double exact) {
    if (std::isinf(exact) || std::isinf(got)) return got == exact ? 0.0 : kInf;
    const double nearest = static_cast<double>(exact);
    const double magnitude = std::fabs(nearest);
    const double ulp = magnitude < 0x1p-1021 ? kMinSubnormal : std::nextafter(magnitude, kInf) - magnitude;
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

std::vector<double> uniform(double low, double high, int count, unsigned seed) {
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> draw(low, high);
    std::vector<double> xs(static_cast<std::size_t>(count));
    for (double &x : xs) x = draw(generator);
    return xs;
}
// Spread evenly in the logarithm between 2^low_exponent and 2^high_exponent.
std::vector<double> geometric(int low_exponent, int high_exponent, int count, unsigned seed) {
    std::vector<double> xs = uniform(low_exponent, high_exponent, count, seed);
    for (double &x : xs) x = std::exp2(x);
    return xs;
}
std::vector<double> joined(std::vector<std::vector<double>> parts) {
    std::vector<double> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
std::vector<double> negated(std::vector<double> xs) {
    for (double &x : xs) x = -x;
    return xs;
}

struct UnaryCase {
    std::string name;
    std::function<double(double)> ours;
    std::function<long double(long double)> exact;
    std::vector<double> xs;
};

TEST(PortableMath, UnaryFunctionsWithinOneUlp) {
    const std::vector<UnaryCase> cases = {
        {"exp", pm::exp, [](long double x) { return std::exp(x); },
         joined({uniform(-745.13, 709.78, 200000, 1),
                 uniform(-1, 1, 100000, 2),
                 uniform(-1e-8, 1e-8, 10000, 3),
                 {-745.1, -708.4, -700.0, 709.78, 0.5 * std::log(2.0), -0.5 * std::log(2.0), 1e-300, -1e-300}})},
        {"log", pm::log, [](long double x) { return std::log(x); },
         joined({geometric(-1074, 1023, 200000, 4),
                 uniform(0.5, 2, 100000, 5),
                 uniform(1 - 1e-6, 1 + 1e-6, 20000, 6),
                 {kMinSubnormal, 0x1p-1022, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0),
                  std::numeric_limits<double>::max()}})},
        {"log1p", pm::log1p, [](long double x) { return std::log1p(x); },
         joined({uniform(-1, 1, 200000, 7),
                 geometric(-1074, 1023, 100000, 8),
                 negated(geometric(-1074, -1, 100000, 9)),
                 {std::nextafter(-1.0, 0.0), -0.29289321881345248, 0.41421356237309503, 1e308}})},
        {"cbrt", pm::cbrt, [](long double x) { return std::cbrt(x); },
         joined({geometric(-1074, 1023, 200000, 10),
                 negated(geometric(-1074, 1023, 50000, 11)),
                 uniform(1, 8, 100000, 12),
                 {kMinSubnormal, 27.0, -8.0, std::numeric_limits<double>::max()}})},
        {"cos", pm::cos, [](long double x) { return std::cos(x); },
         joined({uniform(-10, 10, 200000, 13),
                 uniform(0, 4, 100000, 14),
                 uniform(-1e6, 1e6, 100000, 15),
                 geometric(-1074, -1, 20000, 16),
                 {1.5707963267948966, 3.1415926535897931, 4.7123889803846897, 1e6, 0.7853981633974483}})},
        {"acos", pm::acos, [](long double x) { return std::acos(x); },
         joined({uniform(-1, 1, 300000, 17),
                 uniform(0.999, 1, 20000, 18),
                 uniform(-1, -0.999, 20000, 19),
                 {-1.0, 1.0, 0.5, -0.5, std::nextafter(0.5, 1.0), std::nextafter(-0.5, -1.0), 0.0, 1e-300}})},
    };
    for (const auto &c : cases) {
        double worst = 0, worst_x = 0;
        for (double x : c.xs) {
            const double error = ulp_error(c.ours(x), c.exact(x));
            if (error > worst) worst = error, worst_x = x;
        }
        std::printf("%-6s largest error %.3f ulp (at %.17g) over %zu arguments\n", c.name.c_str(), worst, worst_x,
                    c.xs.size());
        EXPECT_LE(worst, 1.0) << c.name << " at " << worst_x;
    }
}

TEST(PortableMath, PowerWithinOneUlpForTheExponentsOfPropertyCorrelations) {
    // Temperatures and reduced quantities raised to the exponents of property correlations, and wider.
    const std::vector<double> xs = joined({uniform(1, 2000, 300, 20), geometric(-30, 30, 300, 21)});
    const std::vector<double> ys = joined({uniform(-8, 8, 300, 22), uniform(-64, 64, 100, 23), {0.5, 1.5, 0.38, 6}});
    double worst = 0, worst_x = 0, worst_y = 0;
    for (double x : xs)
        for (double y : ys) {
            const long double exact = std::pow(static_cast<long double>(x), static_cast<long double>(y));
            if (exact > std::numeric_limits<double>::max() || exact < std::numeric_limits<double>::min()) continue;
            const double error = ulp_error(pm::pow(x, y), exact);
            if (error > worst) worst = error, worst_x = x, worst_y = y;
        }
    std::printf("pow    largest error %.3f ulp (at %.17g^%.17g) over %zu pairs\n", worst, worst_x, worst_y,
                xs.size() * ys.size());
    EXPECT_LE(worst, 1.0);
}

TEST(PortableMath, SpecialValuesAsTheCLibraryGivesThem) {
    struct Special {
        const char *what;
        double got, expected;
    };
    const Special table[] = {
        {"exp(0)", pm::exp(0.0), 1.0},
        {"exp(-inf)", pm::exp(-kInf), 0.0},
        {"exp(inf)", pm::exp(kInf), kInf},
        {"exp(710)", pm::exp(710.0), kInf},
        {"exp(-746)", pm::exp(-746.0), 0.0},
        {"exp(-745)", pm::exp(-745.0), kMinSubnormal},
        {"exp(nan)", pm::exp(kNaN), kNaN},
        {"log(1)", pm::log(1.0), 0.0},
        {"log(0)", pm::log(0.0), -kInf},
        {"log(-0)", pm::log(-0.0), -kInf},
        {"log(-1)", pm::log(-1.0), kNaN},
        {"log(inf)", pm::log(kInf), kInf},
        {"log(nan)", pm::log(kNaN), kNaN},
        {"log1p(0)", pm::log1p(0.0), 0.0},
        {"log1p(-1)", pm::log1p(-1.0), -kInf},
        {"log1p(-2)", pm::log1p(-2.0), kNaN},
        {"log1p(inf)", pm::log1p(kInf), kInf},
        {"cbrt(0)", pm::cbrt(0.0), 0.0},
        {"cbrt(-27)", pm::cbrt(-27.0), -3.0},
        {"cbrt(-inf)", pm::cbrt(-kInf), -kInf},
        {"cbrt(nan)", pm::cbrt(kNaN), kNaN},
        {"cos(0)", pm::cos(0.0), 1.0},
        {"cos(inf)", pm::cos(kInf), kNaN},
        {"cos(nan)", pm::cos(kNaN), kNaN},
        {"cos(2e6), beyond the exact reduction", pm::cos(2e6), kNaN},
        {"acos(1)", pm::acos(1.0), 0.0},
        {"acos(-1)", pm::acos(-1.0), 3.141592653589793},
        {"acos(0)", pm::acos(0.0), 1.5707963267948966},
        {"acos(1.5)", pm::acos(1.5), kNaN},
        {"acos(nan)", pm::acos(kNaN), kNaN},
        {"pow(x, 0)", pm::pow(kNaN, 0.0), 1.0},
        {"pow(1, y)", pm::pow(1.0, kNaN), 1.0},
        {"pow(4, 0.5)", pm::pow(4.0, 0.5), 2.0},
        {"pow(-2, 3)", pm::pow(-2.0, 3.0), -8.0},
        {"pow(-2, 2)", pm::pow(-2.0, 2.0), 4.0},
        {"pow(-2, 0.5)", pm::pow(-2.0, 0.5), kNaN},
        {"pow(0, -1)", pm::pow(0.0, -1.0), kInf},
        {"pow(-0, -1)", pm::pow(-0.0, -1.0), -kInf},
        {"pow(0, 2)", pm::pow(0.0, 2.0), 0.0},
        {"pow(inf, -1)", pm::pow(kInf, -1.0), 0.0},
        {"pow(0.5, inf)", pm::pow(0.5, kInf), 0.0},
        {"pow(2, inf)", pm::pow(2.0, kInf), kInf},
        {"pow(10, 400)", pm::pow(10.0, 400.0), kInf},
        {"pow(10, -400)", pm::pow(10.0, -400.0), 0.0},
    };
    for (const auto &s : table) {
        if (std::isnan(s.expected)) {
            EXPECT_TRUE(std::isnan(s.got)) << s.what << " gave " << s.got;
        } else {
            EXPECT_EQ(s.got, s.expected) << s.what;
            EXPECT_EQ(std::signbit(s.got), std::signbit(s.expected)) << s.what;
        }
    }
    EXPECT_TRUE(std::signbit(pm::pow(-0.0, 3.0)));
    EXPECT_TRUE(std::signbit(pm::cbrt(-0.0)));
}

// The same bits on every platform hold only while the engine and the services call none of the C library's
// elementary functions: one std::log added anywhere brings back the run times' differences.
TEST(PortableMath, EngineAndServicesCallNoElementaryFunctionOfTheCLibrary) {
    const std::filesystem::path sim = std::filesystem::path(KOLVEN_DATA_DIR).parent_path().parent_path();
    const std::regex call(
        R"((^|[^\w:.])(std::)?(exp|exp2|expm1|log|log1p|log2|log10|pow|cbrt|sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|)"
        R"(tanh|hypot|erf|erfc|lgamma|tgamma)\s*\()");
    int files = 0;
    for (const char *folder : {"thermo", "services"}) {
        for (const auto &entry : std::filesystem::directory_iterator(sim / folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("portable_math", 0) == 0) continue;
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            ++files;
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                const std::string code = line.substr(0, line.find("//"));
                EXPECT_FALSE(std::regex_search(code, call))
                    << folder << "/" << name << ":" << number << " calls the C library: " << line;
            }
        }
    }
    EXPECT_GT(files, 20);
}

}  // namespace
