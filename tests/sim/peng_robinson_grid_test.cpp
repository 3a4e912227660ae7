// A grid of enthalpy flashes on Peng–Robinson through the flash service, water inside the equation of state and
// as free water: a temperature-pressure flash at (T, P), the enthalpy of its phases from the phase services, and
// an enthalpy flash from a cold 300 K start. Each enthalpy flash returns the temperature it came from or reports
// failure (status 1): a converged answer at another temperature would let the block's solver converge on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "services/service_flash.h"
#include "services/standin.h"

namespace kolven::standin {
namespace {

struct GridMixture {
    std::vector<std::string> names;
    std::vector<double> z;
};

// Runs the grid with water inside the equation of state (water_position 0) or as free water (1); returns the
// number of enthalpy flashes that came back converged at another temperature.
int64_t wrong_enthalpy_flashes(int64_t water_position) {
    reset_host();
    const std::vector<GridMixture> mixtures = {
        {{"WATER", "METHANE", "ETHANE", "PROPANE", "N-BUTANE", "N-HEXANE"}, {.3, .3, .1, .1, .1, .1}},
        {{"WATER", "NITROGEN", "CARBON-DIOXIDE", "HYDROGEN-SULFIDE", "N-DECANE"}, {.2, .2, .2, .1, .3}},
        {{"WATER", "BENZENE", "TOLUENE", "P-XYLENE", "METHANOL"}, {.5, .2, .1, .1, .1}},
        {{"WATER", "HYDROGEN", "OXYGEN", "ACETONE", "ETHANOL", "N-OCTANE"}, {.1, .1, .1, .3, .2, .2}},
    };
    // Every fifth point of 50 temperatures by 26 pressures; KOLVEN_FULL_GRID takes all of them.
    const int temperatures = 50, pressures = 26, stride = std::getenv("KOLVEN_FULL_GRID") != nullptr ? 1 : 5;
    int64_t enthalpy_flashes = 0, failures = 0, wrong = 0;
    for (const GridMixture &g : mixtures) {
        const std::vector<int64_t> idx = builtin_component_numbers(g.names);
        const int64_t nc = static_cast<int64_t>(idx.size());
        {
            for (int it = 0; it < temperatures; ++it) {
                const double T = 150 + 550.0 * it / (temperatures - 1);
                for (int ip = 0; ip < pressures; ++ip) {
                    if ((it + ip) % stride != 0) continue;
                    const double P = 1e4 * std::pow(1e3, ip / (pressures - 1.0));  // 0.1 to 100 bar
                    ServiceFlash f(idx, g.z, {2, 0, 0, 0, 3, 0}, water_position);
                    f.t = T;
                    f.p = P;
                    std::vector<double> &x = f.x, &y = f.y;
                    double &t = f.t, &vf = f.vf, &h = f.h, &beta = f.beta;
                    int64_t &flopt1 = f.flopt1, &status = f.status;
                    const int64_t four = 4;
                    const int64_t pmeth[6] = {2, 0, 0, 0, 3, 0};
                    auto flash = [&f](int64_t type) { f.run(type); };
                    flash(2);
                    if (status != 0) continue;  // no state to take back
                    const double vf_tp = vf, beta_tp = beta;

                    const int64_t one = 1, water_descriptor[6] = {3, 0, 0, 1, 3, 0};
                    double hv = 0, hl = 0, hw = 0, s = 0, unit = 1.0;
                    int64_t ps = 0;
                    THERMO_ENTHV(&T, &P, y.data(), &nc, idx.data(), pmeth, &four, PRPCTL_KBASE, &one, &hv, &s, &ps);
                    THERMO_ENTHL(&T, &P, x.data(), &nc, idx.data(), pmeth, &four, PRPCTL_KBASE, &one, &hl, &s, &ps);
                    THERMO_ENTHL(&T, &P, &unit, &one, &idx[0], water_descriptor, &four, PRPCTL_KBASE, &one, &hw, &s,
                                 &ps);
                    const double b = water_position > 0 ? beta : 1.0;
                    h = vf * hv + (1 - vf) * (b * hl + (1 - b) * hw);
                    EXPECT_TRUE(std::isfinite(h));
                    t = 300;
                    flopt1 = 1;
                    flash(1);
                    ++enthalpy_flashes;
                    EXPECT_TRUE(std::isfinite(t) && std::isfinite(vf));
                    if (status != 0) {
                        ++failures;
                    } else if (!(std::abs(t - T) <= 1e-6)) {
                        ++wrong;
                        ADD_FAILURE() << g.names[1] << (water_position > 0 ? " free water" : " water in EOS") << ": "
                                      << T << " K " << P << " Pa (V " << vf_tp << ", beta " << beta_tp
                                      << ") came back as " << t << " K, V " << vf << ", beta " << beta;
                    }
                }
            }
        }
    }
    std::printf("%s: %lld enthalpy flashes, %lld failed with status 1, %lld wrong with status 0\n",
                water_position > 0 ? "free water" : "water in the equation of state",
                static_cast<long long>(enthalpy_flashes), static_cast<long long>(failures),
                static_cast<long long>(wrong));
    return wrong;
}

// Water and aromatics at 363.27 K, 1.2 bar: the vapour is unstable against a liquid nearly free of water, which
// the trials from Wilson K-values miss (their liquid settles on a stationary point holding both). A cold flash
// finds the split that flashes coming down from the vapour reach.
TEST(PengRobinsonGrid, ColdFlashFindsTheWaterPoorLiquidOfAVapour) {
    reset_host();
    const std::vector<int64_t> idx = builtin_component_numbers({"WATER", "BENZENE", "TOLUENE", "P-XYLENE", "METHANOL"});
    const std::vector<double> z = {.5, .2, .1, .1, .1};
    const double T = 363.26530612244898, P = 120226.44346174128;
    ServiceFlash warm(idx, z, {2, 0, 0, 0, 3, 0}, 0);
    warm.p = P;
    for (warm.t = 380; warm.t > T; warm.t -= 1) warm.run(2);
    warm.t = T;
    warm.run(2);
    ServiceFlash cold(idx, z, {2, 0, 0, 0, 3, 0}, 0);
    cold.t = T;
    cold.p = P;
    cold.run(2);
    ASSERT_EQ(cold.status, 0);
    EXPECT_LT(warm.vf, 0.99);
    EXPECT_NEAR(cold.vf, warm.vf, 1e-9);
    EXPECT_LT(cold.x[0], 0.2);  // the liquid is the aromatics'
}

TEST(PengRobinsonGrid, EnthalpyFlashWithWaterInsideTheEquationOfStateReturnsItsTemperatureOrFails) {
    EXPECT_EQ(wrong_enthalpy_flashes(0), 0);
}

// With free water at high pressure the state switches with temperature (a vapour holding the water or the dry
// feed as liquid beside free water, one split or another), so the enthalpy is not monotonic in temperature; the
// enthalpy flash fails where temperature flashes around its answer do not rise through its enthalpy.
TEST(PengRobinsonGrid, EnthalpyFlashWithFreeWaterReturnsItsTemperatureOrFails) {
    EXPECT_EQ(wrong_enthalpy_flashes(1), 0);
}

}  // namespace
}  // namespace kolven::standin
