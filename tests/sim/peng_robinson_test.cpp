#include "thermo/peng_robinson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "thermo/fugacity_flash.h"
#include "thermo/phase_stability.h"

namespace kolven::thermo {
namespace {

constexpr double kBar = 1e5;
constexpr double R = kGasConstant_J_per_kmol_K;

// Methane, n-butane as in the published flash; ethane and propane from the same critical-constant tables.
const PengRobinsonComponent kMethane{190.564, 45.99 * kBar, 0.0115478};
const PengRobinsonComponent kEthane{305.32, 48.72 * kBar, 0.0995};
const PengRobinsonComponent kPropane{369.83, 42.48 * kBar, 0.1523};
const PengRobinsonComponent kButane{425.12, 37.96 * kBar, 0.200164};

std::vector<double> wilson(const PengRobinson &eos, double T, double P) {
    std::vector<double> k(eos.size());
    for (std::size_t i = 0; i < eos.size(); ++i) {
        const auto &c = eos.component(i);
        k[i] = wilson_k(c.tc_K, c.pc_Pa, c.omega, T, P);
    }
    return k;
}

double max_fugacity_gap(const PengRobinson &eos, double T, double P, const FugacityFlashResult &r) {
    PengRobinsonAtTP model(eos, T, P);
    std::vector<double> lx(eos.size()), ly(eos.size());
    model.ln_phi(Phase::liquid, {r.x.data(), eos.size()}, lx);
    model.ln_phi(Phase::vapour, {r.y.data(), eos.size()}, ly);
    double gap = 0.0;
    for (std::size_t i = 0; i < eos.size(); ++i) {
        gap = std::fmax(gap, std::fabs(std::log(r.x[i]) + lx[i] - std::log(r.y[i]) - ly[i]));
    }
    return gap;
}

TEST(PengRobinsonFlash, ReproducesPublishedMethaneButaneSplit) {
    const std::vector<PengRobinsonComponent> comps{kMethane, kButane};
    const PengRobinson eos(comps);
    const double T = 294.0, P = 60.0 * kBar;
    PengRobinsonAtTP model(eos, T, P);
    const std::vector<double> z{0.4, 0.6};
    const auto r = fugacity_tp_flash(model, z, wilson(eos, T, P));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.phases, FugacityPhases::two_phase);
    EXPECT_NEAR(r.x[0], 0.3242447, 1e-6);
    EXPECT_NEAR(r.x[1], 0.6757553, 1e-6);
    EXPECT_NEAR(r.y[0], 0.9168347, 1e-6);
    EXPECT_NEAR(r.y[1], 0.0831654, 1e-6);
    EXPECT_LT(max_fugacity_gap(eos, T, P, r), 1e-10);
}

// A Jacobian's perturbed flash starts from the K-values of the unperturbed one, a few 1e-6 from its own answer,
// and is finished without the Newton step: it must still land on the split a cold flash finds there.
TEST(PengRobinsonFlash, StartNextToTheAnswerReachesTheColdFlashSplit) {
    const std::vector<PengRobinsonComponent> comps{kMethane, kEthane, kPropane, kButane};
    const PengRobinson eos(comps);
    const double T = 250.0, P = 20.0 * kBar;
    const std::vector<double> z{0.4, 0.2, 0.2, 0.2};
    PengRobinsonAtTP base_model(eos, T, P);
    const auto base = fugacity_tp_flash(base_model, z, wilson(eos, T, P));
    ASSERT_EQ(base.status, 0);
    ASSERT_EQ(base.phases, FugacityPhases::two_phase);
    const std::vector<double> base_k(base.K.begin(), base.K.begin() + 4);
    struct Moved {
        double T, P;
        std::vector<double> z;
    };
    const double step = 1e-6;
    std::vector<double> z_moved = z;
    z_moved[0] += step * z[0];
    for (double &v : z_moved) v /= 1.0 + step * z[0];
    for (const Moved &m : {Moved{T * (1.0 + step), P, z}, Moved{T, P * (1.0 + step), z}, Moved{T, P, z_moved}}) {
        PengRobinsonAtTP model(eos, m.T, m.P);
        const auto cold = fugacity_tp_flash(model, m.z, wilson(eos, m.T, m.P));
        PengRobinsonAtTP warm_model(eos, m.T, m.P);
        const auto warm = fugacity_tp_flash(warm_model, m.z, wilson(eos, m.T, m.P), base_k);
        ASSERT_EQ(warm.status, 0);
        ASSERT_EQ(warm.phases, FugacityPhases::two_phase);
        EXPECT_FALSE(warm.stability_tested);
        EXPECT_NEAR(warm.vapour_fraction, cold.vapour_fraction, 1e-10);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(warm.x[i], cold.x[i], 1e-10);
            EXPECT_NEAR(warm.y[i], cold.y[i], 1e-10);
        }
        EXPECT_LT(max_fugacity_gap(eos, m.T, m.P, warm), 1e-11);
    }
}

TEST(PengRobinsonParameters, AlphaSlopeTakesTheHeavyComponentFormAboveOmega049) {
    EXPECT_DOUBLE_EQ(alpha_slope(0.2), 0.37464 + 1.54226 * 0.2 - 0.26992 * 0.04);
    EXPECT_DOUBLE_EQ(alpha_slope(0.6), 0.379642 + 1.48503 * 0.6 - 0.164423 * 0.36 + 0.016666 * 0.216);
    // The two published forms differ by about 0.004 at the switch.
    EXPECT_NEAR(alpha_slope(0.49), alpha_slope(0.4900001), 5e-3);
}

TEST(PengRobinsonCubic, FindsThreeRootsInOrderAndTheSingleRealRoot) {
    double r[3];
    // (Z - 0.1)(Z - 0.5)(Z - 0.9)
    ASSERT_EQ(solve_cubic(-1.5, 0.59, -0.045, r), 3);
    EXPECT_NEAR(r[0], 0.1, 1e-14);
    EXPECT_NEAR(r[1], 0.5, 1e-14);
    EXPECT_NEAR(r[2], 0.9, 1e-14);
    // (Z - 0.8)(Z^2 + 1)
    ASSERT_EQ(solve_cubic(-0.8, 1.0, -0.8, r), 1);
    EXPECT_NEAR(r[0], 0.8, 1e-14);
}

// Which root the phase of lowest Gibbs energy takes from the roots of its cubic: the smallest above B against the
// largest. Returns the chosen Z and the Gibbs energies of both (equal for one root).
struct RootChoice {
    double Z, g_low, g_high;
    bool three_roots;
};
RootChoice choose_root(const double roots[3], double A, double B) {
    double low = roots[0];
    const double high = roots[2];
    if (!(low > B)) low = roots[1] > B ? roots[1] : high;
    const double g_low = PengRobinson::gibbs_departure_over_RT(low, A, B);
    const double g_high = PengRobinson::gibbs_departure_over_RT(high, A, B);
    return {g_high <= g_low ? high : low, g_low, g_high, low < high};
}

// Newton's roots of the Peng–Robinson cubic against the closed form over the plane of A and B the phases reach,
// with one root (gas, dense liquid, supercritical fluid), two nearly meeting (along the edges of the three-root
// region and next to the critical point, A = 0.4572, B = 0.0778, a triple root) and three: the same count, the same
// roots to rounding (looser where two roots nearly meet, whose positions the coefficients' own rounding moves) and
// the same root of lowest Gibbs energy unless the two are within rounding of a tie.
TEST(PengRobinsonCubic, NewtonRootsAreTheClosedFormsAndChooseTheSameRoot) {
    std::vector<std::pair<double, double>> cases;  // A, B
    for (double log_b = -7.0; log_b <= 0.0; log_b += 0.05) {
        const double B = std::pow(10.0, log_b);
        for (double ratio = 0.05; ratio < 60.0; ratio *= 1.07) cases.emplace_back(ratio * B, B);
    }
    for (double d = -1e-3; d <= 1e-3; d += 1e-5) {
        cases.emplace_back(kPengRobinsonOmegaA * (1.0 + d), kPengRobinsonOmegaB);
        cases.emplace_back(kPengRobinsonOmegaA, kPengRobinsonOmegaB * (1.0 + d));
    }
    // Along the edges of the three-root region at a fixed B: where the closed form's count changes.
    for (double B : {1e-4, 1e-3, 0.01, 0.03, 0.06}) {
        double previous = 0.0;
        int previous_count = 0;
        for (double A = B; A < 60.0 * B; A += B * 1e-3) {
            double r[3];
            const int count = solve_cubic(B - 1.0, A - B * (3.0 * B + 2.0), -B * (A - B - B * B), r);
            if (previous_count != 0 && count != previous_count) {
                for (double t = 0.0; t <= 1.0; t += 1.0 / 64.0) cases.emplace_back(previous + t * (A - previous), B);
            }
            previous = A;
            previous_count = count;
        }
    }
    int counts[4] = {0, 0, 0, 0}, near_meeting = 0;
    for (const auto &[A, B] : cases) {
        double closed[3], newton[3];
        const int expected = solve_cubic(B - 1.0, A - B * (3.0 * B + 2.0), -B * (A - B - B * B), closed);
        ASSERT_EQ(peng_robinson_roots(A, B, newton), expected) << "A " << A << " B " << B;
        ++counts[expected];
        if (expected == 3 && std::fmin(closed[1] - closed[0], closed[2] - closed[1]) < 1e-3) ++near_meeting;
        // How far rounding in the cubic's value moves a root: through its slope, or where that vanishes (roots
        // meeting, the critical point's triple root) through its curvature or its cube.
        const double c2 = B - 1.0, c1 = A - B * (3.0 * B + 2.0), c0 = -B * (A - B - B * B);
        const auto movable = [&](double z) {
            const double rounding = 1e-15 * (std::fabs(z * z * z) + std::fabs(c2 * z * z) + std::fabs(c1 * z) + std::fabs(c0));
            const double slope = std::fabs((3.0 * z + 2.0 * c2) * z + c1), curvature = std::fabs(6.0 * z + 2.0 * c2);
            return 1e-14 + 10.0 * std::fmin(std::fmin(rounding / slope, std::sqrt(2.0 * rounding / curvature)),
                                            std::cbrt(rounding));
        };
        // The middle root counts only where it is the smallest above B.
        for (int k = 0; k < 3; ++k) {
            if (k == 1 && closed[0] > B) continue;
            ASSERT_NEAR(newton[k], closed[k], movable(closed[k])) << "A " << A << " B " << B << " root " << k;
        }
        ASSERT_LE(newton[0], newton[1]);
        ASSERT_LE(newton[1], newton[2]);
        const RootChoice was = choose_root(closed, A, B), is = choose_root(newton, A, B);
        ASSERT_EQ(is.three_roots, was.three_roots) << "A " << A << " B " << B;
        if (std::fabs(was.g_low - was.g_high) > 1e-12) {
            ASSERT_NEAR(is.Z, was.Z, movable(was.Z)) << "A " << A << " B " << B;
        }
    }
    std::printf("one %d three %d near %d cases %zu\n", counts[1], counts[3], near_meeting, cases.size());
    EXPECT_GT(counts[1], 1000);
    EXPECT_GT(counts[3], 1000);
    EXPECT_GT(near_meeting, 100);
}

// Just past the edge of the three-root region the cubic has one real root, the liquid's, and its two complex roots
// sit next to its local minimum, where its value is zero to rounding: at these (A, B) it comes out 7e-18 and 1.5e-17
// below zero. Newton's method must still take the liquid's root (the closed form's) and not settle on the minimum,
// a vapour-like Z 2.7 and 87 times as large.
TEST(PengRobinsonCubic, OneRootNextToTheEdgeOfTheThreeRootRegionIsTheLiquids) {
    struct Case {
        double A, B;
    };
    for (const Case c :
         {Case{0.41426766651816199, 0.065564184941797846}, Case{0.26104471657905537, 0.0054325033149243253}}) {
        double closed[3], newton[3];
        const double c2 = c.B - 1.0, c1 = c.A - c.B * (3.0 * c.B + 2.0), c0 = -c.B * (c.A - c.B - c.B * c.B);
        ASSERT_EQ(solve_cubic(c2, c1, c0, closed), 1);
        ASSERT_EQ(peng_robinson_roots(c.A, c.B, newton), 1) << "A " << c.A << " B " << c.B;
        EXPECT_NEAR(newton[2], closed[2], 1e-14 * closed[2]) << "A " << c.A << " B " << c.B;
    }
}

// States of both roots and of the dense fluid above the critical temperature, for the identities below.
struct State {
    double T_K, P_Pa;
    std::vector<double> x;
    CubicRoot root;
};

class PengRobinsonIdentities : public ::testing::TestWithParam<State> {
  protected:
    const std::vector<PengRobinsonComponent> comps{kMethane, kEthane, kPropane, kButane};
    std::vector<double> kij = std::vector<double>(16, 0.0);
    PengRobinson eos{comps, with_pairs()};

    std::span<const double> with_pairs() {
        kij[0 * 4 + 3] = kij[3 * 4 + 0] = 0.02;  // a nonzero pair so that the mixing rule's kij paths are exercised
        kij[1 * 4 + 2] = kij[2 * 4 + 1] = -0.01;
        return kij;
    }
    std::vector<double> ln_phi(double T, double P, std::span<const double> x, CubicRoot root) const {
        const auto t = eos.at_temperature(T);
        const auto ph = eos.phase(t, P, x, root);
        std::vector<double> out(x.size());
        eos.ln_fugacity_coefficients(t, P, x, ph, out);
        return out;
    }
};

TEST_P(PengRobinsonIdentities, DerivativesMatchDifferencesAndEnthalpyFollowsFromLnPhi) {
    const State s = GetParam();
    const std::size_t n = s.x.size();
    const auto t = eos.at_temperature(s.T_K);
    const auto ph = eos.phase(t, s.P_Pa, s.x, s.root);
    std::vector<double> dn(n * n), dT(n), scratch(3 * n);
    eos.ln_fugacity_derivatives(t, s.P_Pa, s.x, ph, dn, dT, scratch);

    // n d ln phi_i / d n_j against central differences in the mole numbers of one mole of phase.
    const double h = 1e-6;
    for (std::size_t j = 0; j < n; ++j) {
        std::vector<double> up(s.x), down(s.x);
        up[j] += h;
        down[j] -= h;
        for (auto *v : {&up, &down}) {
            double sum = 0.0;
            for (double a : *v) sum += a;
            for (double &a : *v) a /= sum;
        }
        const auto lu = ln_phi(s.T_K, s.P_Pa, up, s.root), ld = ln_phi(s.T_K, s.P_Pa, down, s.root);
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(dn[i * n + j], (lu[i] - ld[i]) / (2 * h), 1e-6) << i << j;
    }
    // Gibbs–Duhem: sum_i x_i d ln phi_i / d n_j = 0.
    for (std::size_t j = 0; j < n; ++j) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += s.x[i] * dn[i * n + j];
        EXPECT_NEAR(sum, 0.0, 1e-12);
    }
    const double dT_step = 1e-3;
    const auto lu = ln_phi(s.T_K + dT_step, s.P_Pa, s.x, s.root), ld = ln_phi(s.T_K - dT_step, s.P_Pa, s.x, s.root);
    double sum_dT = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(dT[i], (lu[i] - ld[i]) / (2 * dT_step), 1e-8) << i;
        sum_dT += s.x[i] * dT[i];
    }
    // h - h_ig = -R T^2 sum x_i d ln phi_i / dT.
    const double h_dep = eos.enthalpy_departure(t, s.P_Pa, ph);
    EXPECT_NEAR(h_dep, -R * s.T_K * s.T_K * sum_dT, 1e-8 * std::fabs(h_dep) + 1e-3);
    // cp - cp_ig = d(h - h_ig)/dT at constant pressure.
    auto h_at = [&](double T) {
        const auto tt = eos.at_temperature(T);
        return eos.enthalpy_departure(tt, s.P_Pa, eos.phase(tt, s.P_Pa, s.x, s.root));
    };
    const double cp_dep = eos.heat_capacity_departure(t, s.P_Pa, ph);
    EXPECT_NEAR(cp_dep, (h_at(s.T_K + dT_step) - h_at(s.T_K - dT_step)) / (2 * dT_step),
                1e-5 * std::fabs(cp_dep) + 1e-2);
}

INSTANTIATE_TEST_SUITE_P(States, PengRobinsonIdentities,
                         ::testing::Values(State{250.0, 40 * kBar, {0.1, 0.2, 0.3, 0.4}, CubicRoot::liquid},
                                           State{300.0, 20 * kBar, {0.7, 0.15, 0.1, 0.05}, CubicRoot::vapour},
                                           State{300.0, 1 * kBar, {0.05, 0.05, 0.1, 0.8}, CubicRoot::liquid},
                                           State{450.0, 150 * kBar, {0.4, 0.3, 0.2, 0.1}, CubicRoot::lowest_gibbs}));

// Without interaction parameters the mixing sums are taken over the components (a_ij = sqrt(a_i a_j)); a k_ij too
// small to change 1 - k_ij makes the same mixture take the sums over the pairs. Both give the same properties to
// rounding, on every root of the identity states.
TEST(PengRobinsonMixing, SumsOverTheComponentsAreThoseOverThePairs) {
    const std::vector<PengRobinsonComponent> comps{kMethane, kEthane, kPropane, kButane, kMethane, kButane};
    const std::size_t n = comps.size();
    std::vector<double> negligible(n * n, 0.0);
    negligible[1] = negligible[n] = 1e-300;
    const PengRobinson by_components(comps), by_pairs(comps, negligible);
    const std::vector<double> x{0.05, 0.1, 0.15, 0.2, 0.2, 0.3};
    for (const double T : {220.0, 300.0, 450.0}) {
        const auto tc = by_components.at_temperature(T), tp = by_pairs.at_temperature(T);
        ASSERT_FALSE(tc.interacting);
        ASSERT_TRUE(tp.interacting);
        for (const double P : {1e5, 20e5, 150e5}) {
            for (const CubicRoot root : {CubicRoot::liquid, CubicRoot::vapour, CubicRoot::lowest_gibbs}) {
                const auto pc = by_components.phase(tc, P, x, root), pp = by_pairs.phase(tp, P, x, root);
                const auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-13 * std::fmax(1.0, std::fabs(b)); };
                ASSERT_TRUE(close(pc.Z, pp.Z)) << T << " K " << P << " Pa";
                EXPECT_TRUE(close(pc.da_mix_dT, pp.da_mix_dT));
                EXPECT_TRUE(close(pc.d2a_mix_dT2, pp.d2a_mix_dT2));
                EXPECT_TRUE(close(by_components.heat_capacity_departure(tc, P, pc) / R,
                                  by_pairs.heat_capacity_departure(tp, P, pp) / R));
                std::vector<double> lc(n), lp(n), dnc(n * n), dnp(n * n), dtc(n), dtp(n), scratch(3 * n);
                by_components.ln_fugacity_coefficients(tc, P, x, pc, lc);
                by_pairs.ln_fugacity_coefficients(tp, P, x, pp, lp);
                by_components.ln_fugacity_derivatives(tc, P, x, pc, dnc, dtc, scratch);
                by_pairs.ln_fugacity_derivatives(tp, P, x, pp, dnp, dtp, scratch);
                for (std::size_t i = 0; i < n; ++i) {
                    EXPECT_TRUE(close(lc[i], lp[i])) << i;
                    EXPECT_TRUE(close(dtc[i] * T, dtp[i] * T)) << i;
                    for (std::size_t j = 0; j < n; ++j) EXPECT_TRUE(close(dnc[i * n + j], dnp[i * n + j]));
                }
            }
        }
    }
}

TEST(PengRobinsonRoots, GibbsChoiceSwitchesRootAtThePureComponentSaturationPressure) {
    const std::vector<PengRobinsonComponent> comps{kPropane};
    const PengRobinson eos(comps);
    const auto t = eos.at_temperature(300.0);
    const std::vector<double> x{1.0};
    // Below the saturation pressure the vapour root is stable, above it the liquid root; both exist around it.
    const auto low = eos.phase(t, 5 * kBar, x), high = eos.phase(t, 15 * kBar, x);
    ASSERT_TRUE(low.three_roots);
    ASSERT_TRUE(high.three_roots);
    EXPECT_GT(low.Z, 0.5);
    EXPECT_LT(high.Z, 0.2);
    EXPECT_LT(eos.phase_identification(t, low), 1.0);
    EXPECT_GT(eos.phase_identification(t, high), 1.0);
}

TEST(PhaseStability, FindsTheSplitAndNoSplitOutsideTheEnvelope) {
    const std::vector<PengRobinsonComponent> comps{kMethane, kButane};
    const PengRobinson eos(comps);
    const std::vector<double> z{0.4, 0.6};
    struct Case {
        double T, P;
        bool stable;
    };
    for (const Case c : {Case{294.0, 60 * kBar, false}, Case{294.0, 2 * kBar, true}, Case{294.0, 150 * kBar, true},
                         Case{450.0, 60 * kBar, true}}) {
        PengRobinsonAtTP model(eos, c.T, c.P);
        const auto s = tangent_plane_stability(model, z, wilson(eos, c.T, c.P));
        EXPECT_EQ(s.stable, c.stable) << c.T << " K " << c.P << " Pa, tm " << s.tm;
    }
}

// Across a grid that crosses the mixture's critical region, every flash is single-phase or a split with equal
// fugacities, and no value is not a number.
TEST(PengRobinsonFlash, NearCriticalGridGivesSinglePhaseOrAnExactSplitNeverNaN) {
    const std::vector<PengRobinsonComponent> comps{kMethane, kButane};
    const PengRobinson eos(comps);
    const std::vector<double> z{0.4, 0.6};
    int splits = 0, failures = 0;
    for (double T = 250.0; T <= 420.0; T += 5.0) {
        for (double P = 10 * kBar; P <= 140 * kBar; P += 2.5 * kBar) {
            PengRobinsonAtTP model(eos, T, P);
            const auto r = fugacity_tp_flash(model, z, wilson(eos, T, P));
            ASSERT_TRUE(std::isfinite(r.vapour_fraction));
            for (std::size_t i = 0; i < 2; ++i) {
                ASSERT_TRUE(std::isfinite(r.x[i]) && std::isfinite(r.y[i]) && std::isfinite(r.K[i]));
            }
            if (r.status != 0) {
                ++failures;
                continue;
            }
            if (r.phases == FugacityPhases::two_phase) {
                ++splits;
                EXPECT_GT(r.vapour_fraction, 0.0);
                EXPECT_LT(r.vapour_fraction, 1.0);
                EXPECT_LT(max_fugacity_gap(eos, T, P, r), 1e-10) << T << " K " << P << " Pa";
            }
        }
    }
    EXPECT_GT(splits, 100);
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace kolven::thermo
