// The phase split of a feed at given K-values, with and without free water, and its temperature sensitivities.
//
// Without free water it is the Rachford-Rice split. With free water (position w, free-water K-value Kw):
// - while free water exists, y_w = Kw, and the other components split between vapour and first liquid as a
//   "dry" feed z' = z/(1 - z_w) with K' = K/(1 - Kw); the dry vapour fraction b' gives V = b'(1 - z_w)/(1 - Kw)
//   and W = z_w - V Kw, which must not be negative;
// - otherwise all water is in the vapour (K_w = infinity in the Rachford-Rice equation) and W = 0.
#include <cmath>

#include "thermo/flash_internal.h"
#include "thermo/peng_robinson_model.h"
#include "thermo/portable_math.h"
#include "thermo/rachford_rice.h"

namespace kolven::thermo::detail {

namespace {

// c divided by its sum, taken beforehand, when the sum is positive.
void divide_by_sum(Composition &c, int n, double sum) {
    if (sum > 0)
        for (int i = 0; i < n; ++i) c[i] /= sum;
}

void normalise(Composition &c, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += c[i];
    divide_by_sum(c, n, sum);
}

void unit_vector(Composition &c, int n, int i) {
    for (int j = 0; j < n; ++j) c[j] = 0;
    c[i] = 1;
}

// d beta/dT and d(n^V_i)/dT of a Rachford-Rice split at its root beta in (0, 1). dnV holds each component's
// (1 + beta (K - 1))^2 between the two passes; the entries of absent components are left as they were.
double rachford_rice_sensitivity(int n, std::span<const double> z, const Composition &K, const Composition &d_ln_k,
                                 double z_inf, double beta, double scale, Composition &dnV) {
    double g_beta = 0, g_T = 0;
    for (int i = 0; i < n; ++i) {
        if (z[i] <= 0) continue;
        const double k1 = K[i] - 1;
        const double D = 1 + beta * k1;
        dnV[i] = D * D;
        g_beta -= z[i] * k1 * k1 / dnV[i];
        g_T += z[i] * K[i] * d_ln_k[i] / dnV[i];
    }
    if (z_inf > 0) g_beta -= z_inf / (beta * beta);
    const double d_beta = g_beta < 0 ? -g_T / g_beta : 0.0;
    for (int i = 0; i < n; ++i) {
        if (z[i] <= 0) continue;
        dnV[i] = scale * z[i] * K[i] / dnV[i] * (d_beta + beta * (1 - beta) * d_ln_k[i]);
    }
    return d_beta;
}

// The ordinary two-phase split (no free water, or a feed without water).
void split_two_phase(const Problem &p, State &s, bool sensitivities) {
    const int n = p.n();
    const std::span<const double> z = p.z.first(static_cast<size_t>(n)), ks = view(s.K, n);
    const RachfordRiceEnds ends = rachford_rice_ends(z, ks);
    if (ends.at_zero <= 0) {
        s.V = 0;
        for (int i = 0; i < n; ++i) {
            s.x[i] = z[i];
            s.y[i] = s.K[i] * z[i];
        }
    } else if (ends.at_one >= 0) {
        s.V = 1;
        for (int i = 0; i < n; ++i) {
            s.y[i] = z[i];
            s.x[i] = z[i] / s.K[i];
        }
    } else {
        const RachfordRiceSolution rr = solve_rachford_rice(z, ks, 0, s.V);  // from the last split of this state
        s.V = rr.beta;
        // The compositions and their sums in one pass (the flash's most frequent split), normalised as below.
        double sum_x = 0, sum_y = 0;
        for (int i = 0; i < n; ++i) {
            s.x[i] = z[i] / (1 + rr.beta * (s.K[i] - 1));
            s.y[i] = s.K[i] * s.x[i];
            sum_x += s.x[i];
            sum_y += s.y[i];
        }
        if (sensitivities) s.dV = rachford_rice_sensitivity(n, z, s.K, s.d_ln_k, 0, rr.beta, 1.0, s.dnV);
        divide_by_sum(s.x, n, sum_x);
        divide_by_sum(s.y, n, sum_y);
        s.L = 1 - s.V;
        s.W = 0;
        return;
    }
    normalise(s.x, n);
    normalise(s.y, n);
    s.L = 1 - s.V;
    s.W = 0;
}

// Free water present: the dry split. Returns false when it would need a negative amount of free water.
bool split_with_free_water(const Problem &p, State &s, int w, double dry, bool sensitivities) {
    const int n = p.n();
    const double Kw = s.Kw;
    if (!(Kw < 1)) return false;
    Composition zd, kd, dlnkd;
    for (int i = 0; i < n; ++i) {
        zd[i] = i == w ? 0.0 : p.z[i] / dry;
        kd[i] = i == w ? 1.0 : s.K[i] / (1 - Kw);
        dlnkd[i] = i == w ? 0.0 : s.d_ln_k[i] + Kw * s.d_ln_kw / (1 - Kw);
    }
    const std::span<const double> zs = view(zd, n), ks = view(kd, n);
    double b = 0;  // dry vapour fraction
    const RachfordRiceEnds ends = rachford_rice_ends(zs, ks);
    if (ends.at_zero <= 0)
        b = 0;
    else if (ends.at_one >= 0)
        b = 1;
    else
        b = solve_rachford_rice(zs, ks).beta;
    const double V = b * dry / (1 - Kw);
    const double W = p.z[w] - V * Kw;
    if (W < 0) return false;

    s.V = V;
    s.W = W;
    s.L = (1 - b) * dry;
    for (int i = 0; i < n; ++i) {
        if (i == w) continue;
        if (b >= 1) {
            s.y[i] = (1 - Kw) * zd[i];
            s.x[i] = zd[i] / kd[i];
        } else {
            s.x[i] = zd[i] / (1 + b * (kd[i] - 1));
            s.y[i] = s.K[i] * s.x[i];
        }
    }
    s.x[w] = 0;
    s.y[w] = Kw;
    normalise(s.x, n);
    normalise(s.y, n);
    if (sensitivities) {
        double db = 0;
        if (b > 0 && b < 1) db = rachford_rice_sensitivity(n, view(zd, n), kd, dlnkd, 0, b, dry, s.dnV);
        if (b > 0) {
            s.dnV[w] = dry * (db * Kw / (1 - Kw) + b * Kw * s.d_ln_kw / ((1 - Kw) * (1 - Kw)));
            s.dW = -s.dnV[w];
        }
        s.dV = 0;
        for (int i = 0; i < n; ++i) s.dV += s.dnV[i];
    }
    return true;
}

// No free water: all water in the vapour.
void split_water_in_vapour(const Problem &p, State &s, int w, bool sensitivities) {
    const int n = p.n();
    Composition zo;
    for (int i = 0; i < n; ++i) zo[i] = i == w ? 0.0 : p.z[i];
    const double zw = p.z[w];
    const std::span<const double> zs = view(zo, n), ks = view(s.K, n);
    s.W = 0;
    if (rachford_rice_function(zs, ks, zw, 1.0) >= 0) {
        s.V = 1;
        for (int i = 0; i < n; ++i) {
            s.y[i] = p.z[i];
            s.x[i] = i == w ? 0.0 : p.z[i] / s.K[i];
        }
    } else {
        const RachfordRiceSolution rr = solve_rachford_rice(zs, ks, zw);
        s.V = rr.beta;
        for (int i = 0; i < n; ++i) {
            if (i == w) continue;
            s.x[i] = zo[i] / (1 + rr.beta * (s.K[i] - 1));
            s.y[i] = s.K[i] * s.x[i];
        }
        s.x[w] = 0;
        s.y[w] = zw / rr.beta;
        if (sensitivities) s.dV = rachford_rice_sensitivity(n, view(zo, n), s.K, s.d_ln_k, zw, rr.beta, 1.0, s.dnV);
    }
    s.L = 1 - s.V;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += s.x[i];
    if (sum > 0)
        normalise(s.x, n);
    else
        unit_vector(s.x, n, w);
    normalise(s.y, n);
}

}  // namespace

void evaluate_k_values(const Problem &p, double T_K, State &s, bool slopes) {
    const int n = p.n();
    const PropertyModel &mixture = *p.method.mixture;
    Composition ln_phi_v, d_ln_phi_v;
    const std::span<double> d_ln_phi_x = slopes ? view(s.d_ln_k, n) : std::span<double>{};
    const std::span<double> d_ln_phi_y = slopes ? view(d_ln_phi_v, n) : std::span<double>{};
    if (s.x_incipient)
        mixture.incipient_ln_fugacity_coefficients(p.m, s.x_kind, T_K, p.P_Pa, view(s.x, n), view(s.ln_k, n),
                                                   d_ln_phi_x);
    else
        mixture.ln_fugacity_coefficients(p.m, s.x_kind, T_K, p.P_Pa, view(s.x, n), view(s.ln_k, n), d_ln_phi_x);
    if (s.y_incipient)
        mixture.incipient_ln_fugacity_coefficients(p.m, s.y_kind, T_K, p.P_Pa, view(s.y, n), view(ln_phi_v, n),
                                                   d_ln_phi_y);
    else
        mixture.ln_fugacity_coefficients(p.m, s.y_kind, T_K, p.P_Pa, view(s.y, n), view(ln_phi_v, n), d_ln_phi_y);
    for (int i = 0; i < n; ++i) {
        s.ln_k[i] -= ln_phi_v[i];
        if (slopes) s.d_ln_k[i] -= d_ln_phi_v[i];
        s.K[i] = portable_math::exp(s.ln_k[i]);
    }
    const int w = p.water();
    if (w >= 0) {
        const Mixture water = single_component(p.m[w]);
        const double one = 1.0;
        double ln_phi_w = 0, d_ln_phi_w = 0;
        p.method.water->ln_fugacity_coefficients(water, Phase::liquid, T_K, p.P_Pa, {&one, 1}, {&ln_phi_w, 1},
                                                 slopes ? std::span<double>(&d_ln_phi_w, 1) : std::span<double>{});
        if (slopes) s.d_ln_kw = d_ln_phi_w - d_ln_phi_v[w];
        s.Kw = portable_math::exp(ln_phi_w - ln_phi_v[w]);
    }
    s.has_k = true;
}

void split_at_k(const Problem &p, State &s, bool sensitivities) {
    const int n = p.n();
    for (int i = 0; i < n; ++i) s.dnV[i] = 0;
    s.dW = 0;
    s.dV = 0;
    const int w = p.water();
    if (w < 0 || p.z[w] <= 0) {
        split_two_phase(p, s, sensitivities);
        if (w >= 0) s.K[w] = s.Kw;
        return;
    }
    double dry = 0;
    for (int i = 0; i < n; ++i)
        if (i != w) dry += p.z[i];
    if (dry <= 0) {  // water alone: free water below its boiling point, vapour above
        s.L = 0;
        s.V = s.Kw < 1 ? 0.0 : 1.0;
        s.W = 1 - s.V;
        unit_vector(s.x, n, w);
        unit_vector(s.y, n, w);
    } else if (!split_with_free_water(p, s, w, dry, sensitivities)) {
        split_water_in_vapour(p, s, w, sensitivities);
    }
    s.K[w] = s.Kw;
}

void boundary_state(const Problem &p, double T_K, bool vapour_side, State &s, bool enthalpy) {
    const int n = p.n();
    const int w = p.water();
    for (int i = 0; i < n; ++i) s.dnV[i] = 0;
    s.dW = s.dV = 0;
    s.T_K = T_K;
    const bool free_water = w >= 0 && p.z[w] > 0;
    double dry = 0;
    for (int i = 0; i < n; ++i)
        if (!free_water || i != w) dry += p.z[i];
    if (vapour_side) {
        s.V = 1;
        s.L = s.W = 0;
        s.x_kind = Phase::liquid;  // incipient
        for (int i = 0; i < n; ++i) {
            s.y[i] = p.z[i];
            s.x[i] = free_water && i == w ? 0.0 : p.z[i] / s.K[i];
        }
        if (free_water && dry <= 0) unit_vector(s.x, n, w);
    } else {
        s.V = 0;
        s.y_kind = Phase::vapour;  // incipient
        s.W = free_water ? p.z[w] : 0.0;
        s.L = 1 - s.W;
        // The incipient vapour takes the first liquid's mole fractions, the dry feed's: with free water beside it,
        // z over the dry part (z alone had put water in the vapour as if the first liquid were that much smaller).
        const double first_liquid = free_water && dry > 0 ? dry : 1.0;
        for (int i = 0; i < n; ++i) {
            s.x[i] = free_water && i == w ? 0.0 : p.z[i];
            s.y[i] = s.K[i] * s.x[i] / first_liquid;
        }
        if (free_water) {
            s.y[w] = s.Kw;
            if (dry <= 0) unit_vector(s.x, n, w);
        }
    }
    normalise(s.x, n);
    normalise(s.y, n);
    if (w >= 0) s.K[w] = s.Kw;
    if (enthalpy) evaluate_enthalpy(p, s);
}

namespace {

// The part of dH/dT that the phase amounts moving with T bring: sum dnV_i (h_i of the vapour - h_i of the phase
// it leaves), from the phases' partial molar enthalpies and that of free water.
double latent_slope(const Problem &p, const State &s, const Composition &hv, const Composition &hl, double hw) {
    const int w = p.water();
    double dH = 0;
    for (int i = 0; i < p.n(); ++i) dH += s.dnV[i] * (hv[i] - (i == w ? hw : hl[i]));
    return dH;
}

}  // namespace

void evaluate_enthalpy(const Problem &p, State &s, bool latent) {
    const int n = p.n();
    const int w = p.water();
    const PropertyModel &mixture = *p.method.mixture;
    Composition hv, hl, cpv, cpl;
    // Only a composition-independent model's sum takes the partial heat capacities; the others give theirs whole.
    const bool fixed_k = mixture.composition_independent();
    const std::span<double> cpv_view = fixed_k ? view(cpv, n) : std::span<double>{};
    const std::span<double> cpl_view = fixed_k ? view(cpl, n) : std::span<double>{};
    latent = latent || fixed_k;
    if (latent) {
        mixture.partial_molar_enthalpies(p.m, s.y_kind, s.T_K, p.P_Pa, view(s.y, n), view(hv, n), cpv_view);
        mixture.partial_molar_enthalpies(p.m, s.x_kind, s.T_K, p.P_Pa, view(s.x, n), view(hl, n), cpl_view);
    }
    double hw = 0, cpw = 0;
    if (w >= 0) {
        const Mixture water = single_component(p.m[w]);
        const double one = 1.0;
        hw = p.method.water->molar_enthalpy(water, Phase::liquid, s.T_K, p.P_Pa, {&one, 1}, &cpw);
    }
    double H = 0, dH = 0;
    if (fixed_k) {
        for (int i = 0; i < n; ++i) {
            H += s.V * s.y[i] * hv[i] + s.L * s.x[i] * hl[i];
            dH += s.V * s.y[i] * cpv[i] + s.L * s.x[i] * cpl[i];
        }
    } else {
        double cp_v = 0, cp_l = 0;
        H = s.V * mixture.molar_enthalpy(p.m, s.y_kind, s.T_K, p.P_Pa, view(s.y, n), &cp_v) +
            s.L * mixture.molar_enthalpy(p.m, s.x_kind, s.T_K, p.P_Pa, view(s.x, n), &cp_l);
        dH = s.V * cp_v + s.L * cp_l;
    }
    H += s.W * hw;
    dH += s.W * cpw;
    if (latent) dH += latent_slope(p, s, hv, hl, hw);
    s.H = H;
    s.dH = dH;
}

void add_latent_enthalpy_slope(const Problem &p, State &s) {
    const int n = p.n();
    const int w = p.water();
    const PropertyModel &mixture = *p.method.mixture;
    if (w < 0 && &mixture == &peng_robinson_model() && !s.x_incipient && !s.y_incipient) {
        // The equation of state's partial molar enthalpies are the ideal gas's less R T^2 d ln phi_i / dT, so that
        // h_i(V) - h_i(L) = R T^2 d ln K_i / dT, whose slopes the K-values of the state carry already.
        constexpr double R = kGasConstant_J_per_kmol_K;
        double dH = 0;
        for (int i = 0; i < n; ++i) dH += s.dnV[i] * s.d_ln_k[i];
        s.dH += R * s.T_K * s.T_K * dH;
        return;
    }
    Composition hv, hl;
    mixture.partial_molar_enthalpies(p.m, s.y_kind, s.T_K, p.P_Pa, view(s.y, n), view(hv, n), {});
    mixture.partial_molar_enthalpies(p.m, s.x_kind, s.T_K, p.P_Pa, view(s.x, n), view(hl, n), {});
    double hw = 0, cpw = 0;
    if (w >= 0) {
        const Mixture water = single_component(p.m[w]);
        const double one = 1.0;
        hw = p.method.water->molar_enthalpy(water, Phase::liquid, s.T_K, p.P_Pa, {&one, 1}, &cpw);
    }
    s.dH += latent_slope(p, s, hv, hl, hw);
}

State lever_rule(const Problem &p, const State &a, const State &b, double share) {
    const int n = p.n();
    State s = b;
    const double t = std::clamp(share, 0.0, 1.0);
    s.V = (1 - t) * a.V + t * b.V;
    s.L = (1 - t) * a.L + t * b.L;
    s.W = (1 - t) * a.W + t * b.W;
    for (int i = 0; i < n; ++i) {
        const double nv = (1 - t) * a.V * a.y[i] + t * b.V * b.y[i];
        const double nl = (1 - t) * a.L * a.x[i] + t * b.L * b.x[i];
        s.y[i] = s.V > 0 ? nv / s.V : (1 - t) * a.y[i] + t * b.y[i];
        s.x[i] = s.L > 0 ? nl / s.L : (1 - t) * a.x[i] + t * b.x[i];
        s.dnV[i] = 0;
    }
    s.H = (1 - t) * a.H + t * b.H;
    s.dH = s.dV = s.dW = 0;
    return s;
}

FlashResult to_result(const Problem &p, const State &s, bool converged) {
    const int n = p.n();
    FlashResult r;
    r.T_K = s.T_K;
    r.P_Pa = p.P_Pa;
    r.vapour_fraction = std::clamp(s.V, 0.0, 1.0);
    r.free_water_fraction = std::max(s.W, 0.0);
    const double liquid = s.L + s.W;
    r.first_liquid_share = s.W > 0 && liquid > 0 ? std::clamp(s.L / liquid, 0.0, 1.0) : 1.0;
    r.free_water_k = s.W > 0 ? s.Kw : 0.0;
    r.enthalpy_J_per_kmol = s.H;
    // Slope of ln K in 1/T, weighted as the Rachford-Rice function responds to each K; a component whose weight
    // or slope is not a number is left out (sums that are finite have no such term: they are summed once first).
    double weight = 0, weighted = 0;
    auto term = [&](int i, double &wi, double &slope) {
        const double D = 1 + r.vapour_fraction * (s.K[i] - 1);
        wi = p.z[i] * s.K[i] / (D * D);
        slope = -s.T_K * s.T_K * (i == p.water() ? s.d_ln_kw : s.d_ln_k[i]);
    };
    for (int i = 0; i < n; ++i) {
        r.x[i] = s.x[i];
        r.y[i] = s.y[i];
        r.k[i] = s.K[i];
        double wi, slope;
        term(i, wi, slope);
        weight += wi;
        weighted += wi * slope;
    }
    if (!std::isfinite(weight) || !std::isfinite(weighted)) {
        weight = weighted = 0;
        for (int i = 0; i < n; ++i) {
            double wi, slope;
            term(i, wi, slope);
            if (std::isfinite(wi) && std::isfinite(slope)) {
                weight += wi;
                weighted += wi * slope;
            }
        }
    }
    if (weight > 0) r.ln_k_slope_K = std::clamp(weighted / weight, -1.0e5, -1.0e3);
    r.iterations = s.iterations;
    r.liquid_kind = s.x_kind;
    r.vapour_kind = s.y_kind;
    r.status = converged && s.converged ? 0 : 1;
    return r;
}

}  // namespace kolven::thermo::detail
