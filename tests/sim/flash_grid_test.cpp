// A grid of temperature-pressure flashes through the flash service: several mixtures, 150-700 K, 0.1-100 bar,
// with and without free water. Every flash converges and nothing that comes back is not a number; every fifth
// point is also taken back through an enthalpy flash from a cold starting temperature.
#include <gtest/gtest.h>

#include <cmath>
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

TEST(FlashGrid, TenThousandTemperatureFlashesConvergeWithoutNaN) {
    reset_host();
    const std::vector<GridMixture> mixtures = {
        {{"WATER", "METHANE", "ETHANE", "PROPANE", "N-BUTANE", "N-HEXANE"}, {.3, .3, .1, .1, .1, .1}},
        {{"WATER", "NITROGEN", "CARBON-DIOXIDE", "HYDROGEN-SULFIDE", "N-DECANE"}, {.2, .2, .2, .1, .3}},
        {{"WATER", "BENZENE", "TOLUENE", "P-XYLENE", "METHANOL"}, {.5, .2, .1, .1, .1}},
        {{"WATER", "HYDROGEN", "OXYGEN", "ACETONE", "ETHANOL", "N-OCTANE"}, {.1, .1, .1, .3, .2, .2}},
    };
    int64_t flashes = 0, failures = 0, enthalpy_failures = 0;
    double worst_temperature_error = 0;
    for (const GridMixture &g : mixtures) {
        const std::vector<int64_t> idx = builtin_component_numbers(g.names);
        const int64_t nc = static_cast<int64_t>(idx.size());
        for (const int64_t water_position : {int64_t{0}, int64_t{1}}) {
            for (int it = 0; it < 50; ++it) {
                const double T = 150 + 550.0 * it / 49;
                for (int ip = 0; ip < 26; ++ip) {
                    const double P = 1e4 * std::pow(1e3, ip / 25.0);  // 0.1 to 100 bar
                    ServiceFlash f(idx, g.z, {1, 0, 0, 0, 3, 0}, water_position);
                    f.t = T;
                    f.p = P;
                    std::vector<double> &x = f.x, &y = f.y, &k = f.k;
                    double &t = f.t, &vf = f.vf, &h = f.h, &beta = f.beta, &faux = f.faux;
                    double *const retn = f.retn;
                    int64_t &flopt1 = f.flopt1, &status = f.status;
                    const int64_t four = 4;
                    const int64_t pmeth[6] = {1, 0, 0, 0, 3, 0};
                    auto flash = [&f](int64_t type) { f.run(type); };
                    flash(2);
                    ++flashes;
                    if (status != 0) ++failures;
                    bool finite =
                        std::isfinite(vf) && std::isfinite(beta) && std::isfinite(faux) && std::isfinite(retn[5]);
                    for (int64_t i = 0; i < nc; ++i)
                        finite = finite && std::isfinite(x[i]) && std::isfinite(y[i]) && std::isfinite(k[i]);
                    ASSERT_TRUE(finite) << T << " K " << P << " Pa, mixture " << g.names[1];
                    ASSERT_TRUE(vf >= 0 && vf <= 1 && beta >= 0 && beta <= 1);
                    if ((it + ip) % 5 != 0) continue;

                    // The mixture's enthalpy from the phase services, and back through an enthalpy flash.
                    const int64_t one = 1, water_descriptor[6] = {3, 0, 0, 1, 3, 0};
                    double hv = 0, hl = 0, hw = 0, s = 0, unit = 1.0;
                    int64_t ps = 0;
                    THERMO_ENTHV(&T, &P, y.data(), &nc, idx.data(), pmeth, &four, PRPCTL_KBASE, &one, &hv, &s, &ps);
                    THERMO_ENTHL(&T, &P, x.data(), &nc, idx.data(), pmeth, &four, PRPCTL_KBASE, &one, &hl, &s, &ps);
                    THERMO_ENTHL(&T, &P, &unit, &one, &idx[0], water_descriptor, &four, PRPCTL_KBASE, &one, &hw, &s,
                                 &ps);
                    ASSERT_TRUE(std::isfinite(hv) && std::isfinite(hl) && std::isfinite(hw));
                    const double b = water_position > 0 ? beta : 1.0;
                    h = vf * hv + (1 - vf) * (b * hl + (1 - b) * hw);
                    t = 300;
                    flopt1 = 1;
                    flash(1);
                    ++flashes;
                    if (status != 0) {
                        ++enthalpy_failures;
                    } else {
                        worst_temperature_error = std::max(worst_temperature_error, std::abs(t - T));
                    }
                    ASSERT_TRUE(std::isfinite(t) && std::isfinite(vf));
                }
            }
        }
    }
    EXPECT_GE(flashes, 10000);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(enthalpy_failures, 0);
    EXPECT_LT(worst_temperature_error, 1e-6);
    RecordProperty("flashes", static_cast<int>(flashes));
}

}  // namespace
}  // namespace kolven::standin
