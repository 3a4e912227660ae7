// NRTL with its built-in pairs against published isobaric vapour-liquid equilibrium data.
//
// The parameters are the built-in DECHEMA pairs (nrtl_pairs.cpp), regressed from other data sets of the same
// systems, so these are checks against independent measurements, not a reproduction of the authors' own
// correlations: whether and with what parameters the authors fitted NRTL could not be read from a public text.
// The tables are the papers' values as the NIST/TRC ThermoML Archive records them, with the expanded uncertainties
// (95 %) that TRC gives for each point, as public transcriptions of the records give them; neither table has been
// read against the article itself.
//
// Ethanol (1) + water (2) at 101.3 kPa: N. Kamihama, H. Matsuda, K. Kurihara, K. Tochigi and S. Oba, J. Chem. Eng.
// Data 57 (2012) 339-344, doi:10.1021/je2008704 (record data sets 4 and 5), 21 points; four public transcriptions
// agree on every value they give. Measured by this build: bubble temperatures deviate by 0.17 K on average (0.69 K at
// most, at the dilute-ethanol end) and vapour compositions by 0.0048 (0.023 at most); every vapour lies within TRC's
// uncertainty, every temperature within it or at most 0.04 K beyond (4 points at x1 = 0.31-0.49). The azeotrope
// comes out at x1 = 0.879, 351.23 K, against the data's crossing of y1 = x1 between x1 = 0.869 and 0.901 at
// 351.26-351.27 K.
//
// Acetone (1) + ethanol (2) at 101.32 kPa, without an azeotrope: H.-C. Ku and C.-H. Tu, Fluid Phase Equilib. 231
// (2005) 99-108, doi:10.1016/j.fluid.2005.01.007 (record block 9), the 19 points inside the composition range; a
// second public transcription agrees, and a third, which gives x1 = 0.840 at 330.66 K where the others give 0.849,
// is taken to be a slip. With the DECHEMA pair (Vol. I/2a p. 323) bubble temperatures deviate by 0.17 K on average
// (0.28 K at most) and vapour compositions by 0.0074 (0.013 at most); the vapour is richer in acetone than the
// liquid everywhere. Between x1 = 0.43 and 0.80 the model boils 0.19-0.28 K high, up to 0.10 K beyond TRC's
// 0.17-0.19 K, while its pure ends lie within 0.03 K of the paper's (329.26 and 351.44 K): the pair, not the
// vapour pressures, carries that difference.
//
// The tolerances sit just above these figures, so that a change that moves the model's answer fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "thermo/flash.h"
#include "thermo/nrtl_model.h"

namespace kolven::thermo {
namespace {

struct Point {
    double T_K, x1, y1;
    // TRC's expanded uncertainties (95 %) of the point; 0 where the record gives none.
    double U_T_K = 0, U_y1 = 0;
};

const std::vector<Point> ethanol_water_101_3_kPa = {
    {368.18, 0.018, 0.180, 1.76, 0.056}, {360.50, 0.079, 0.418, 1.18, 0.038}, {359.70, 0.090, 0.441, 1.21, 0.039},
    {357.27, 0.147, 0.510, 0.39, 0.018}, {355.38, 0.244, 0.567, 0.25, 0.016}, {354.55, 0.311, 0.589, 0.19, 0.015},
    {354.11, 0.353, 0.604, 0.16, 0.015}, {353.45, 0.425, 0.627, 0.15, 0.015}, {352.96, 0.488, 0.652, 0.13, 0.016},
    {352.39, 0.570, 0.688, 0.13, 0.016}, {352.11, 0.616, 0.713, 0.12, 0.016}, {351.82, 0.670, 0.736, 0.11, 0.016},
    {351.64, 0.711, 0.760, 0.10, 0.017}, {351.37, 0.802, 0.819, 0.09, 0.017}, {351.30, 0.835, 0.844, 0.09, 0.018},
    {351.27, 0.869, 0.873, 0.09, 0.018}, {351.26, 0.901, 0.900, 0.09, 0.019}, {351.26, 0.914, 0.912, 0.09, 0.019},
    {351.27, 0.922, 0.920, 0.09, 0.019}, {351.29, 0.940, 0.937, 0.09, 0.020}, {351.35, 0.972, 0.969, 0.09, 0.020},
};

Mixture binary(const char *a, const char *b) {
    Mixture m;
    m.size = 2;
    m.components[0] = find_builtin_component(a);
    m.components[1] = find_builtin_component(b);
    return m;
}

PropertyMethod nrtl_method(const Mixture &m) {
    const int64_t descriptor[6] = {4, 0, 0, 0, 3, 0};
    return resolve_property_method(std::span<const int64_t, 6>(descriptor, 6), m);
}

const std::vector<Point> acetone_ethanol_101_32_kPa = {
    {348.91, 0.044, 0.129, 0.37}, {346.65, 0.085, 0.232, 0.34}, {344.53, 0.132, 0.325, 0.31},
    {342.69, 0.175, 0.403, 0.26}, {341.17, 0.227, 0.463, 0.23}, {339.81, 0.276, 0.517, 0.23},
    {338.39, 0.328, 0.571, 0.21}, {337.32, 0.380, 0.609, 0.20}, {336.24, 0.433, 0.651, 0.19},
    {335.37, 0.481, 0.685, 0.18}, {334.51, 0.538, 0.719, 0.18}, {333.78, 0.586, 0.749, 0.18},
    {333.06, 0.639, 0.777, 0.18}, {332.43, 0.688, 0.803, 0.17}, {331.81, 0.745, 0.835, 0.17},
    {331.20, 0.796, 0.867, 0.17}, {330.66, 0.849, 0.898, 0.17}, {330.17, 0.901, 0.929, 0.17},
    {329.69, 0.951, 0.965, 0.17},
};

struct Deviations {
    double mean_T = 0, max_T = 0, mean_y = 0, max_y = 0;
    // The most by which a deviation exceeds its point's uncertainty (negative: all inside), over points that have one.
    double T_beyond_uncertainty = -1e300, y_beyond_uncertainty = -1e300;
};

// Bubble points of the model at the data's liquid compositions against the data's temperatures and vapours.
Deviations deviations(const char *a, const char *b, const std::vector<Point> &data, double P_Pa) {
    const Mixture m = binary(a, b);
    const PropertyMethod method = nrtl_method(m);
    const FlashOptions options;
    Deviations d;
    for (const Point &p : data) {
        const std::vector<double> z{p.x1, 1 - p.x1};
        const FlashResult r = flash_vf(method, m, z, 0.0, P_Pa, 350.0, options);
        EXPECT_EQ(r.status, 0) << p.x1;
        // The bubble-point service agrees with the vapour-fraction flash at 0.
        EXPECT_NEAR(bubble_temperature(method, m, z, P_Pa, 350.0, options).T_K, r.T_K, 1e-8 * r.T_K);
        const double dT = std::abs(r.T_K - p.T_K), dy = std::abs(r.y[0] - p.y1);
        d.mean_T += dT / static_cast<double>(data.size());
        d.mean_y += dy / static_cast<double>(data.size());
        d.max_T = std::max(d.max_T, dT);
        d.max_y = std::max(d.max_y, dy);
        if (p.U_T_K > 0) d.T_beyond_uncertainty = std::max(d.T_beyond_uncertainty, dT - p.U_T_K);
        if (p.U_y1 > 0) d.y_beyond_uncertainty = std::max(d.y_beyond_uncertainty, dy - p.U_y1);
    }
    return d;
}

TEST(NrtlValidation, EthanolWaterBubblePointsAndVapourCompositionsAt101kPa) {
    const Deviations d = deviations("ETHANOL", "WATER", ethanol_water_101_3_kPa, 101.3e3);
    EXPECT_LT(d.mean_T, 0.20);
    EXPECT_LT(d.max_T, 0.75);
    EXPECT_LT(d.mean_y, 0.0055);
    EXPECT_LT(d.max_y, 0.025);
    EXPECT_LT(d.y_beyond_uncertainty, 0.0);
    EXPECT_LT(d.T_beyond_uncertainty, 0.05);
}

TEST(NrtlValidation, AcetoneEthanolBubblePointsAndVapourCompositionsAt101kPa) {
    const Deviations d = deviations("ACETONE", "ETHANOL", acetone_ethanol_101_32_kPa, 101.32e3);
    EXPECT_LT(d.mean_T, 0.20);
    EXPECT_LT(d.max_T, 0.30);
    EXPECT_LT(d.mean_y, 0.0080);
    EXPECT_LT(d.max_y, 0.014);
    EXPECT_LT(d.T_beyond_uncertainty, 0.12);
}

TEST(NrtlValidation, EthanolWaterAzeotropeAt101kPa) {
    const Mixture m = binary("ETHANOL", "WATER");
    const PropertyMethod method = nrtl_method(m);
    const FlashOptions options;
    const double P = 101.3e3;
    // Where y1 - x1 changes sign, by bisection on the bubble point's vapour.
    auto enrichment = [&](double x) {
        const std::vector<double> z{x, 1 - x};
        const FlashResult r = flash_vf(method, m, z, 0.0, P, 350.0, options);
        EXPECT_EQ(r.status, 0);
        return r.y[0] - x;
    };
    double lo = 0.5, hi = 0.99;
    ASSERT_GT(enrichment(lo), 0.0);
    ASSERT_LT(enrichment(hi), 0.0);
    while (hi - lo > 1e-7) {
        const double mid = 0.5 * (lo + hi);
        (enrichment(mid) > 0 ? lo : hi) = mid;
    }
    const double x_az = 0.5 * (lo + hi);
    const std::vector<double> z{x_az, 1 - x_az};
    const FlashResult bubble = flash_vf(method, m, z, 0.0, P, 350.0, options);
    const FlashResult dew = flash_vf(method, m, z, 1.0, P, 350.0, options);
    // The data cross y1 = x1 between x1 = 0.869 and 0.901, at 351.26-351.27 K.
    EXPECT_NEAR(x_az, 0.885, 0.01);
    EXPECT_NEAR(bubble.T_K, 351.265, 0.05);
    // At the azeotrope the mixture boils at one temperature, the lowest of the isobar.
    EXPECT_NEAR(dew.T_K, bubble.T_K, 1e-5);
    for (const double x : {0.80, 0.95}) {
        const std::vector<double> other{x, 1 - x};
        EXPECT_GT(flash_vf(method, m, other, 0.0, P, 350.0, options).T_K, bubble.T_K);
    }
}

}  // namespace
}  // namespace kolven::thermo
