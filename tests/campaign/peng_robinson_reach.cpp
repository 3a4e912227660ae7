// The vapour fractions a Peng-Robinson feed takes at one pressure over a range of temperatures, by the campaign's
// own flash (not the engine's): successive substitution on the K-values from Wilson's estimates, the split at each
// step by the campaign's own Rachford-Rice with free water (water's vapour fraction beside free water from its
// steam-table saturation pressure and its fugacity coefficient in the vapour). A phase present is evaluated on its
// root of lower Gibbs energy; an absent one is the incipient phase the K-values give, on the root of its kind
// (liquid-like for an incipient liquid, vapour-like for an incipient vapour), so that it does not fall onto the
// phase present. A state counts only where its phases pass the campaign's tangent-plane test.
//
// Near its highest two-phase pressure (the cricondenbar) a feed splits over a narrow band of temperatures, or not
// at all, and the fractions it reaches there can be far from what Raoult's law says: the draw asks this for the
// fractions it may set.
#include <algorithm>
#include <cmath>

#include "campaign.h"
#include "thermo/peng_robinson_model.h"
#include "thermo/phase_stability.h"

namespace kolven::campaign {
namespace {

using thermo::Phase;

constexpr int scan_points = 81;  // temperatures across the range
constexpr int refinements = 30;  // bisections of each boundary between a split and a single phase

struct OwnFlash {
    bool known = false;  // converged onto a state that is not the trivial one
    Split split;
};

std::vector<double> normalised(std::vector<double> v) {
    double sum = 0;
    for (double e : v) sum += e;
    if (sum > 0)
        for (double &e : v) e /= sum;
    return v;
}

// Whether a phase of the split is there: an amount above rounding and a composition to go with it (the split of
// a single dry component beside free water leaves the first liquid at a rounding error without one).
bool present(double amount, const std::vector<double> &fractions) {
    double sum = 0;
    for (double v : fractions) sum += v;
    return amount > 1e-12 && sum > 0.5;
}

// ln phi of a phase present (root of lower Gibbs energy) or incipient (the root of its kind).
std::vector<double> ln_phi_of(const thermo::Mixture &m, double T, double P, const std::vector<double> &x,
                              bool is_present, Phase kind) {
    std::vector<double> out(x.size());
    if (is_present) {
        thermo::PengRobinsonModelAtTP eos(m, T, P);
        eos.ln_phi(kind, x, out);  // the root of lower Gibbs energy, whatever the kind
    } else {
        thermo::peng_robinson_model().ln_fugacity_coefficients(m, kind, T, P, x, out, {});
    }
    return out;
}

// The flash at T and P from the K-values in K (Wilson's where empty), which it leaves at its answer's.
OwnFlash flash_from(const thermo::Mixture &m, const std::vector<double> &z, int water, double T, double P,
                    std::vector<double> &K) {
    const std::size_t n = z.size();
    if (K.size() != n) {
        K.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const thermo::Component &c = m[static_cast<int>(i)];
            K[i] = thermo::wilson_k(c.tc_K, c.pc_Pa, c.omega, T, P);
        }
    }
    const double water_k_ideal = free_water_vapour_pressure_Pa(T) / P;
    double Kw = water_k_ideal;
    OwnFlash out;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        out.split = split_at_k_values(z, K, Kw, water);
        const Split &s = out.split;
        std::vector<double> x = s.x, y = s.y;
        const bool liquid = present(s.L, s.x), vapour = present(s.V, s.y);
        if (!liquid) {
            for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<int>(i) == water ? 0.0 : s.y[i] / K[i];
            x = normalised(x);
        }
        if (!vapour) {
            for (std::size_t i = 0; i < n; ++i)
                y[i] = static_cast<int>(i) == water ? (s.W > 0 ? Kw : 0.0) : K[i] * s.x[i];
            y = normalised(y);
        }
        const std::vector<double> ln_l = ln_phi_of(m, T, P, x, liquid, Phase::liquid);
        const std::vector<double> ln_v = ln_phi_of(m, T, P, y, vapour, Phase::vapour);
        double change = 0, ln_k_squares = 0;
        int dry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (static_cast<int>(i) == water || !(z[i] > 0)) continue;
            const double ln_k = ln_l[i] - ln_v[i];
            change += std::pow(ln_k - std::log(K[i]), 2);
            ln_k_squares += ln_k * ln_k;
            ++dry;
            K[i] = std::exp(ln_k);
        }
        if (water >= 0) {
            const double next = water_k_ideal * std::exp(-ln_v[static_cast<std::size_t>(water)]);
            change += std::pow(std::log(next / Kw), 2);
            Kw = next;
        }
        if (change < 1e-22) {
            out.split = split_at_k_values(z, K, Kw, water);
            out.known = !(dry > 0 && ln_k_squares < 1e-8 * dry);  // both phases fallen together: nothing known
            return out;
        }
    }
    return out;
}

// From the K-values given, and where that finds nothing, from Wilson's.
OwnFlash flash(const thermo::Mixture &m, const std::vector<double> &z, int water, double T, double P,
               std::vector<double> &K) {
    const bool warm = !K.empty();
    OwnFlash f = flash_from(m, z, water, T, P, K);
    if (f.known || !warm) return f;
    K.clear();
    return flash_from(m, z, water, T, P, K);
}

enum class Kind { split, single, unknown };

struct Found {
    Kind kind = Kind::unknown;
    // Where a phase of the state is not stable: the phase and the trial phase that lowers its Gibbs energy.
    std::vector<double> unstable_phase, trial;
};

// What the flash found: two phases (a vapour beside a liquid or beside free water), each stable; one phase beside
// free water or alone (no vapour, or vapour alone), stable; or neither for sure (no convergence, the trivial
// solution, a phase that is not stable).
Found kind_of(const thermo::Mixture &m, const OwnFlash &f, int water, double T, double P) {
    const Split &s = f.split;
    Found found;
    if (!f.known) return found;
    const bool vapour = present(s.V, s.y), liquid = present(s.L, s.x);
    const bool split = vapour && (liquid || s.W > 1e-12);
    const struct {
        bool present;
        const std::vector<double> &phase, &other;
        bool other_present;
    } phases[] = {{liquid, s.x, s.y, vapour}, {vapour, s.y, s.x, liquid}};
    for (const auto &p : phases) {
        if (!p.present) continue;
        std::vector<double> trial;
        if (peng_robinson_lowest_tangent_plane_distance(m, T, P, p.phase, p.other_present ? &p.other : nullptr, water,
                                                        &trial) < -1e-5) {
            found.unstable_phase = p.phase;
            found.trial = trial;
            return found;
        }
    }
    // A vapour is one on the equation of state: not a phase whose liquid-like root is the more stable (beside a
    // liquid that is two liquids, not a vapour and a liquid), and where it is the only phase beside free water,
    // one that the equation of state identifies as a vapour (above the critical point the dry fluid can be
    // either).
    if (vapour) {
        thermo::PengRobinsonModelAtTP eos(m, T, P);
        if (eos.takes_liquid_state(s.y)) return found;
        if (!liquid && eos.single_phase_kind(s.y) != Phase::vapour) return found;
    }
    found.kind = split ? Kind::split : Kind::single;
    return found;
}

struct ScanPoint {
    double T = 0;
    Kind kind = Kind::unknown;
    double V = 0;
    std::vector<double> K;
};

// The flash at T and P from the K-values in K (Wilson's where empty) and what it found; where a phase is not
// stable, the flash again from the K-values between it and the trial phase that showed it, in either direction.
Found own_state(const thermo::Mixture &m, const std::vector<double> &z, int water, double T, double P,
                std::vector<double> &K, OwnFlash &f) {
    f = flash(m, z, water, T, P, K);
    Found found = kind_of(m, f, water, T, P);
    if (!found.trial.empty()) {
        const std::vector<double> phase = found.unstable_phase, trial = found.trial;
        for (const bool trial_is_vapour : {true, false}) {
            std::vector<double> again_K(z.size(), 1.0);
            for (std::size_t i = 0; i < z.size(); ++i)
                if (phase[i] > 0 && trial[i] > 0)
                    again_K[i] = trial_is_vapour ? trial[i] / phase[i] : phase[i] / trial[i];
            const OwnFlash again = flash_from(m, z, water, T, P, again_K);
            const Found found_again = kind_of(m, again, water, T, P);
            if (found_again.kind != Kind::unknown) {
                f = again, found = found_again, K = again_K;
                break;
            }
        }
    }
    return found;
}

}  // namespace

bool peng_robinson_own_flash(const thermo::Mixture &m, const std::vector<double> &z, int water, double T_K,
                             double P_Pa, Split &split) {
    std::vector<double> K;
    OwnFlash f;
    if (own_state(m, z, water, T_K, P_Pa, K, f).kind == Kind::unknown) return false;
    split = f.split;
    return true;
}

std::vector<FractionInterval> peng_robinson_vapour_fractions(const std::vector<const thermo::Component *> &cs,
                                                             const std::vector<double> &z, int water, double T_lo_K,
                                                             double T_hi_K, double P_Pa) {
    const thermo::Mixture m = mixture_of(cs);
    auto evaluate = [&](ScanPoint &p) {
        OwnFlash f;
        p.kind = own_state(m, z, water, p.T, P_Pa, p.K, f).kind;
        p.V = f.split.V;
    };
    auto between = [&](const ScanPoint &a, const ScanPoint &b) {
        ScanPoint mid;
        mid.T = 0.5 * (a.T + b.T);
        mid.K = a.kind != Kind::unknown ? a.K : b.K;
        evaluate(mid);
        return mid;
    };
    std::vector<FractionInterval> out;
    std::vector<ScanPoint> scan;
    std::vector<double> K;
    for (int k = 0; k < scan_points; ++k) {
        ScanPoint p;
        p.T = T_lo_K + (T_hi_K - T_lo_K) * k / (scan_points - 1);
        p.K = K;
        evaluate(p);
        K = p.kind == Kind::unknown ? std::vector<double>{} : p.K;  // after a failure the next starts afresh
        // Between neighbouring temperatures of different states that are no splits (a liquid and a vapour, or
        // a state the flash cannot tell beside one it can) a band of splits may lie narrower than the steps, or
        // a temperature where the whole feed boils at once (where every fraction between is reached): the
        // bisection looks for a split in between, or closes on that temperature.
        auto signature = [](const ScanPoint &q) { return 2 * static_cast<int>(q.kind) + (q.V > 0.5 ? 1 : 0); };
        if (!scan.empty() && scan.back().kind != Kind::split && p.kind != Kind::split &&
            signature(scan.back()) != signature(p)) {
            ScanPoint below = scan.back(), above = p;
            for (int r = 0; r < refinements; ++r) {
                const ScanPoint mid = between(below, above);
                if (mid.kind == Kind::split) {
                    scan.push_back(mid);
                    break;
                }
                (signature(mid) == signature(below) ? below : above) = mid;
                if (r == refinements - 1 && below.kind == Kind::single && above.kind == Kind::single)
                    out.push_back({std::min(below.V, above.V), std::max(below.V, above.V)});
            }
        }
        scan.push_back(p);
    }
    // Where a stretch of splits meets a single phase, the boundary by bisection of the temperature: the fractions
    // of the splits run on to the single phase's (0 with no vapour, 1 with vapour alone), continuously or, where
    // they jump at the boundary's temperature, at three phases there (one dry component beside free water, say).
    auto extend = [&](FractionInterval &range, ScanPoint inside, ScanPoint outside) {
        for (int r = 0; r < refinements; ++r) {
            const ScanPoint mid = between(inside, outside);
            (mid.kind == Kind::split ? inside : outside) = mid;
        }
        range.lo = std::min(range.lo, inside.V);
        range.hi = std::max(range.hi, inside.V);
        if (outside.kind != Kind::single) return;
        range.lo = std::min(range.lo, outside.V);
        range.hi = std::max(range.hi, outside.V);
    };
    for (std::size_t k = 0; k < scan.size();) {
        if (scan[k].kind != Kind::split) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end + 1 < scan.size() && scan[end + 1].kind == Kind::split) ++end;
        FractionInterval range{1.0, 0.0};
        for (std::size_t j = k; j <= end; ++j)
            range.lo = std::min(range.lo, scan[j].V), range.hi = std::max(range.hi, scan[j].V);
        if (k > 0) extend(range, scan[k], scan[k - 1]);
        if (end + 1 < scan.size()) extend(range, scan[end], scan[end + 1]);
        // A boundary closed on to a billionth of the temperature has the fraction of its end.
        if (range.lo < 1e-9) range.lo = 0;
        if (range.hi > 1 - 1e-9) range.hi = 1;
        out.push_back(range);
        k = end + 1;
    }
    return out;
}

}  // namespace kolven::campaign
