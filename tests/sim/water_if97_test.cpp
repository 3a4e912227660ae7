// The steam-table water against the verification values of IAPWS-IF97.
#include "thermo/water_if97.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curvature_jump.h"
#include "thermo/components.h"

namespace kolven::thermo {
namespace {

struct SaturationPoint {
    double T_K, ps_MPa;
};

TEST(SteamTableWater, SaturationPressureMatchesTheVerificationTable) {
    // IF97 Table 35, quoted to nine digits.
    for (const SaturationPoint &c : {SaturationPoint{300, 0.353658941e-2}, SaturationPoint{500, 0.263889776e1},
                                     SaturationPoint{600, 0.123443146e2}}) {
        EXPECT_NEAR(if97::saturation_pressure_Pa(c.T_K) / 1e6, c.ps_MPa, 5e-9 * c.ps_MPa) << c.T_K;
        EXPECT_NEAR(std::exp(if97::ln_saturation_pressure(c.T_K).value) / 1e6, c.ps_MPa, 5e-9 * c.ps_MPa);
    }
}

// Below 273.15 K and above the critical point ln ps continues with the saturation line's curvature, so its slope
// (and the slope of water's K-value) has no kink at either end, and ps keeps rising.
TEST(SteamTableWater, SaturationPressureBendsSmoothlyThroughItsRangeEnds) {
    const auto slope = [](double T) { return if97::ln_saturation_pressure(T).d_dT; };
    for (double edge : {273.15, if97::critical_temperature_K})
        EXPECT_LT(testing::relative_curvature_jump(slope, edge), 2e-3) << edge << " K";
    for (double T = 50; T < 3000; T *= 1.05) EXPECT_GT(slope(T), 0) << T;
}

struct LiquidPoint {
    double T_K, P_MPa, h_kJ_per_kg, cp_kJ_per_kg_K;
};

TEST(SteamTableWater, LiquidMatchesTheRegionOneVerificationTable) {
    // IF97 Table 5.
    for (const LiquidPoint &c :
         {LiquidPoint{300, 3, 0.115331273e3, 0.417301218e1}, LiquidPoint{300, 80, 0.184142828e3, 0.401008987e1},
          LiquidPoint{500, 3, 0.975542239e3, 0.465580682e1}}) {
        const if97::LiquidState s = if97::region1_liquid(c.T_K, c.P_MPa * 1e6);
        EXPECT_NEAR(s.h_kJ_per_kg, c.h_kJ_per_kg, 1e-8 * c.h_kJ_per_kg) << c.T_K << " K " << c.P_MPa << " MPa";
        EXPECT_NEAR(s.cp_kJ_per_kg_K, c.cp_kJ_per_kg_K, 1e-8 * c.cp_kJ_per_kg_K);
    }
}

TEST(SteamTableWater, LiquidEnthalpyIsOnTheFormationBasis) {
    // At 298.15 K the saturated liquid lies one enthalpy of vaporisation (44.0 MJ/kmol, steam tables) below the
    // ideal gas, which carries the enthalpy of formation of water vapour.
    const Component &water = *find_builtin_component("WATER");
    const double h_liquid = if97::liquid_molar_enthalpy(298.15, 101325).value;
    EXPECT_NEAR(water.hf_ig_298_J_per_kmol - h_liquid, 44.0e6, 0.05e6);
    // IF97's ideal-gas enthalpy at 298.15 K on its own basis is about 2547 kJ/kg.
    EXPECT_NEAR(if97::ideal_gas_enthalpy_kJ_per_kg(298.15), 2547.0, 1.0);
}

TEST(SteamTableWater, LiquidEnthalpyIsSmoothAndFiniteEverywhere) {
    for (double T = 150; T <= 800; T += 0.5) {
        for (double P : {1e3, 1e5, 1e7, 5e7}) {
            const ValueAndSlope h = if97::liquid_molar_enthalpy(T, P);
            ASSERT_TRUE(std::isfinite(h.value) && std::isfinite(h.d_dT)) << T << " " << P;
            const double step = 1e-4;
            const double fd =
                (if97::liquid_molar_enthalpy(T + step, P).value - if97::liquid_molar_enthalpy(T - step, P).value) /
                (2 * step);
            // Away from the saturation pressure the slope is the derivative (at P = Psat the liquid switches from
            // saturated to compressed).
            const double ps = if97::saturation_pressure_Pa(std::clamp(T, 273.15, 623.15));
            if (std::abs(P / ps - 1) > 1e-3) {
                EXPECT_NEAR(h.d_dT, fd, 1e-5 * std::abs(fd) + 1e-3) << T << " " << P;
            }
        }
    }
}

}  // namespace
}  // namespace kolven::thermo
