// The built-in component table and its correlations.
#include "thermo/components.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curvature_jump.h"

namespace kolven::thermo {
namespace {

TEST(Components, TableHoldsTheCommonComponents) {
    EXPECT_GE(builtin_components().size(), 22u);
    for (const char *name :
         {"WATER",   "NITROGEN", "OXYGEN",    "HYDROGEN",  "CARBON-DIOXIDE", "HYDROGEN-SULFIDE", "METHANE",  "ETHANE",
          "PROPANE", "N-BUTANE", "ISOBUTANE", "N-PENTANE", "N-HEXANE",       "N-HEPTANE",        "N-OCTANE", "N-DECANE",
          "BENZENE", "TOLUENE",  "P-XYLENE",  "METHANOL",  "ETHANOL",        "ACETONE"})
        EXPECT_NE(find_builtin_component(name), nullptr) << name;
    EXPECT_EQ(find_builtin_component("n-butane"), find_builtin_component("N-BUTANE"));
    EXPECT_EQ(find_builtin_component("UNOBTAINIUM"), nullptr);
    EXPECT_TRUE(find_builtin_component("WATER")->is_water);
}

TEST(Components, VapourPressureAtTheNormalBoilingPointIsOneAtmosphere) {
    for (const Component &c : builtin_components()) {
        if (c.name == "CARBON-DIOXIDE") continue;  // sublimes at 1 atm: its Tb is below the liquid's range
        const double p = std::exp(ln_vapour_pressure(c, c.tb_K).value);
        EXPECT_NEAR(p / 101325.0, 1.0, 0.01) << c.name;
    }
}

TEST(Components, IdealGasEnthalpyIsTheFormationEnthalpyAt298) {
    for (const Component &c : builtin_components())
        EXPECT_DOUBLE_EQ(ideal_gas_enthalpy(c, 298.15).value, c.hf_ig_298_J_per_kmol) << c.name;
}

// Every correlation is finite, continuous and has its stated slope across and beyond its range ends.
TEST(Components, CorrelationsAreSmoothEverywhere) {
    using Correlation = ValueAndSlope (*)(const Component &, double);
    for (const Component &c : builtin_components()) {
        for (Correlation f :
             {Correlation{ln_vapour_pressure}, Correlation{ideal_gas_enthalpy}, Correlation{vaporisation_enthalpy}}) {
            for (double T = 5; T < 3000; T *= 1.01) {
                const ValueAndSlope v = f(c, T);
                ASSERT_TRUE(std::isfinite(v.value) && std::isfinite(v.d_dT)) << c.name << " " << T;
                const double h = 1e-5 * T;
                const double fd = (f(c, T + h).value - f(c, T - h).value) / (2 * h);
                EXPECT_NEAR(v.d_dT, fd, 1e-5 * std::abs(fd) + 1e-6 * std::abs(v.value) / T) << c.name << " " << T;
            }
        }
        EXPECT_GT(vaporisation_enthalpy(c, 2 * c.vaporisation.tc_K).value, 0) << c.name;
    }
}

// Beyond its range the vapour pressure carries the law's curvature on, so the slope of ln P (and with it the
// slope of ln K that the bubble and dew estimates use) has no kink at the range ends; and P rises with T at
// every temperature.
TEST(Components, VapourPressureBendsSmoothlyThroughItsRangeEnds) {
    const auto slope = [](const Component &c, double T) { return ln_vapour_pressure(c, T).d_dT; };
    for (const Component &c : builtin_components()) {
        for (double edge : {c.vapour_pressure.tmin_K, c.vapour_pressure.tmax_K}) {
            const auto at = [&](double T) { return slope(c, T); };
            EXPECT_LT(testing::relative_curvature_jump(at, edge), 2e-3) << c.name << " at " << edge << " K";
        }
        for (double T = 5; T < 3000; T *= 1.05) EXPECT_GT(slope(c, T), 0) << c.name << " " << T;
    }
}

TEST(Components, EveryBuiltInComponentPassesTheChecksOfACaseDefinedOne) {
    for (const Component &c : builtin_components()) EXPECT_EQ(constants_fault(c), "") << c.name;
}

TEST(Components, AntoineLawInBarAndKelvin) {
    Component c = *find_builtin_component("N-HEXANE");
    c.vapour_pressure_form = VapourPressureForm::antoine;
    c.antoine = {4.0, 1200.0, -50.0, 1.0e5, 250, 450};
    const double T = 350;
    EXPECT_NEAR(std::exp(ln_vapour_pressure(c, T).value), 1.0e5 * std::pow(10.0, 4.0 - 1200.0 / (T - 50.0)), 1e-6);
}

}  // namespace
}  // namespace kolven::thermo
