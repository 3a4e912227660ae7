// The simulator's services on Peng–Robinson (PMETH(1) = 2): each answers what the engine's model and flashes
// answer, so the library sees the equation of state through every service it calls.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "host/host_services.h"
#include "services/service_flash.h"
#include "services/standin.h"
#include "thermo/flash.h"
#include "thermo/peng_robinson_model.h"

namespace kolven::standin {
namespace {

constexpr double kBar = 1e5;

TEST(PengRobinsonServices, FlashPhaseAndKValueServicesAnswerWhatTheModelAnswers) {
    reset_host();
    const std::vector<int64_t> idx = {add_component("C1", "METHANE"), add_component("C3", "PROPANE"),
                                      add_component("NC4", "N-BUTANE")};
    ServiceFlash f(idx, {0.5, 0.3, 0.2}, {2, 0, 0, 0, 3, 0}, 0);
    f.t = 280;
    f.p = 30 * kBar;
    f.run(2);
    const int64_t nc = f.nc, four = 4, one = 1, status = f.status;
    const std::array<int64_t, 6> &pmeth_array = f.pmeth;
    const int64_t *pmeth = pmeth_array.data();
    const double T = f.t, P = f.p, vf = f.vf;
    std::vector<double> &z = f.z, &x = f.x, &y = f.y;
    std::vector<double> &wrk4 = f.wrk4;
    double *big = f.big;
    ASSERT_EQ(status, 0);
    ASSERT_GT(vf, 0.0);
    ASSERT_LT(vf, 1.0);

    thermo::Mixture m;
    for (const int64_t number : idx) m.components[static_cast<size_t>(m.size++)] = &host_component(number);
    const thermo::PropertyMethod method = thermo::resolve_property_method(pmeth_array, m);
    const thermo::FlashResult engine = thermo::flash_tp(method, m, z, T, P, {});
    EXPECT_NEAR(vf, engine.vapour_fraction, 1e-12);

    // THERMO_KVL is the fugacity ratio at the compositions given: 1 at the split within the flash's tolerance.
    double kvl[3] = {}, s = 0;
    int64_t ps = -1;
    THERMO_KVL(&T, &P, x.data(), y.data(), &nc, idx.data(), pmeth, &four, &one, kvl, &s, &ps);
    EXPECT_EQ(ps, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(kvl[i], y[static_cast<size_t>(i)] / x[static_cast<size_t>(i)], 1e-9 * kvl[i]);

    // The phase enthalpies are the model's, not the ideal model's.
    double hv = 0, hl = 0;
    THERMO_ENTHV(&T, &P, y.data(), &nc, idx.data(), pmeth, &four, PRPCTL_KBASE, &one, &hv, &s, &ps);
    THERMO_ENTHL(&T, &P, x.data(), &nc, idx.data(), pmeth, &four, PRPCTL_KBASE, &one, &hl, &s, &ps);
    const thermo::PropertyModel &pr = thermo::peng_robinson_model();
    EXPECT_DOUBLE_EQ(hv, pr.molar_enthalpy(m, thermo::Phase::vapour, T, P, y, nullptr));
    EXPECT_DOUBLE_EQ(hl, pr.molar_enthalpy(m, thermo::Phase::liquid, T, P, x, nullptr));

    // The bubble and dew services bracket the flash temperature and agree with the engine's.
    double t_bubble = T + 40, t_dew = T - 40;
    PHEQ_BUBLT(&nc, idx.data(), &t_bubble, &P, z.data(), x.data(), y.data(), big, wrk4.data(), &wrk4[3]);
    PHEQ_DEWT(&nc, idx.data(), &t_dew, &P, z.data(), x.data(), y.data(), big, wrk4.data(), &wrk4[3]);
    EXPECT_LT(t_bubble, T);
    EXPECT_GT(t_dew, T);
    EXPECT_NEAR(t_bubble, thermo::bubble_temperature(method, m, z, P, 300, {}).T_K, 1e-6);
    EXPECT_NEAR(t_dew, thermo::dew_temperature(method, m, z, P, 300, {}).T_K, 1e-6);
}

}  // namespace
}  // namespace kolven::standin
