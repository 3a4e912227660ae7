// Temperature-pressure, enthalpy-pressure and vapour fraction-pressure flashes through the flash service
// PHEQ_XFLASH, as the library calls it, for 2, 4, 10 and 30 components (ideal model, two-phase states at
// 10 bar), and the temperature and enthalpy flashes on Peng–Robinson. The vapour-fraction flash starts 25 K
// below the answer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/host_services.h"
#include "services/service_flash.h"
#include "services/standin.h"

namespace {

using namespace kolven;

const std::vector<std::string> hydrocarbons = {
    "METHANE",  "ETHANE",   "PROPANE", "N-BUTANE", "ISOBUTANE", "N-PENTANE", "N-HEXANE", "N-HEPTANE",
    "N-OCTANE", "N-DECANE", "BENZENE", "TOLUENE",  "P-XYLENE",  "ACETONE",   "METHANOL", "ETHANOL"};

// A host with enough components: the built-in hydrocarbons, then copies of them with vapour pressures moved a
// little, as case-defined pseudo-components.
std::vector<int64_t> components(int64_t n) {
    standin::reset_host();
    std::vector<int64_t> idx;
    for (int64_t i = 0; i < n; ++i) {
        const std::string &name = hydrocarbons[static_cast<size_t>(i) % hydrocarbons.size()];
        thermo::Component c = *thermo::find_builtin_component(name);
        c.vapour_pressure.c1 += 0.05 * static_cast<double>(i / static_cast<int64_t>(hydrocarbons.size()));
        idx.push_back(standin::add_component("C" + std::to_string(i + 1), c));
    }
    return idx;
}

// An equimolar feed of n components at 10 bar.
struct Flash : standin::ServiceFlash {
    explicit Flash(int64_t n)
        : ServiceFlash(components(n), std::vector<double>(static_cast<size_t>(n), 1.0 / static_cast<double>(n)),
                       {1, 0, 0, 0, 3, 0}, 0) {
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

void temperature_flash(benchmark::State &state) {
    Flash f(state.range(0));
    const State s = two_phase_state(f);
    for (auto _ : state) {
        f.t = s.T;
        f.run(2);
        benchmark::DoNotOptimize(f.vf);
    }
    if (f.status != 0) state.SkipWithError("flash failed");
}

// The enthalpy flash from a starting temperature the second argument (K) below the answer: 1 K, as the residual
// routine's flash starts from the previous evaluation during a solve, and 25 K.
void enthalpy_flash(benchmark::State &state) {
    Flash f(state.range(0));
    const State s = two_phase_state(f);
    const double offset = static_cast<double>(state.range(1));
    for (auto _ : state) {
        f.t = s.T - offset;
        f.h = s.H;
        f.run(1);
        benchmark::DoNotOptimize(f.t);
    }
    if (f.status != 0) state.SkipWithError("flash failed");
}

void vapour_fraction_flash(benchmark::State &state) {
    Flash f(state.range(0));
    const State s = two_phase_state(f);
    for (auto _ : state) {
        f.t = s.T - 25;
        f.vf = 0.5;
        f.run(3);
        benchmark::DoNotOptimize(f.t);
    }
    if (f.status != 0) state.SkipWithError("flash failed");
}

// Peng–Robinson (PMETH(1) = 2) on the same two-phase states: methane, ethane, propane and n-butane for 4
// components. The second argument is FLOPT1: 1 a cold start (stability test from Wilson K-values, substitution
// with acceleration, Newton finish), 2 a warm start from the K-values the previous flash left.
void peng_robinson_temperature_flash(benchmark::State &state) {
    Flash f(state.range(0));
    f.pmeth[0] = 2;
    const State s = two_phase_state(f);
    const int64_t start = state.range(1);
    bool split = true;
    for (auto _ : state) {
        f.t = s.T;
        f.flopt1 = start;
        f.run(2);
        split = split && f.status == 0 && f.vf > 0 && f.vf < 1;
    }
    if (!split) state.SkipWithError("flash failed or single-phase");
}

void peng_robinson_enthalpy_flash(benchmark::State &state) {
    Flash f(state.range(0));
    f.pmeth[0] = 2;
    const State s = two_phase_state(f);
    for (auto _ : state) {
        f.t = s.T - 1;
        f.h = s.H;
        f.run(1);
        benchmark::DoNotOptimize(f.t);
    }
    if (f.status != 0) state.SkipWithError("flash failed");
}

BENCHMARK(temperature_flash)->Arg(2)->Arg(4)->Arg(10)->Arg(30);
BENCHMARK(peng_robinson_temperature_flash)->ArgsProduct({{4, 10}, {1, 2}});
BENCHMARK(peng_robinson_enthalpy_flash)->Arg(4);
BENCHMARK(enthalpy_flash)->ArgsProduct({{2, 4, 10, 30}, {1, 25}});
BENCHMARK(vapour_fraction_flash)->Arg(2)->Arg(4)->Arg(10)->Arg(30);

}  // namespace

BENCHMARK_MAIN();
