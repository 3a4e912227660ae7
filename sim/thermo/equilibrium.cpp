// The equilibrium of a feed at one temperature and pressure. For a model whose K-values depend on composition,
// the fugacity flash (fugacity_equilibrium.h); with free water, successive substitution started from the
// fugacity flash of the dry feed.
#include <cmath>

#include "thermo/flash_internal.h"
#include "thermo/fugacity_equilibrium.h"
#include "thermo/liquid_stability.h"
#include "thermo/portable_math.h"

namespace kolven::thermo::detail {

namespace {

// Successive substitution from the K-values in s, on the K-values alone; their temperature slopes are taken
// once, at the compositions of the last step. Returns true when it converged.
bool substitute(const Problem &p, double T_K, State &s) {
    const int n = p.n();
    const double tolerance = std::max(p.options.tolerance, 1e-12);
    const int limit = std::max(p.options.max_iterations, 50);
    bool converged = false;
    for (int it = 1; it <= limit; ++it) {
        ++s.iterations;
        split_at_k(p, s, false);
        Composition previous = s.ln_k;
        const double previous_kw = s.Kw;
        evaluate_k_values(p, T_K, s, false);
        double change = 0;
        for (int i = 0; i < n; ++i)
            if (p.z[i] > 0) change += (s.ln_k[i] - previous[i]) * (s.ln_k[i] - previous[i]);
        if (p.water() >= 0 && previous_kw > 0) {
            const double kw_change = portable_math::log(s.Kw / previous_kw);
            change += kw_change * kw_change;
        }
        if (!(change == change)) break;
        if (change <= tolerance * tolerance) {
            converged = true;
            break;
        }
    }
    evaluate_k_values(p, T_K, s);
    return converged;
}

bool water_alone(const Problem &p) {
    for (int i = 0; i < p.n(); ++i)
        if (i != p.water() && p.z[i] > 0) return false;
    return true;
}

}  // namespace

void equilibrium_at(const Problem &p, double T_K, State &s, bool sensitivities, bool enthalpy) {
    s.T_K = T_K;
    s.iterations = 0;
    if (p.method.mixture->composition_independent()) {
        evaluate_k_values(p, T_K, s);
        split_at_k(p, s, sensitivities);
        s.iterations = 1;
        s.converged = true;
    } else if (p.water() < 0 || p.z[p.water()] <= 0) {
        fugacity_equilibrium_at(p, T_K, s, sensitivities);
    } else if (water_alone(p)) {
        // A feed of water alone has no mixture phases: the water model decides it, as for a pure-water component
        // list (resolve_property_method), so an equation of state without a vapour root cannot name it vapour.
        PropertyMethod water_only = p.method;
        water_only.mixture = p.method.water;
        const Problem q{water_only, p.m, p.z, p.P_Pa, p.options};
        equilibrium_at(q, T_K, s, sensitivities, enthalpy);
        return;
    } else {
        // Free water: the phases of the dry feed's fugacity flash start the substitution; where it lets the
        // vapour and the first liquid fall together, the dry flash's K-values name the one hydrocarbon phase.
        const Composition dry_k = fugacity_dry_start(p, T_K, s);
        bool converged = substitute(p, T_K, s);
        // Near the dry feed's critical point the substitution converges slowly; it gets more room there.
        for (int pass = 0; pass < 6 && !converged && !dry_phases_fell_together(p, s); ++pass)
            converged = substitute(p, T_K, s);
        if (dry_phases_fell_together(p, s)) {
            for (int i = 0; i < p.n(); ++i) {
                if (i == p.water()) continue;
                s.K[i] = dry_k[i];
                s.ln_k[i] = portable_math::log(dry_k[i]);
            }
        }
        split_at_k(p, s, false);
        if (sensitivities) fugacity_split_sensitivities(p, T_K, s);
        prefer_lower_gibbs_without_vapour(p, T_K, s, sensitivities);
        // The first liquid (water left out) may still split in two. And the phases keep the kinds of the dry
        // feed's flash through the substitution: where water in the vapour puts a phase present on the other
        // kind's state (a vapour with water that the equation of state makes a liquid), the split found is not
        // the equilibrium of its phases as they are, and its enthalpy would be that of a root the phase is not on.
        const PropertyModel &model = *p.method.mixture;
        const bool kinds_hold =
            (!(s.V > 0) || model.present_phase_kind(p.m, Phase::vapour, T_K, p.P_Pa, view(s.y, p.n())) == s.y_kind) &&
            (!(s.L > 0) || model.present_phase_kind(p.m, Phase::liquid, T_K, p.P_Pa, view(s.x, p.n())) == s.x_kind);
        s.converged =
            converged && kinds_hold && !(s.L > 0 && second_liquid_forms(model, p.m, T_K, p.P_Pa, view(s.x, p.n())));
    }
    if (enthalpy) evaluate_enthalpy(p, s);
}

}  // namespace kolven::thermo::detail
