// Property services: K-values, phase enthalpies and ideal-gas enthalpies on the engine's models. Inputs are
// brought into the engine's working range (host_state.h); the property status is 1 when a component number, the
// descriptor or an input was unusable, and the results are then the engine's best estimate, never NaN.
#include <algorithm>
#include <cmath>
#include <span>

#include "host/host_services.h"
#include "services/host_state.h"
#include "thermo/model.h"
#include "thermo/portable_math.h"

namespace {

using kolven::standin::detail::build_mixture;
using kolven::standin::detail::normalised_composition;
using kolven::standin::detail::working_pressure;
using kolven::standin::detail::working_temperature;
namespace thermo = kolven::thermo;

void phase_enthalpy(thermo::Phase phase, const kvn_real *T, const kvn_real *P, const kvn_real *COMP, const kvn_int *NC,
                    const kvn_int *IDX, const kvn_int *PMETH, kvn_real *H, kvn_int *PSTAT) {
    thermo::Mixture m;
    if (!build_mixture(IDX, *NC, m)) {
        *H = 0;
        *PSTAT = 1;
        return;
    }
    double t = 0, p = 0;
    const bool t_given = working_temperature(*T, t);
    bool usable = working_pressure(*P, p) && t_given;
    const thermo::PropertyMethod method = thermo::resolve_property_method(std::span<const int64_t, 6>(PMETH, 6), m);
    const thermo::Composition x = normalised_composition(COMP, *NC);
    const double h = method.mixture->molar_enthalpy(m, phase, t, p, {x.data(), static_cast<size_t>(m.size)}, nullptr);
    usable = usable && method.valid && std::isfinite(h);
    *H = std::isfinite(h) ? h : 0.0;
    *PSTAT = usable ? 0 : 1;
}

}  // namespace

extern "C" {

KVN_HOST_FUNC void THERMO_KVL(const kvn_real *T, const kvn_real *P, const kvn_real *X, const kvn_real *Y,
                              const kvn_int *NC, const kvn_int *IDX, const kvn_int *PMETH, const kvn_int *,
                              const kvn_int *, kvn_real *K, kvn_real *, kvn_int *PSTAT) {
    thermo::Mixture m;
    if (!build_mixture(IDX, *NC, m)) {
        for (int64_t i = 0; i < *NC; ++i) K[i] = 1.0;
        *PSTAT = 1;
        return;
    }
    double t = 0, p = 0;
    const bool t_given = working_temperature(*T, t);
    bool usable = working_pressure(*P, p) && t_given;
    const thermo::PropertyMethod method = thermo::resolve_property_method(std::span<const int64_t, 6>(PMETH, 6), m);
    const auto n = static_cast<size_t>(m.size);
    const thermo::Composition x = normalised_composition(X, *NC), y = normalised_composition(Y, *NC);
    thermo::Composition ln_k{};
    thermo::ln_k_values(*method.mixture, m, t, p, {x.data(), n}, {y.data(), n}, {ln_k.data(), n}, {});
    for (size_t i = 0; i < n; ++i) {
        K[i] = kolven::portable_math::exp(std::clamp(ln_k[i], -700.0, 700.0));
        usable = usable && std::isfinite(ln_k[i]);
    }
    *PSTAT = usable && method.valid ? 0 : 1;
}

KVN_HOST_FUNC void THERMO_ENTHL(const kvn_real *T, const kvn_real *P, const kvn_real *COMP, const kvn_int *NC,
                                const kvn_int *IDX, const kvn_int *PMETH, const kvn_int *, const kvn_int *,
                                const kvn_int *, kvn_real *H, kvn_real *, kvn_int *PSTAT) {
    phase_enthalpy(thermo::Phase::liquid, T, P, COMP, NC, IDX, PMETH, H, PSTAT);
}

KVN_HOST_FUNC void THERMO_ENTHV(const kvn_real *T, const kvn_real *P, const kvn_real *COMP, const kvn_int *NC,
                                const kvn_int *IDX, const kvn_int *PMETH, const kvn_int *, const kvn_int *,
                                const kvn_int *, kvn_real *H, kvn_real *, kvn_int *PSTAT) {
    phase_enthalpy(thermo::Phase::vapour, T, P, COMP, NC, IDX, PMETH, H, PSTAT);
}

KVN_HOST_FUNC void GASREF_IDLGAS(const kvn_real *T, const kvn_real *, const kvn_int *NC, const kvn_int *IDX,
                                 const kvn_int *, const kvn_int *, const kvn_int *, const kvn_int *, const kvn_int *,
                                 const kvn_int *, const kvn_int *, const kvn_int *, kvn_real *HIG, kvn_real *,
                                 kvn_real *, kvn_real *, kvn_real *, kvn_real *, kvn_real *, kvn_real *, kvn_real *,
                                 kvn_real *, kvn_real *, kvn_real *, kvn_int *PSTAT) {
    thermo::Mixture m;
    if (!build_mixture(IDX, *NC, m)) {
        for (int64_t i = 0; i < *NC; ++i) HIG[i] = 0.0;
        *PSTAT = 1;
        return;
    }
    double t = 0;
    const bool usable = working_temperature(*T, t);
    for (int i = 0; i < m.size; ++i) HIG[i] = thermo::ideal_gas_enthalpy(m[i], t).value;
    *PSTAT = usable ? 0 : 1;
}

}  // extern "C"
