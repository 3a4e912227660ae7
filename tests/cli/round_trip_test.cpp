// Round trips between flash types, and a sweep through both phase boundaries.
#include <cmath>

#include <gtest/gtest.h>

#include "cli/block_fixture.h"
#include "solver/solve.h"
#include "solver/sweep.h"

namespace kolven::solver {
namespace {

using testing::Engine;

BlockSolution solved(FlashBlock &block) {
    BlockSolution s = solve_block(block, block.start(), nullptr);
    EXPECT_TRUE(s.converged()) << newton_status_name(s.newton.status);
    return s;
}

TEST(RoundTrip, TheDutyOfATemperatureFlashGivesBackItsTemperature) {
    const Case tp = testing::load_example("tp-light-hydrocarbons.toml");
    FlashBlock tp_block(tp);
    solved(tp_block);
    const double duty = tp_block.variables().hduty, temperature = tp_block.variables().temp;

    Case ph = tp;
    ph.flash = FlashGiven::enthalpy;
    ph.temperature = {};
    ph.heat_duty = {1, duty};
    FlashBlock ph_block(ph);
    solved(ph_block);
    EXPECT_NEAR(ph_block.variables().temp, temperature, 1e-6);
    EXPECT_NEAR(ph_block.variables().vfrac, tp_block.variables().vfrac, 1e-8);
}

TEST(RoundTrip, VapourFractionsZeroAndOneGiveTheBubbleAndDewTemperatures) {
    Case c = testing::load_example("vapour-fraction-aromatics.toml");
    for (double vf : {0.0, 1.0}) {
        SCOPED_TRACE(vf);
        c.vapour_fraction.value = vf;
        FlashBlock block(c);
        solved(block);
        const Engine engine(c, block.property_method());
        const double P = block.variables().pout[0], T = block.variables().temp;
        EXPECT_NEAR(T, vf == 0.0 ? engine.bubble(P, T) : engine.dew(P, T), 1e-6);
    }
}

TEST(Sweep, CrossesBothPhaseBoundariesWithAContinuousIncreasingExtendedVapourFraction) {
    const Case c = testing::load_example("tp-light-hydrocarbons.toml");
    FlashBlock block(c);
    solved(block);
    const Engine engine(c, block.property_method());
    const double P = block.variables().pout[0];
    const double bubble = engine.bubble(P, 300.0), dew = engine.dew(P, 300.0);
    ASSERT_LT(bubble, dew);

    const auto rows =
        run_sweep(block, SpecQuantity::temperature, sweep_values(bubble - 20.0, dew + 20.0, 25), nullptr, nullptr);
    ASSERT_EQ(rows.size(), 25u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].converged) << "step " << i << ": " << rows[i].status;
        if (i > 0) {
            EXPECT_GT(rows[i].extended_vapour_fraction, rows[i - 1].extended_vapour_fraction) << "step " << i;
        }
    }
    EXPECT_LT(rows.front().extended_vapour_fraction, 0.0);
    EXPECT_GT(rows.back().extended_vapour_fraction, 1.0);

    // Continuity: across each boundary, a step of 2 mK moves the extended vapour fraction by little.
    for (double boundary : {bubble, dew}) {
        const auto close =
            run_sweep(block, SpecQuantity::temperature, {boundary - 1e-3, boundary + 1e-3}, nullptr, nullptr);
        ASSERT_TRUE(close[0].converged && close[1].converged);
        EXPECT_GT(close[1].extended_vapour_fraction, close[0].extended_vapour_fraction);
        EXPECT_LT(close[1].extended_vapour_fraction - close[0].extended_vapour_fraction, 1e-3) << boundary;
    }
}

// Heating the adiabatic mix far into the vapour: the extended vapour fraction grows fast (the latent heat it is
// scaled by fades above the critical temperatures), so the solve leans on the widened bounds and, where the
// Jacobian's extended row is approximate, on differenced steps. Every step converges and both rise.
TEST(Sweep, HeatsTheAdiabaticMixFarIntoTheVapour) {
    const Case c = testing::load_example("adiabatic-two-inlet-mix.toml");
    FlashBlock block(c);
    solved(block);
    const auto rows = run_sweep(block, SpecQuantity::heat_duty, sweep_values(0.0, 2.0e6, 21), nullptr, nullptr);
    ASSERT_EQ(rows.size(), 21u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].converged) << "step " << i << ": " << rows[i].status;
        EXPECT_GT(rows[i].temperature_K, rows[i - 1].temperature_K) << "step " << i;
        EXPECT_GT(rows[i].extended_vapour_fraction, rows[i - 1].extended_vapour_fraction) << "step " << i;
    }
    EXPECT_GT(rows.back().extended_vapour_fraction, 50.0);

    // From the initialisation at 1.5 MW the extended vapour fraction outgrows its first bounds twice.
    Case hot = c;
    hot.heat_duty.value = 1.5e6;
    FlashBlock direct(hot);
    solved(direct);
    EXPECT_NEAR(direct.variables().hduty, 1.5e6, 1e-3);
}

}  // namespace
}  // namespace kolven::solver
