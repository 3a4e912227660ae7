// Temperature-pressure, enthalpy-pressure and vapour fraction-pressure flashes through the flash service
// PHEQ_XFLASH, as the library calls it, for 2, 4, 10 and 30 components (ideal model, two-phase states at
// 10 bar), and on Peng–Robinson the temperature flash (cold, warm, and as the Jacobian's perturbed flashes ask
// for it) and the enthalpy flash. The vapour-fraction flash starts 25 K below the answer. The floor of the ideal
// temperature flash is what any such flash must compute: NC vapour pressures (one logarithm of T for all), their
// K-values and one Rachford-Rice solve.
//
//   taskset -c 5 build/bench/flash_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   bench/instructions.sh build/bench/flash_benchmark
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host_services.h"
#include "measured.h"
#include "services/service_flash.h"
#include "services/standin.h"
#include "thermo/components.h"
#include "thermo/peng_robinson.h"
#include "thermo/peng_robinson_model.h"
#include "thermo/rachford_rice.h"

namespace {

using namespace kolven;

const std::vector<std::string> hydrocarbons = {
    "METHANE",  "ETHANE",   "PROPANE", "N-BUTANE", "ISOBUTANE", "N-PENTANE", "N-HEXANE", "N-HEPTANE",
    "N-OCTANE", "N-DECANE", "BENZENE", "TOLUENE",  "P-XYLENE",  "ACETONE",   "METHANOL", "ETHANOL"};

// A host with enough components: the built-in hydrocarbons, then copies of them with vapour pressures moved a
// little, as case-defined pseudo-components (for Peng–Robinson, model 2, their critical temperatures too, so
// that no two components are the same to the equation of state).
std::vector<int64_t> components(int64_t n, int64_t model) {
    standin::reset_host();
    std::vector<int64_t> idx;
    for (int64_t i = 0; i < n; ++i) {
        const std::string &name = hydrocarbons[static_cast<size_t>(i) % hydrocarbons.size()];
        thermo::Component c = *thermo::find_builtin_component(name);
        const auto copy = static_cast<double>(i / static_cast<int64_t>(hydrocarbons.size()));
        c.vapour_pressure.c1 += 0.05 * copy;
        if (model == 2) c.tc_K *= 1.0 + 0.02 * copy;
        idx.push_back(standin::add_component("C" + std::to_string(i + 1), c));
    }
    return idx;
}

// An equimolar feed of n components at 10 bar.
struct Flash : standin::ServiceFlash {
    explicit Flash(int64_t n, int64_t model = 1)
        : ServiceFlash(components(n, model), std::vector<double>(static_cast<size_t>(n), 1.0 / static_cast<double>(n)),
                       {model, 0, 0, 0, 3, 0}, 0) {
        p = 10e5;
    }
};

// The two-phase state of the benchmark: the temperature at vapour fraction 0.5 and its enthalpy.
struct State {
    double T = 0, H = 0;
};

State two_phase_state(Flash &f) {
    f.vf = 0.5;
    f.t = 300;
    f.run(3);
    State s{f.t, 0};
    const int64_t one = 1, four = 4;
    double hl = 0, hv = 0, sink = 0;
    int64_t ps = 0;
    THERMO_ENTHL(&f.t, &f.p, f.x.data(), &f.nc, f.idx.data(), f.pmeth.data(), &four, PRPCTL_KBASE, &one, &hl, &sink,
                 &ps);
    THERMO_ENTHV(&f.t, &f.p, f.y.data(), &f.nc, f.idx.data(), f.pmeth.data(), &four, PRPCTL_KBASE, &one, &hv, &sink,
                 &ps);
    s.H = 0.5 * (hl + hv);
    return s;
}

using Call = std::function<void()>;

// Each measured call owns its flash (shared, so that the call can be copied into the benchmark's loop).
Call temperature_flash(int64_t n) {
    auto f = std::make_shared<Flash>(n);
    const State s = two_phase_state(*f);
    return [f, s] {
        f->t = s.T;
        f->run(2);
        benchmark::DoNotOptimize(f->vf);
    };
}

// The enthalpy flash from a starting temperature `offset` (K) below the answer: 1 K, as the residual routine's
// flash starts from the previous evaluation during a solve, and 25 K.
Call enthalpy_flash(int64_t n, double offset, int64_t model = 1) {
    auto f = std::make_shared<Flash>(n, model);
    const State s = two_phase_state(*f);
    return [f, s, offset] {
        f->t = s.T - offset;
        f->h = s.H;
        f->run(1);
        benchmark::DoNotOptimize(f->t);
    };
}

Call vapour_fraction_flash(int64_t n) {
    auto f = std::make_shared<Flash>(n);
    const State s = two_phase_state(*f);
    return [f, s] {
        f->t = s.T - 25;
        f->vf = 0.5;
        f->run(3);
        benchmark::DoNotOptimize(f->t);
    };
}

// Peng–Robinson (PMETH(1) = 2) on the same two-phase states: methane, ethane, propane and n-butane for 4
// components. FLOPT1 1 a cold start (stability test from Wilson K-values, substitution with acceleration, Newton
// finish), 2 a warm start from the K-values the previous flash left.
Call peng_robinson_temperature_flash(int64_t n, int64_t start) {
    auto f = std::make_shared<Flash>(n, 2);
    const State s = two_phase_state(*f);
    return [f, s, start] {
        f->t = s.T;
        f->flopt1 = start;
        f->run(2);
        benchmark::DoNotOptimize(f->vf);
    };
}

// What the library's Jacobian asks of the flash for one of its columns: the temperature flash at the two-phase
// state with one input moved by its relative step of 1e-6 (the flow of the lightest component, the temperature
// or the pressure), warm from the K-values of the unperturbed flash, as each perturbed flash starts from those
// the one before it left.
enum class Perturbed { flow, temperature, pressure };

Call peng_robinson_perturbed_flash(int64_t n, Perturbed moved) {
    auto f = std::make_shared<Flash>(n, 2);
    const State s = two_phase_state(*f);
    f->t = s.T;
    f->flopt1 = 1;
    f->run(2);
    constexpr double step = 1e-6;
    const std::vector<double> base_k = f->k, base_z = f->z;
    std::vector<double> z = base_z;
    if (moved == Perturbed::flow) {
        z[0] += step * z[0];
        for (double &v : z) v /= 1.0 + step * base_z[0];
    }
    const double T = moved == Perturbed::temperature ? s.T * (1.0 + step) : s.T;
    const double P = moved == Perturbed::pressure ? f->p * (1.0 + step) : f->p;
    return [f, base_k, z, T, P] {
        f->k = base_k;
        f->z = z;
        f->t = T;
        f->p = P;
        f->flopt1 = 2;
        f->run(2);
        benchmark::DoNotOptimize(f->vf);
    };
}

// The floor of the ideal temperature flash at the benchmark's state: ln T once, NC vapour pressures and
// K-values, one Rachford-Rice solve.
Call ideal_floor(int64_t n) {
    auto f = std::make_shared<Flash>(n);
    const State s = two_phase_state(*f);
    std::vector<const thermo::Component *> components;
    for (int64_t m : f->idx) components.push_back(&standin::host_component(m));
    auto k = std::make_shared<std::vector<double>>(static_cast<size_t>(n));
    return [f, s, components, k] {
        const double ln_t = std::log(s.T), ln_p = std::log(f->p);
        for (size_t i = 0; i < components.size(); ++i)
            (*k)[i] = std::exp(thermo::ln_vapour_pressure(*components[i], s.T, ln_t).value - ln_p);
        benchmark::DoNotOptimize(thermo::rachford_rice(f->z, *k));
    };
}

// One fugacity evaluation of both phases of the Peng–Robinson two-phase state, the unit of the flashes' cost:
// a(T) and its pairs, and for the liquid and the vapour the mixing rule, the cubic and NC ln phi.
Call peng_robinson_fugacity_evaluation(int64_t n) {
    auto f = std::make_shared<Flash>(n, 2);
    const State s = two_phase_state(*f);
    std::vector<thermo::PengRobinsonComponent> constants;
    for (int64_t m : f->idx) constants.push_back(thermo::peng_robinson_constants(standin::host_component(m)));
    auto eos = std::make_shared<thermo::PengRobinson>(constants);
    auto t = std::make_shared<thermo::PengRobinsonTemperature>();
    auto ln_phi = std::make_shared<std::vector<double>>(2 * static_cast<size_t>(n));
    return [f, s, eos, t, ln_phi] {
        const auto count = static_cast<size_t>(f->nc);
        eos->at_temperature(s.T, *t);
        eos->ln_fugacity_coefficients(*t, f->p, f->x, thermo::CubicRoot::liquid, {ln_phi->data(), count});
        eos->ln_fugacity_coefficients(*t, f->p, f->y, thermo::CubicRoot::vapour, {ln_phi->data() + count, count});
        benchmark::DoNotOptimize(ln_phi->data());
    };
}

const bool registered = [] {
    using kolven::bench::add_measured;
    using kolven::bench::least_of_repetitions;
    for (int64_t n : {2, 4, 10, 30}) {
        const std::string nc = std::to_string(n);
        least_of_repetitions(add_measured("ideal_floor/" + nc, [n] { return ideal_floor(n); }));
        least_of_repetitions(add_measured("temperature_flash/" + nc, [n] { return temperature_flash(n); }));
        for (int offset : {1, 25})
            least_of_repetitions(add_measured("enthalpy_flash/" + nc + "/" + std::to_string(offset),
                                              [n, offset] { return enthalpy_flash(n, offset); }));
        least_of_repetitions(add_measured("vapour_fraction_flash/" + nc, [n] { return vapour_fraction_flash(n); }));
    }
    for (int64_t n : {4, 10, 30})
        least_of_repetitions(add_measured("peng_robinson_fugacity_evaluation/" + std::to_string(n),
                                          [n] { return peng_robinson_fugacity_evaluation(n); }));
    for (int64_t n : {4, 10, 30})
        for (int64_t start : {1, 2})
            least_of_repetitions(
                add_measured("peng_robinson_temperature_flash/" + std::to_string(n) + (start == 1 ? "/cold" : "/warm"),
                             [n, start] { return peng_robinson_temperature_flash(n, start); }));
    const std::pair<Perturbed, const char *> perturbations[] = {
        {Perturbed::flow, "flow"}, {Perturbed::temperature, "temperature"}, {Perturbed::pressure, "pressure"}};
    for (int64_t n : {4, 10, 30})
        for (const auto &[moved, name] : perturbations)
            least_of_repetitions(add_measured("peng_robinson_perturbed_flash/" + std::to_string(n) + "/" + name,
                                              [n, moved = moved] { return peng_robinson_perturbed_flash(n, moved); }));
    least_of_repetitions(add_measured("peng_robinson_enthalpy_flash/4/1", [] { return enthalpy_flash(4, 1, 2); }));
    return true;
}();

}  // namespace

int main(int argc, char **argv) {
    return kolven::bench::run_measured(argc, argv);
}
