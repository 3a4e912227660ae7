// The enthalpy flash's answer meets the enthalpy asked for in its own state (its temperature, split and phase
// compositions), not only at the point the search ended on. Each row is a state a little above a vapour fraction's
// temperature, flashed back from its enthalpy at a tolerance and from starts where the answer had missed with
// status 0.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "thermo/flash.h"

namespace kolven::thermo {
namespace {

struct Row {
    std::vector<std::string> names;
    std::vector<double> z;
    double P_Pa, vapour_fraction, tolerance;
    std::vector<double> starts;  // K from the answer
    const char *was;             // how far off the state's own enthalpy had been
    double above_K = 0;          // the state's temperature above the vapour fraction's
    int64_t model = 1;           // PMETH(1): 1 ideal, 2 Peng-Robinson
};

TEST(EnthalpyFlashOwnEnthalpy, TheAnswersStateMeetsTheEnthalpyAskedFor) {
    const std::vector<Row> rows = {
        // Nearly pure feeds, whose two-phase region spans a few hundredths of a kelvin: the search had ended on a
        // point whose K-values were continued from fresh ones (good to the tolerance in temperature only), and the
        // answer's split at its own K-values was far from that point's.
        {{"BENZENE", "TOLUENE"}, {0.999, 0.001}, 1e5, 0.02, 1e-4, {0.05, 1.0}, "vapour fraction 0.95, 50 % off"},
        {{"PROPANE", "N-BUTANE"}, {0.999, 0.001}, 1e5, 0.02, 1e-4, {20.0}, "vapour fraction 0.21, 2.8 % off"},
        {{"PROPANE", "N-BUTANE"}, {0.999, 0.001}, 1e5, 0.1, 1e-10, {-5.0, -0.003}, "1e-7 off"},
        // Answers predicted from the last two points' values and slopes, where the enthalpy did not follow them.
        {{"ETHANE", "PROPANE", "N-BUTANE"}, {0.0005, 0.999, 0.0005}, 5e5, 0.1, 1e-4, {0.05}, "4 tolerances off"},
        {{"PROPANE", "N-BUTANE", "N-PENTANE"}, {0.3, 0.4, 0.3}, 1e5, 0.02, 1e-6, {-50.0}, "3 tolerances off"},
        {{"BENZENE", "TOLUENE", "P-XYLENE"}, {0.3, 0.4, 0.3}, 1e5, 0.5, 1e-6, {-5.0}, "2 tolerances off"},
        // An answer whose enthalpy was continued across a temperature where a component's enthalpy changes form
        // (the enthalpy of vaporisation's decay from Tr = 0.9 on: n-butane at 382.6 K, propane at 332.8 K), the
        // cubic through the last two points ten times farther off than its bound.
        {{"PROPANE", "N-BUTANE"}, {0.5, 0.5}, 35e5, 0.01, 1e-6, {-16.0, -12.5}, "2.3 tolerances off"},
        {{"PROPANE", "N-BUTANE"}, {0.5, 0.5}, 15e5, 0.5, 1e-4, {-30.0}, "1.05 tolerances off"},
        // Where the temperature no longer resolves the enthalpy to the tolerance, Newton's step at rounding had
        // ended the search on a point that missed it.
        {{"PROPANE", "N-BUTANE"}, {0.999, 0.001}, 1e5, 0.02, 1e-12, {-20.0, -5.0}, "1.4 tolerances off"},
        // The lever rule across a bracket 1e-9 of T wide, at a bubble point: the lower side's phases had been taken
        // at their own temperature, and on Peng-Robinson, where the enthalpy climbs steeply but does not jump
        // there, at a mix of the two sides that misses the enthalpy however it is shared.
        {{"N-PENTANE", "N-HEXANE"}, {0.9995, 0.0005}, 10e5, 0.0, 1e-10, {-50.0, 20.0}, "2.5 tolerances off"},
        {{"NITROGEN", "METHANE", "CARBON-DIOXIDE", "ETHANE", "PROPANE", "N-PENTANE", "N-DECANE"},
         {0.02, 0.5, 0.05, 0.1, 0.1, 0.13, 0.1},
         1e5,
         0.0,
         1e-12,
         {-5.0, -50.0},
         "40 tolerances off",
         1e-4,
         2},
    };
    for (const Row &row : rows) {
        const int64_t pmeth[6] = {row.model, 0, 0, 0, 3, 0};
        Mixture m;
        for (const std::string &name : row.names)
            m.components[static_cast<size_t>(m.size++)] = find_builtin_component(name);
        const PropertyMethod method = resolve_property_method(std::span<const int64_t, 6>(pmeth, 6), m);
        FlashOptions fine;
        fine.tolerance = 1e-12;
        const FlashResult at_fraction = flash_vf(method, m, row.z, row.vapour_fraction, row.P_Pa, 300.0, fine);
        ASSERT_EQ(at_fraction.status, 0) << row.names[0];
        const FlashResult state = flash_tp(method, m, row.z, at_fraction.T_K + row.above_K, row.P_Pa, fine, true);
        ASSERT_EQ(state.status, 0) << row.names[0];
        const double H = state.enthalpy_J_per_kmol;
        FlashOptions options;
        options.tolerance = row.tolerance;
        for (const double start : row.starts) {
            SCOPED_TRACE(testing::Message()
                         << row.names[0] << " " << row.z[0] << " at " << row.P_Pa << " Pa, tolerance " << row.tolerance
                         << ", start " << start << " K (had been " << row.was << ")");
            const FlashResult r = flash_ph(method, m, row.z, H, row.P_Pa, state.T_K + start, options);
            ASSERT_EQ(r.status, 0);
            EXPECT_LE(std::abs(mixture_enthalpy(method, m, r, -1) - H), row.tolerance * std::max(std::abs(H), 1e7));
        }
    }
}

// Water with methane, propane and n-hexane on Peng-Robinson at 80 bar with free water: the dry part is a liquid
// beside free water below 421.18 K and a vapour holding water above, and the enthalpy jumps there. An enthalpy
// between the two sides belongs to no equilibrium; the lever rule across the jump (vapour fraction 0.45 where the
// temperature flash has 0.90) had been returned with status 0. The flash refuses, or answers with a state whose
// temperature flash agrees.
TEST(EnthalpyFlashOwnEnthalpy, ALeverRuleStandsOnlyWhereItsPhasesCoexist) {
    Mixture m;
    for (const char *name : {"WATER", "METHANE", "PROPANE", "N-HEXANE"})
        m.components[static_cast<size_t>(m.size++)] = find_builtin_component(name);
    const int64_t pmeth[6] = {2, 0, 0, 0, 3, 0};
    const PropertyMethod method = resolve_property_method(std::span<const int64_t, 6>(pmeth, 6), m);
    const std::vector<double> z = {0.2, 0.3, 0.3, 0.2};
    const double P = 80e5;
    FlashOptions options;
    options.water = 0;
    const FlashResult below = flash_tp(method, m, z, 421.17, P, options, true);
    const FlashResult above = flash_tp(method, m, z, 421.19, P, options, true);
    ASSERT_EQ(below.status, 0);
    ASSERT_EQ(above.status, 0);
    ASSERT_LT(below.vapour_fraction, 1e-9);
    ASSERT_GT(above.vapour_fraction, 0.9);
    for (const double share : {0.1, 0.5, 0.9}) {
        const double H = (1 - share) * below.enthalpy_J_per_kmol + share * above.enthalpy_J_per_kmol;
        for (const double start : {400.0, 440.0}) {
            SCOPED_TRACE(testing::Message() << "share " << share << " start " << start);
            const FlashResult r = flash_ph(method, m, z, H, P, start, options);
            if (r.status != 0) continue;
            const FlashResult at = flash_tp(method, m, z, r.T_K, P, options, true);
            ASSERT_EQ(at.status, 0);
            EXPECT_NEAR(at.vapour_fraction, r.vapour_fraction, 1e-6);
            EXPECT_NEAR(at.free_water_fraction, r.free_water_fraction, 1e-6);
        }
    }
}

}  // namespace
}  // namespace kolven::thermo
