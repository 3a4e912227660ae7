// The vapour fractions a Peng-Robinson feed takes at one pressure over a window of temperatures, by the campaign's
// own flash (not the engine's): successive substitution on the K-values from Wilson's estimates, the split at each
// step by the campaign's own Rachford-Rice with free water (water's vapour fraction beside free water from its
// steam-table saturation pressure and its fugacity coefficient in the vapour), an absent phase carried as the
// incipient phase the K-values give. A split counts only where its phases pass the campaign's tangent-plane test.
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

constexpr int scan_points = 41;  // temperatures across the window
constexpr int refinements = 24;  // bisections of each boundary between a split and a single phase

struct OwnFlash {
    bool known = false;  // converged onto a state that is not the trivial one
    Split split;
};

std::vector<double> ln_phi_of(thermo::PengRobinsonModelAtTP &eos, const std::vector<double> &x) {
    std::vector<double> out(x.size());
    eos.ln_phi(thermo::Phase::liquid, x, out);  // on the root of lower Gibbs energy, whatever the phase
    return out;
}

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

// The flash at T and P from the K-values in K (Wilson's where empty), which it leaves at its answer's.
OwnFlash flash(const thermo::Mixture &m, const std::vector<double> &z, int water, double T, double P,
               std::vector<double> &K) {
    const std::size_t n = z.size();
    thermo::PengRobinsonModelAtTP eos(m, T, P);
    if (K.size() != n) {
        K.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            K[i] = thermo::wilson_k(m[static_cast<int>(i)].tc_K, m[static_cast<int>(i)].pc_Pa,
                                    m[static_cast<int>(i)].omega, T, P);
    }
    const double water_k_ideal = free_water_vapour_pressure_Pa(T) / P;
    double Kw = water_k_ideal;
    OwnFlash out;
    for (int iteration = 0; iteration < 3000; ++iteration) {
        out.split = split_at_k_values(z, K, Kw, water);
        const Split &s = out.split;
        // The phases at this step; an absent one is the incipient phase of the K-values.
        std::vector<double> x = s.x, y = s.y;
        if (!present(s.L, s.x)) {
            for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<int>(i) == water ? 0.0 : s.y[i] / K[i];
            x = normalised(x);
        }
        if (!present(s.V, s.y)) {
            for (std::size_t i = 0; i < n; ++i)
                y[i] = static_cast<int>(i) == water ? (s.W > 0 ? Kw : 0.0) : K[i] * s.x[i];
            y = normalised(y);
        }
        const std::vector<double> ln_l = ln_phi_of(eos, x), ln_v = ln_phi_of(eos, y);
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
        if (dry > 0 && ln_k_squares < 1e-8 * dry) return out;  // both phases fell together: nothing known
        if (change < 1e-22) {
            out.split = split_at_k_values(z, K, Kw, water);
            out.known = true;
            return out;
        }
    }
    return out;
}

enum class Kind { split, single, unknown };

// What the flash found: two phases (a vapour beside a liquid or beside free water), each stable; one phase beside
// free water or alone (no vapour, or vapour alone), stable; or neither for sure (no convergence, the trivial
// solution, a phase that is not stable).
Kind kind_of(const thermo::Mixture &m, const OwnFlash &f, int water, double T, double P) {
    const Split &s = f.split;
    if (!f.known) return Kind::unknown;
    const bool vapour = present(s.V, s.y), liquid = present(s.L, s.x);
    const bool split = vapour && (liquid || s.W > 1e-12);
    // A vapour is one on the equation of state: not a phase whose liquid-like root is the more stable (beside a
    // liquid that is two liquids, not a vapour and a liquid), and where it is the only phase beside free water,
    // one that the equation of state identifies as a vapour (above the critical point the dry fluid can be
    // either).
    if (vapour) {
        thermo::PengRobinsonModelAtTP eos(m, T, P);
        if (eos.takes_liquid_state(s.y)) return Kind::unknown;
        if (!liquid && eos.single_phase_kind(s.y) != thermo::Phase::vapour) return Kind::unknown;
    }
    if (liquid && peng_robinson_lowest_tangent_plane_distance(m, T, P, s.x, vapour ? &s.y : nullptr, water) < -1e-5)
        return Kind::unknown;
    if (vapour && peng_robinson_lowest_tangent_plane_distance(m, T, P, s.y, liquid ? &s.x : nullptr, water) < -1e-5)
        return Kind::unknown;
    return split ? Kind::split : Kind::single;
}

struct ScanPoint {
    double T = 0;
    Kind kind = Kind::unknown;
    double V = 0;
    std::vector<double> K;
};

}  // namespace

std::vector<FractionInterval> peng_robinson_vapour_fractions(const std::vector<const thermo::Component *> &cs,
                                                             const std::vector<double> &z, int water, double T_lo_K,
                                                             double T_hi_K, double P_Pa) {
    thermo::Mixture m;
    m.size = static_cast<int>(cs.size());
    for (std::size_t i = 0; i < cs.size(); ++i) m.components[i] = cs[i];
    std::vector<ScanPoint> scan(scan_points);
    std::vector<double> K;
    auto evaluate = [&](ScanPoint &p) {
        const OwnFlash f = flash(m, z, water, p.T, P_Pa, p.K);
        p.kind = kind_of(m, f, water, p.T, P_Pa);
        p.V = f.split.V;
    };
    for (int k = 0; k < scan_points; ++k) {
        ScanPoint &p = scan[static_cast<std::size_t>(k)];
        p.T = T_lo_K + (T_hi_K - T_lo_K) * k / (scan_points - 1);
        p.K = K;
        evaluate(p);
        K = p.kind == Kind::unknown ? std::vector<double>{} : p.K;  // after a failure the next starts afresh
    }
    // Where a stretch of splits meets a single phase, the boundary by bisection of the temperature: the fractions
    // of the splits run on to the single phase's (0 with no vapour, 1 with vapour alone), continuously or, where
    // they jump at the boundary's temperature, at three phases there (one dry component beside free water, say).
    auto extend = [&](FractionInterval &range, ScanPoint inside, ScanPoint outside) {
        for (int r = 0; r < refinements; ++r) {
            ScanPoint mid;
            mid.T = 0.5 * (inside.T + outside.T);
            mid.K = inside.K;
            evaluate(mid);
            (mid.kind == Kind::split ? inside : outside) = mid;
        }
        range.lo = std::min(range.lo, inside.V);
        range.hi = std::max(range.hi, inside.V);
        if (outside.kind != Kind::single) return;
        range.lo = std::min(range.lo, outside.V);
        range.hi = std::max(range.hi, outside.V);
    };
    std::vector<FractionInterval> out;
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
        out.push_back(range);
        k = end + 1;
    }
    return out;
}

}  // namespace kolven::campaign
