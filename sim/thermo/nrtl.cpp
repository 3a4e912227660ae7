#include "thermo/nrtl.h"

#include <array>
#include <cmath>
#include <type_traits>

#include "thermo/model.h"
#include "thermo/portable_math.h"

namespace kolven::thermo {

namespace {

// A value with its first and second derivatives in T: the temperature derivatives of ln gamma and of the excess
// Gibbs energy come out of the same expressions as the values, exactly.
struct Jet {
    double v = 0, d = 0, dd = 0;
};
Jet operator+(Jet a, Jet b) {
    return {a.v + b.v, a.d + b.d, a.dd + b.dd};
}
Jet operator-(Jet a, Jet b) {
    return {a.v - b.v, a.d - b.d, a.dd - b.dd};
}
Jet operator*(double s, Jet a) {
    return {s * a.v, s * a.d, s * a.dd};
}
Jet operator*(Jet a, Jet b) {
    return {a.v * b.v, a.d * b.v + a.v * b.d, a.dd * b.v + 2 * a.d * b.d + a.v * b.dd};
}
Jet operator/(Jet a, Jet b) {
    const double q = a.v / b.v;
    const double q1 = (a.d - q * b.d) / b.v;
    return {q, q1, (a.dd - 2 * q1 * b.d - q * b.dd) / b.v};
}
Jet &operator+=(Jet &a, Jet b) {
    return a = a + b;
}

template <typename S>
S entry(const std::vector<double> &v, const std::vector<double> &d, const std::vector<double> &dd, std::size_t k) {
    if constexpr (std::is_same_v<S, Jet>) {
        return Jet{v[k], d[k], dd[k]};
    } else {
        (void)d;
        (void)dd;
        return v[k];
    }
}

// D_j and e_j of every column j.
template <typename S>
void columns(const NrtlAtTemperature &t, std::span<const double> x, std::array<S, max_components> &D,
             std::array<S, max_components> &e) {
    const std::size_t n = t.n;
    for (std::size_t j = 0; j < n; ++j) {
        S d{}, s{};
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t kj = k * n + j;
            const S G = entry<S>(t.G, t.dG, t.d2G, kj);
            const S tau = entry<S>(t.tau, t.dtau, t.d2tau, kj);
            d += x[k] * G;
            s += x[k] * (tau * G);
        }
        D[j] = d;
        e[j] = s / d;
    }
}

// ln gamma_i from the columns' D_j and e_j.
template <typename S>
void ln_gamma_from_columns(const NrtlAtTemperature &t, std::span<const double> x,
                           const std::array<S, max_components> &D, const std::array<S, max_components> &e,
                           std::array<S, max_components> &out) {
    const std::size_t n = t.n;
    for (std::size_t i = 0; i < n; ++i) {
        S sum = e[i];
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t ij = i * n + j;
            const S G = entry<S>(t.G, t.dG, t.d2G, ij);
            const S tau = entry<S>(t.tau, t.dtau, t.d2tau, ij);
            sum += x[j] * (G * (tau - e[j]) / D[j]);
        }
        out[i] = sum;
    }
}

template <typename S>
void ln_gamma_of(const NrtlAtTemperature &t, std::span<const double> x, std::array<S, max_components> &out) {
    std::array<S, max_components> D, e;
    columns(t, x, D, e);
    ln_gamma_from_columns(t, x, D, e, out);
}

}  // namespace

void NrtlParameters::resize(std::size_t size) {
    n = size;
    a.assign(n * n, 0.0);
    b_K.assign(n * n, 0.0);
    alpha.assign(n * n, 0.0);
}

void NrtlAtTemperature::evaluate(const NrtlParameters &p, double temperature_K) {
    n = p.n;
    T_K = temperature_K;
    const std::size_t nn = n * n;
    tau.resize(nn);
    dtau.resize(nn);
    d2tau.resize(nn);
    G.resize(nn);
    dG.resize(nn);
    d2G.resize(nn);
    const double T = temperature_K;
    for (std::size_t k = 0; k < nn; ++k) {
        // tau = a + b/T; G = exp(-alpha tau), so G' = -alpha tau' G and G'' = (alpha^2 tau'^2 - alpha tau'') G.
        const double al = p.alpha[k];
        tau[k] = p.a[k] + p.b_K[k] / T;
        dtau[k] = -p.b_K[k] / (T * T);
        d2tau[k] = 2.0 * p.b_K[k] / (T * T * T);
        G[k] = portable_math::exp(-al * tau[k]);
        dG[k] = -al * dtau[k] * G[k];
        d2G[k] = (al * al * dtau[k] * dtau[k] - al * d2tau[k]) * G[k];
    }
}

void nrtl_ln_gamma(const NrtlAtTemperature &t, std::span<const double> x, std::span<double> ln_gamma,
                   std::span<double> d_ln_gamma_dT, std::span<double> d2_ln_gamma_dT2) {
    const std::size_t n = t.n;
    if (d_ln_gamma_dT.empty() && d2_ln_gamma_dT2.empty()) {
        std::array<double, max_components> v;
        ln_gamma_of(t, x, v);
        for (std::size_t i = 0; i < n; ++i) ln_gamma[i] = v[i];
        return;
    }
    std::array<Jet, max_components> v;
    ln_gamma_of(t, x, v);
    for (std::size_t i = 0; i < n; ++i) {
        ln_gamma[i] = v[i].v;
        if (!d_ln_gamma_dT.empty()) d_ln_gamma_dT[i] = v[i].d;
        if (!d2_ln_gamma_dT2.empty()) d2_ln_gamma_dT2[i] = v[i].dd;
    }
}

void nrtl_ln_gamma_composition_derivatives(const NrtlAtTemperature &t, std::span<const double> x,
                                           std::span<double> ln_gamma, std::span<double> d_ln_gamma_dn) {
    const std::size_t n = t.n;
    std::array<double, max_components> D, e, v;
    columns(t, x, D, e);
    ln_gamma_from_columns(t, x, D, e, v);
    for (std::size_t i = 0; i < n; ++i) ln_gamma[i] = v[i];
    // d ln gamma_i / d x_k = G_ki (tau_ki - e_i) / D_i + G_ik (tau_ik - e_k) / D_k
    //                        - sum_j x_j G_ij G_kj (tau_ij + tau_kj - 2 e_j) / D_j^2
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = i; k < n; ++k) {
            const std::size_t ik = i * n + k, ki = k * n + i;
            double v = t.G[ki] * (t.tau[ki] - e[i]) / D[i] + t.G[ik] * (t.tau[ik] - e[k]) / D[k];
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t ij = i * n + j, kj = k * n + j;
                v -= x[j] * t.G[ij] * t.G[kj] * (t.tau[ij] + t.tau[kj] - 2.0 * e[j]) / (D[j] * D[j]);
            }
            d_ln_gamma_dn[ik] = v;
            d_ln_gamma_dn[ki] = v;
        }
    }
}

ExcessGibbs nrtl_excess_gibbs(const NrtlAtTemperature &t, std::span<const double> x) {
    std::array<Jet, max_components> D, e;
    columns(t, x, D, e);
    Jet g{};
    for (std::size_t i = 0; i < t.n; ++i) g += x[i] * e[i];
    return {g.v, g.d, g.dd};
}

}  // namespace kolven::thermo
