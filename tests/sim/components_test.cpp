// The built-in component table and its correlations.
#include "thermo/components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// The one pass over a mixture's components that the enthalpy flash takes at each temperature gives the bits of
// the correlations one by one (the temperature flash takes those), inside and beyond every range, for prepared
// components and for one whose derived constants were never filled.
TEST(Components, OnePassGivesTheBitsOfTheCorrelationsOneByOne) {
    std::vector<const Component *> all;
    for (const Component &c : builtin_components()) all.push_back(&c);
    Component unprepared = *find_builtin_component("N-HEPTANE");
    unprepared.prepared = false;
    all.push_back(&unprepared);
    const std::size_t n = all.size();
    std::vector<double> ln_k(n), d_ln_k(n), h_vapour(n), cp_vapour(n), h_liquid(n), cp_liquid(n);
    const double ln_P = std::log(5e5);
    for (double T = 5; T < 3000; T *= 1.013) {
        const double ln_T = std::log(T);
        ideal_component_properties(all, T, ln_T, ln_P,
                                   {ln_k.data(), d_ln_k.data(), h_vapour.data(), cp_vapour.data(), h_liquid.data(),
                                    cp_liquid.data()});
        for (std::size_t i = 0; i < n; ++i) {
            const Component &c = *all[i];
            const ValueAndSlope vp = ln_vapour_pressure(c, T, ln_T), gas = ideal_gas_enthalpy(c, T),
                                hv = vaporisation_enthalpy(c, T);
            EXPECT_EQ(ln_k[i], vp.value - ln_P) << c.name << " " << T;
            EXPECT_EQ(d_ln_k[i], vp.d_dT) << c.name << " " << T;
            EXPECT_EQ(h_vapour[i], gas.value) << c.name << " " << T;
            EXPECT_EQ(cp_vapour[i], gas.d_dT) << c.name << " " << T;
            EXPECT_EQ(h_liquid[i], gas.value - hv.value) << c.name << " " << T;
            EXPECT_EQ(cp_liquid[i], gas.d_dT - hv.d_dT) << c.name << " " << T;
        }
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
