// The ideal enthalpy flash beside a dew point with free water (water, n-heptane, methanol at 8.1 bar): from every
// start its answer's own enthalpy is the one asked for. An answer taken from the curvature of two points on either
// side of the dew point had missed it by 1.5 kJ/kmol with status 0.
#include <cmath>

#include <gtest/gtest.h>

#include "thermo/flash.h"

namespace kolven::thermo {
namespace {

TEST(EnthalpyFlashNearADewPoint, EveryStartEndsOnTheEnthalpyAskedFor) {
    Mixture m;
    m.size = 3;
    m.components[0] = find_builtin_component("WATER");
    m.components[1] = find_builtin_component("N-HEPTANE");
    m.components[2] = find_builtin_component("METHANOL");
    const int64_t pmeth[6] = {1, 0, 0, 0, 3, 0};
    const PropertyMethod method = resolve_property_method(std::span<const int64_t, 6>(pmeth, 6), m);
    const double z[3] = {0.2275548626153192, 0.6157372936163139, 0.15670784376836694};
    const double H = -182461044.13264745, P = 813153.4591;
    FlashOptions options;
    options.water = 0;
    options.tolerance = 1e-12;
    for (double start = 300.0; start <= 600.0; start += 2.5) {
        SCOPED_TRACE(start);
        const FlashResult r = flash_ph(method, m, z, H, P, start, options);
        ASSERT_EQ(r.status, 0);
        const FlashResult at = flash_tp(method, m, z, r.T_K, P, options, true);
        EXPECT_NEAR(at.enthalpy_J_per_kmol, H, 1.0);
        EXPECT_NEAR(r.T_K, 440.1307656428, 1e-8);
    }
}

// Water and n-hexane at 1 bar, just above the temperature where both boil with free water (the enthalpy jumps by
// about 2.8e7 J/kmol there). At a loose tolerance the search had ended on a continued point with vapour whose
// answer, at the stricter K-values, held none: status 0, vapour fraction 0 for 0.885. An answer whose phases
// differ from its evaluated point's now has its own enthalpy checked.
TEST(EnthalpyFlashNearADewPoint, AnAnswerWithOtherPhasesThanItsPointIsChecked) {
    Mixture m;
    m.size = 2;
    m.components[0] = find_builtin_component("WATER");
    m.components[1] = find_builtin_component("N-HEXANE");
    const int64_t pmeth[6] = {1, 0, 0, 0, 3, 0};
    const PropertyMethod method = resolve_property_method(std::span<const int64_t, 6>(pmeth, 6), m);
    const double z[2] = {0.3, 0.7};
    const double P = 1e5;
    FlashOptions options;
    options.water = 0;
    options.tolerance = 1e-4;
    const FlashResult state = flash_tp(method, m, z, 334.155348, P, options, true);
    ASSERT_EQ(state.status, 0);
    ASSERT_GT(state.vapour_fraction, 0.8);
    const double H = state.enthalpy_J_per_kmol;
    for (const double start : {333.16, 320.0, 340.0}) {
        SCOPED_TRACE(start);
        const FlashResult r = flash_ph(method, m, z, H, P, start, options);
        ASSERT_EQ(r.status, 0);
        EXPECT_LE(std::abs(mixture_enthalpy(method, m, r, 0) - H), options.tolerance * std::abs(H));
        EXPECT_NEAR(r.vapour_fraction, state.vapour_fraction, 1e-3);
    }
}

}  // namespace
}  // namespace kolven::thermo
