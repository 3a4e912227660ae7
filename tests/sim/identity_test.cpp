// Thermodynamic identities over a table of mixtures and states, for every flash of the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "thermo/components.h"
#include "thermo/flash.h"
#include "thermo/flash_internal.h"
#include "thermo/ideal_model.h"
#include "thermo/water_if97.h"

namespace kolven::thermo {
namespace {

struct MixtureCase {
    std::string label;
    std::vector<std::string> names;
    std::vector<double> z;
    int water = -1;  // free-water position
};

const std::vector<MixtureCase> &mixtures() {
    static const std::vector<MixtureCase> cases = {
        {"light hydrocarbons", {"METHANE", "ETHANE", "PROPANE", "N-BUTANE", "N-PENTANE"}, {.3, .2, .2, .15, .15}},
        {"aromatics and oxygenates", {"BENZENE", "TOLUENE", "METHANOL", "ETHANOL", "ACETONE"}, {.3, .2, .2, .2, .1}},
        {"gas with heavy end", {"NITROGEN", "CARBON-DIOXIDE", "METHANE", "N-DECANE"}, {.1, .1, .5, .3}},
        {"water miscible", {"WATER", "N-HEXANE", "N-HEPTANE"}, {.4, .3, .3}},
        {"free water and alkanes", {"WATER", "N-HEXANE", "N-HEPTANE"}, {.4, .3, .3}, 0},
        {"free water and gas", {"METHANE", "WATER", "CARBON-DIOXIDE", "N-OCTANE"}, {.3, .3, .1, .3}, 1},
        {"free water alone", {"WATER"}, {1.0}, 0},
        {"free-water position, no water", {"WATER", "PROPANE", "N-PENTANE"}, {0.0, .5, .5}, 0},
    };
    return cases;
}

struct Condition {
    double T_K, P_Pa;
};

const std::vector<Condition> conditions = {{200, 1e5},  {280, 1e5},  {320, 1e5},   {360, 1e5},  {420, 1e5},
                                           {300, 10e5}, {380, 10e5}, {450, 10e5},  {520, 10e5}, {350, 50e5},
                                           {480, 50e5}, {560, 50e5}, {400, 100e5}, {600, 100e5}};

// The models of the suite by their descriptor code PMETH(1).
enum class Model : int64_t { ideal = 1, peng_robinson = 2, nrtl = 4 };

struct SuiteCase {
    Model model;
    MixtureCase mixture;
};

class Identities : public ::testing::TestWithParam<SuiteCase> {
  protected:
    void SetUp() override {
        const MixtureCase &c = mixture();
        m.size = static_cast<int>(c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) m.components[i] = find_builtin_component(c.names[i]);
        const int64_t descriptor[6] = {static_cast<int64_t>(GetParam().model), 0, 0, 0, 3, 0};
        method = resolve_property_method(std::span<const int64_t, 6>(descriptor, 6), m);
        options.water = c.water;
        options.tolerance = 1e-12;
    }
    const MixtureCase &mixture() const { return GetParam().mixture; }
    bool ideal() const { return GetParam().model == Model::ideal; }
    std::span<const double> z() const { return mixture().z; }
    int n() const { return m.size; }

    // Beside free water where water alone boils (600 K at 100 bar), hydrocarbons whose dry phase the equation of
    // state makes one dense fluid with the water leave the free-water picture without a split: the temperature
    // flash fails there (it had answered free water beside the liquid, hotter than water boils).
    bool may_fail(const FlashResult &r, const Condition &s) const {
        return r.status != 0 && !ideal() && mixture().water >= 0 && free_water_k(s.T_K, s.P_Pa) > 1;
    }

    // Raoult's law and the free-water K-value from the correlations themselves, not from the flash.
    double raoult_k(int i, double T, double P) const { return std::exp(ln_vapour_pressure(m[i], T).value) / P; }
    double free_water_k(double T, double P) const { return std::exp(if97::ln_saturation_pressure(T).value) / P; }

    // ln phi of a phase of the mixture model at a flash result's state.
    std::array<double, max_components> ln_phi(const FlashResult &r, Phase phase, const Composition &x) const {
        std::array<double, max_components> out{};
        const auto count = static_cast<size_t>(n());
        method.mixture->ln_fugacity_coefficients(m, phase, r.T_K, r.P_Pa, {x.data(), count}, {out.data(), count}, {});
        return out;
    }

    // Balances, sums and phase equilibrium at a flash result: for the ideal model Raoult's law from the
    // correlations themselves, for an equation of state equal fugacities.
    void check_equilibrium(const FlashResult &r, const std::string &where) const {
        const MixtureCase &c = mixture();
        const double V = r.vapour_fraction, beta = r.first_liquid_share;
        double sx = 0, sy = 0;
        for (int i = 0; i < n(); ++i) {
            sx += r.x[i];
            sy += r.y[i];
            const double free_water = i == c.water ? (1 - V) * (1 - beta) : 0.0;
            EXPECT_NEAR(V * r.y[i] + (1 - V) * beta * r.x[i] + free_water, c.z[i], 1e-12) << where << " balance " << i;
        }
        EXPECT_NEAR(sx, 1.0, 1e-12) << where;
        EXPECT_NEAR(sy, 1.0, 1e-12) << where;
        const bool vapour = V > 0, first_liquid = (1 - V) * beta > 0, free_water = r.free_water_fraction > 0;
        // The vapour's fugacity coefficients, 1 for the ideal model.
        const std::array<double, max_components> ln_phi_v = ln_phi(r, Phase::vapour, r.y);
        const std::array<double, max_components> ln_phi_l = ln_phi(r, Phase::liquid, r.x);
        for (int i = 0; i < n(); ++i) {
            if (i == c.water) {
                if (free_water && vapour) {
                    EXPECT_NEAR(std::log(r.y[i]) + ln_phi_v[i], std::log(free_water_k(r.T_K, r.P_Pa)), 1e-10)
                        << where << " free water";
                }
                // No water in the first liquid; for water alone the (absent) first liquid is taken as water.
                EXPECT_EQ(r.x[i], n() == 1 ? 1.0 : 0.0) << where << " water in the first liquid";
                continue;
            }
            if (vapour && first_liquid && ideal()) {
                EXPECT_NEAR(r.y[i], raoult_k(i, r.T_K, r.P_Pa) * r.x[i], 1e-10 * r.y[i] + 1e-300)
                    << where << " Raoult " << i;
            }
            if (vapour && first_liquid && !ideal() && c.z[i] > 0) {
                EXPECT_NEAR(std::log(r.y[i]) + ln_phi_v[i], std::log(r.x[i]) + ln_phi_l[i], 1e-10)
                    << where << " fugacity " << i;
            }
        }
        // Free water without a vapour only where water alone does not boil (a bubble of steam would lower the
        // Gibbs energy).
        EXPECT_FALSE(free_water && !vapour && free_water_k(r.T_K, r.P_Pa) > 1 + 1e-9) << where << " free water boils";
        EXPECT_EQ(r.free_water_k > 0, free_water) << where;
        if (free_water) {  // the free-water K-value is water's vapour fraction over free water
            EXPECT_NEAR(std::log(r.free_water_k) + ln_phi_v[c.water], std::log(free_water_k(r.T_K, r.P_Pa)), 1e-12);
        }
    }

    Mixture m;
    PropertyMethod method;
    FlashOptions options;
};

TEST_P(Identities, HeatCapacityIsTheTemperatureDerivativeOfEnthalpy) {
    for (const Condition &s : conditions) {
        for (const Phase phase : {Phase::liquid, Phase::vapour}) {
            for (const PropertyModel *model : {method.mixture, method.water}) {
                double cp = 0;
                model->molar_enthalpy(m, phase, s.T_K, s.P_Pa, z(), &cp);
                const double h = 1e-3;
                const double fd = (model->molar_enthalpy(m, phase, s.T_K + h, s.P_Pa, z(), nullptr) -
                                   model->molar_enthalpy(m, phase, s.T_K - h, s.P_Pa, z(), nullptr)) /
                                  (2 * h);
                EXPECT_NEAR(cp, fd, 1e-6 * std::abs(fd)) << s.T_K << " K";
            }
        }
        // The equilibrium mixture's too, latent heat included: the slope the enthalpy flash's Newton steps use.
        const detail::Problem p{method, m, z(), s.P_Pa, options};
        detail::State at, up, down;
        detail::equilibrium_at(p, s.T_K, at, true, true);
        if (at.V <= 0 || at.V >= 1) continue;
        const double h = 1e-5;
        detail::equilibrium_at(p, s.T_K + h, up, false, true);
        detail::equilibrium_at(p, s.T_K - h, down, false, true);
        EXPECT_NEAR(at.dH, (up.H - down.H) / (2 * h), 1e-5 * std::abs(at.dH)) << s.T_K << " K two-phase";
    }
}

TEST_P(Identities, TemperatureFlashResultsAreInEquilibrium) {
    for (const Condition &s : conditions) {
        const FlashResult r = flash_tp(method, m, z(), s.T_K, s.P_Pa, options, true);
        if (may_fail(r, s)) continue;
        EXPECT_EQ(r.status, 0);
        check_equilibrium(r, std::to_string(s.T_K) + " K " + std::to_string(s.P_Pa) + " Pa");
        EXPECT_NEAR(r.enthalpy_J_per_kmol, mixture_enthalpy(method, m, r, mixture().water),
                    1e-9 * std::abs(r.enthalpy_J_per_kmol));
    }
}

TEST_P(Identities, EnthalpyFlashReturnsTheTemperature) {
    for (const Condition &s : conditions) {
        const FlashResult tp = flash_tp(method, m, z(), s.T_K, s.P_Pa, options, true);
        if (may_fail(tp, s)) continue;
        for (const double start : {s.T_K - 60, s.T_K + 45, 300.0}) {
            const FlashResult ph = flash_ph(method, m, z(), tp.enthalpy_J_per_kmol, s.P_Pa, start, options);
            const std::string where = std::to_string(s.T_K) + " K from " + std::to_string(start);
            ASSERT_EQ(ph.status, 0) << where;
            EXPECT_NEAR(ph.T_K, s.T_K, 1e-7) << where;
            EXPECT_NEAR(ph.vapour_fraction, tp.vapour_fraction, 1e-8) << where;
            check_equilibrium(ph, where);
        }
    }
}

TEST_P(Identities, VapourFractionFlashMatchesBubbleAndDew) {
    // The equation of state's envelopes close below 50 bar for most of these mixtures: no bubble point there.
    const std::vector<double> pressures = ideal() ? std::vector<double>{1e5, 10e5, 50e5} : std::vector<double>{1e5, 10e5};
    for (const double P : pressures) {
        const SaturationResult bubble = bubble_temperature(method, m, z(), P, 300, options);
        const SaturationResult dew = dew_temperature(method, m, z(), P, 300, options);
        ASSERT_EQ(bubble.status, 0);
        ASSERT_EQ(dew.status, 0);
        EXPECT_LE(bubble.T_K, dew.T_K + 1e-9);
        const FlashResult at0 = flash_vf(method, m, z(), 0.0, P, 350, options);
        const FlashResult at1 = flash_vf(method, m, z(), 1.0, P, 350, options);
        EXPECT_EQ(at0.status, 0);
        EXPECT_EQ(at1.status, 0);
        EXPECT_NEAR(at0.T_K, bubble.T_K, 1e-8 * bubble.T_K);
        EXPECT_NEAR(at1.T_K, dew.T_K, 1e-8 * dew.T_K);
        EXPECT_EQ(at0.vapour_fraction, 0.0);
        EXPECT_EQ(at1.vapour_fraction, 1.0);
        check_equilibrium(at0, "bubble");
        check_equilibrium(at1, "dew");
        // At the bubble point the incipient vapour sums to one with the feed's K-values: a temperature flash
        // just below is liquid and just above has vapour.
        if (dew.T_K - bubble.T_K > 1e-3) {
            EXPECT_EQ(flash_tp(method, m, z(), bubble.T_K - 1e-3, P, options).vapour_fraction, 0.0);
            EXPECT_GT(flash_tp(method, m, z(), bubble.T_K + 1e-3, P, options).vapour_fraction, 0.0);
            EXPECT_LT(flash_tp(method, m, z(), dew.T_K - 1e-3, P, options).vapour_fraction, 1.0);
            EXPECT_EQ(flash_tp(method, m, z(), dew.T_K + 1e-3, P, options).vapour_fraction, 1.0);
        }
        for (const double vf : {0.25, 0.5, 0.9}) {
            const FlashResult r = flash_vf(method, m, z(), vf, P, 300, options);
            const std::string where = "vapour fraction " + std::to_string(vf) + " at " + std::to_string(P);
            ASSERT_EQ(r.status, 0) << where;
            EXPECT_NEAR(r.vapour_fraction, vf, 1e-9) << where;
            EXPECT_GE(r.T_K, bubble.T_K - 1e-9) << where;
            EXPECT_LE(r.T_K, dew.T_K + 1e-9) << where;
            check_equilibrium(r, where);
        }
    }
}

// The polar mixtures of NRTL's built-in pairs, with and without free water.
const std::vector<MixtureCase> &polar_mixtures() {
    static const std::vector<MixtureCase> cases = {
        {"ethanol water", {"ETHANOL", "WATER"}, {.6, .4}},
        {"acetone methanol water", {"ACETONE", "METHANOL", "WATER"}, {.3, .3, .4}},
        {"free water beside acetone and ethanol", {"WATER", "ACETONE", "ETHANOL"}, {.5, .2, .3}, 0},
    };
    return cases;
}

// Every mixture on the ideal model, and on Peng–Robinson all but water left in the equation of state: there it
// splits off a second liquid, which the vapour-liquid flash reports as status 1 (peng_robinson_flash_test.cpp).
// On NRTL the polar mixtures and the aromatics with oxygenates.
std::vector<SuiteCase> suite_cases() {
    std::vector<SuiteCase> cases;
    for (const MixtureCase &c : mixtures()) cases.push_back({Model::ideal, c});
    for (const MixtureCase &c : mixtures()) {
        const bool has_water = std::find(c.names.begin(), c.names.end(), "WATER") != c.names.end();
        if (!has_water || c.water >= 0) cases.push_back({Model::peng_robinson, c});
    }
    for (const MixtureCase &c : polar_mixtures()) cases.push_back({Model::nrtl, c});
    cases.push_back({Model::nrtl, mixtures()[1]});  // aromatics and oxygenates
    return cases;
}

void PrintTo(const SuiteCase &c, std::ostream *os) {
    *os << (c.model == Model::ideal  ? "ideal "
            : c.model == Model::nrtl ? "NRTL "
                                     : "Peng-Robinson ")
        << c.mixture.label;
}

INSTANTIATE_TEST_SUITE_P(Mixtures, Identities, ::testing::ValuesIn(suite_cases()),
                         [](const ::testing::TestParamInfo<SuiteCase> &info) {
                             std::string s = std::string(info.param.model == Model::ideal  ? "ideal "
                                                         : info.param.model == Model::nrtl ? "NRTL "
                                                                                           : "PR ") +
                                             info.param.mixture.label;
                             for (char &ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

}  // namespace
}  // namespace kolven::thermo
