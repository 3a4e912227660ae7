#include "thermo/rachford_rice.h"

#include <algorithm>
#include <cmath>

namespace kolven::thermo {

namespace {

struct ValueAndDerivative {
    double g = 0, dg = 0;
};

ValueAndDerivative evaluate(std::span<const double> z, std::span<const double> K, double z_inf, double beta) {
    ValueAndDerivative r;
    for (size_t i = 0; i < z.size(); ++i) {
        if (z[i] <= 0) continue;  // an absent component adds nothing, even at its pole
        const double k1 = K[i] - 1.0;
        const double t = k1 / (1.0 + beta * k1);
        r.g += z[i] * t;
        r.dg -= z[i] * t * t;
    }
    if (z_inf > 0) {
        r.g += z_inf / beta;
        r.dg -= z_inf / (beta * beta);
    }
    return r;
}

}  // namespace

double rachford_rice_function(std::span<const double> z, std::span<const double> K, double z_inf, double beta) {
    return evaluate(z, K, z_inf, beta).g;
}

RachfordRiceSolution solve_rachford_rice(std::span<const double> z, std::span<const double> K, double z_inf,
                                         double start, bool negative_flash) {
    // Window between the poles: beta > 1/(1 - Kmax) and beta < 1/(1 - Kmin); a component that stays in the
    // vapour puts a pole at 0.
    double k_max = 0, k_min = 1e300;
    for (size_t i = 0; i < z.size(); ++i) {
        if (z[i] <= 0) continue;
        k_max = std::max(k_max, K[i]);
        k_min = std::min(k_min, K[i]);
    }
    const bool has_low_pole = k_max > 1 || z_inf > 0, has_high_pole = k_min < 1;
    const double pole_low = z_inf > 0 ? 0.0 : (k_max > 1 ? 1.0 / (1.0 - k_max) : 0.0);
    const double pole_high = has_high_pole ? 1.0 / (1.0 - k_min) : 1.0;

    // Newton's method on F = (beta - pole_low)(pole_high - beta) g, which has the root of g without its poles
    // and is close to linear between them.
    auto F = [&](double beta) {
        const ValueAndDerivative v = evaluate(z, K, z_inf, beta);
        const double a = has_low_pole ? beta - pole_low : 1.0, da = has_low_pole ? 1.0 : 0.0;
        const double b = has_high_pole ? pole_high - beta : 1.0, db = has_high_pole ? -1.0 : 0.0;
        return ValueAndDerivative{a * b * v.g, (da * b + a * db) * v.g + a * b * v.dg};
    };
    double lo = std::max(0.0, pole_low), hi = std::min(1.0, pole_high);
    if (negative_flash && has_low_pole && has_high_pole) {
        lo = pole_low;
        hi = pole_high;
    }
    double beta = start > lo && start < hi ? start : 0.5 * (lo + hi);
    RachfordRiceSolution s;
    double previous_step = 0;  // the last Newton step, 0 after a bisection
    for (s.iterations = 1; s.iterations <= 100; ++s.iterations) {
        const ValueAndDerivative v = F(beta);
        if (v.g == 0) {
            s.converged = true;
            break;
        }
        if (v.g > 0)
            lo = beta;
        else
            hi = beta;
        double next = beta - v.g / v.dg;
        const double tolerance = 1e-15 * std::max(beta, 1e-300);
        const double step = std::abs(next - beta);
        if (step <= tolerance) {  // a Newton step at the level of rounding: done
            s.converged = true;
            break;
        }
        const bool newton = next > lo && next < hi;
        // Two Newton steps shrinking quadratically, with the step after this one (about step^3 / previous^2)
        // a tenth of the tolerance: the next point is the root that another evaluation would only confirm.
        if (newton && previous_step > 0 && step < 0.1 * previous_step &&
            step * step * step <= 0.1 * tolerance * previous_step * previous_step) {
            beta = next;
            s.converged = true;
            break;
        }
        previous_step = newton ? step : 0.0;
        if (!newton) next = 0.5 * (lo + hi);
        beta = next;
        if (hi - lo <= tolerance) {
            s.converged = true;
            break;
        }
    }
    s.beta = beta;
    return s;
}

RachfordRiceEnds rachford_rice_ends(std::span<const double> z, std::span<const double> K) {
    RachfordRiceEnds e;
    for (size_t i = 0; i < z.size(); ++i) {
        if (z[i] <= 0) continue;
        const double t = z[i] * (K[i] - 1.0);
        e.at_zero += t;
        e.at_one += t / K[i];
    }
    return e;
}

double rachford_rice(std::span<const double> z, std::span<const double> K) {
    const RachfordRiceEnds ends = rachford_rice_ends(z, K);
    if (ends.at_zero <= 0) return 0.0;
    if (ends.at_one >= 0) return 1.0;
    return solve_rachford_rice(z, K).beta;
}

}  // namespace kolven::thermo
