// What every model shares: the mixture helpers, Wilson's starting K-values, the K-values between two phases
// and the choice of models by descriptor.
#include "thermo/model.h"

#include <cmath>

#include "thermo/portable_math.h"

namespace kolven::thermo {

int Mixture::water_index() const {
    for (int i = 0; i < size; ++i)
        if (components[static_cast<size_t>(i)]->is_water) return i;
    return -1;
}

Mixture single_component(const Component &c) {
    Mixture m;
    m.size = 1;
    m.components[0] = &c;
    return m;
}

void PropertyModel::estimate_k_values(const Mixture &m, double T_K, double P_Pa, std::span<double> K) const {
    for (int i = 0; i < m.size; ++i) {
        const Component &c = m[i];
        K[static_cast<size_t>(i)] = c.pc_Pa / P_Pa * portable_math::exp(5.373 * (1 + c.omega) * (1 - c.tc_K / T_K));
    }
}

void PropertyModel::partial_molar_enthalpies(const Mixture &m, Phase phase, double T_K, double P_Pa,
                                             std::span<const double> x, std::span<double> h,
                                             std::span<double> dh_dT) const {
    double cp = 0;
    const double value = molar_enthalpy(m, phase, T_K, P_Pa, x, &cp);
    for (int i = 0; i < m.size; ++i) {
        h[static_cast<size_t>(i)] = value;
        if (!dh_dT.empty()) dh_dT[static_cast<size_t>(i)] = cp;
    }
}

void PropertyModel::component_properties(const Mixture &m, double T_K, double P_Pa, ComponentProperties &out) const {
    const auto n = static_cast<size_t>(m.size);
    // Any composition will do for a model that ignores it.
    std::array<double, max_components> uniform;
    for (size_t i = 0; i < n; ++i) uniform[i] = 1.0 / static_cast<double>(n);
    const std::span<const double> x(uniform.data(), n);
    ln_k_values(*this, m, T_K, P_Pa, x, x, {out.ln_k.data(), n}, {out.d_ln_k.data(), n});
    ln_fugacity_coefficients(m, Phase::vapour, T_K, P_Pa, x, {out.ln_phi_vapour.data(), n},
                             {out.d_ln_phi_vapour.data(), n});
    partial_molar_enthalpies(m, Phase::vapour, T_K, P_Pa, x, {out.h_vapour.data(), n}, {out.cp_vapour.data(), n});
    partial_molar_enthalpies(m, Phase::liquid, T_K, P_Pa, x, {out.h_liquid.data(), n}, {out.cp_liquid.data(), n});
}

void PropertyModel::ln_fugacity_composition_derivatives(const Mixture &m, Phase phase, double T_K, double P_Pa,
                                                        std::span<const double> x, std::span<double> ln_phi,
                                                        std::span<double> d_ln_phi_dn) const {
    const auto n = static_cast<size_t>(m.size);
    ln_fugacity_coefficients(m, phase, T_K, P_Pa, x, ln_phi, {});
    std::array<double, max_components> shifted{}, up{}, down{};
    const double h = 1e-6;
    for (size_t j = 0; j < n; ++j) {
        for (const double sign : {1.0, -1.0}) {
            // One mole of phase with n_j moved by +-h, renormalised.
            for (size_t i = 0; i < n; ++i) shifted[i] = (x[i] + (i == j ? sign * h : 0.0)) / (1.0 + sign * h);
            ln_fugacity_coefficients(m, phase, T_K, P_Pa, {shifted.data(), n}, {(sign > 0 ? up : down).data(), n}, {});
        }
        for (size_t i = 0; i < n; ++i) d_ln_phi_dn[i * n + j] = (up[i] - down[i]) / (2 * h);
    }
}

Phase PropertyModel::single_phase_kind(const Mixture &m, double T_K, double P_Pa, std::span<const double> x) const {
    const auto n = static_cast<size_t>(m.size);
    std::array<double, max_components> ln_phi_l{}, ln_phi_v{};
    ln_fugacity_coefficients(m, Phase::liquid, T_K, P_Pa, x, {ln_phi_l.data(), n}, {});
    ln_fugacity_coefficients(m, Phase::vapour, T_K, P_Pa, x, {ln_phi_v.data(), n}, {});
    double g_l = 0, g_v = 0;
    for (size_t i = 0; i < n; ++i) {
        g_l += x[i] * ln_phi_l[i];
        g_v += x[i] * ln_phi_v[i];
    }
    return g_l < g_v ? Phase::liquid : Phase::vapour;
}

void ln_k_values(const PropertyModel &model, const Mixture &m, double T_K, double P_Pa, std::span<const double> x,
                 std::span<const double> y, std::span<double> ln_k, std::span<double> d_ln_k_dT) {
    std::array<double, max_components> ln_phi_v{}, d_ln_phi_v{};
    const auto n = static_cast<size_t>(m.size);
    const bool derivatives = !d_ln_k_dT.empty();
    model.ln_fugacity_coefficients(m, Phase::liquid, T_K, P_Pa, x, ln_k, derivatives ? d_ln_k_dT : std::span<double>{});
    model.ln_fugacity_coefficients(m, Phase::vapour, T_K, P_Pa, y, std::span<double>(ln_phi_v.data(), n),
                                   derivatives ? std::span<double>(d_ln_phi_v.data(), n) : std::span<double>{});
    for (size_t i = 0; i < n; ++i) {
        ln_k[i] -= ln_phi_v[i];
        if (derivatives) d_ln_k_dT[i] -= d_ln_phi_v[i];
    }
}

PropertyMethod resolve_property_method(std::span<const int64_t, 6> pmeth, const Mixture &m) {
    const int64_t mixture_code = pmeth[0] == 0 ? static_cast<int64_t>(ModelCode::ideal) : pmeth[0];
    const int64_t water_code = pmeth[4] == 0 ? static_cast<int64_t>(ModelCode::steam_tables) : pmeth[4];
    PropertyMethod method;
    method.mixture = property_model(mixture_code);
    method.water = property_model(water_code);
    const PropertyModel *ideal = property_model(static_cast<int64_t>(ModelCode::ideal));
    if (!method.mixture || !method.water) method.valid = false;
    if (!method.mixture) method.mixture = ideal;
    if (!method.water) method.water = ideal;
    if (m.is_pure_water()) method.mixture = method.water;
    return method;
}

}  // namespace kolven::thermo
