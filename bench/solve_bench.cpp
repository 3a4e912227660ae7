// One whole solve of each example, of the ten-component cases in bench/cases and of that temperature case on
// Peng–Robinson at 10 and 30 components, from the case in memory: the block's set-up through the entry points
// with its starting values, then Newton to the tolerance. The counters are the least times over the iterations of
// each part (µs) and the Newton iterations; the counted calls are the set-up alone and the whole solve (Newton's
// share is their difference).
//
//   taskset -c 5 build/bench/solve_bench
//   bench/instructions.sh build/bench/solve_bench
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "measured.h"
#include "solver/case_reader.h"
#include "solver/component_table.h"
#include "solver/flash_block.h"
#include "solver/solve.h"
#include "thermo/components.h"

namespace {

using namespace kolven::solver;
using clock_type = std::chrono::steady_clock;

double microseconds(clock_type::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

Case case_file(const std::string &path) {
    return read_case(std::string(KOLVEN_SOURCE_DIR) + "/" + path, builtin_component_lookup());
}

// The ten-component temperature case on Peng–Robinson, and for more components the case's own
// pseudo-components after the ten: copies of them in turn with the critical temperature raised 2 % a round, the
// feed in equal parts of the same total flow. The cost's growth from 10 to 30 components is read against NC^2.
Case peng_robinson_hydrocarbons(std::size_t n) {
    Case c = case_file("bench/cases/ten-hydrocarbons-temperature.toml");
    c.model = PropertyModel::peng_robinson;
    const std::size_t ten = c.components.size();
    for (std::size_t k = ten; k < n; ++k) {
        kolven::thermo::Component pseudo = *kolven::thermo::find_builtin_component(c.components[k % ten]);
        pseudo.name = "PSEUDO" + std::to_string(k + 1);
        pseudo.tc_K *= 1.0 + 0.02 * static_cast<double>(k / ten);
        c.components.push_back(pseudo.name);
        c.defined_components.push_back(pseudo);
    }
    for (Feed &f : c.feeds) {
        double total = 0.0;
        for (double v : f.component_flows_kmol_s) total += v;
        f.component_flows_kmol_s.assign(n, total / static_cast<double>(n));
    }
    return c;
}

void solve(benchmark::State &state, const Case &c) {
    double set_up = 1e300, newton = 1e300, total = 1e300;
    int iterations = 0;
    for (auto _ : state) {
        const auto t0 = clock_type::now();
        FlashBlock block(c);
        const auto t1 = clock_type::now();
        const BlockSolution s = solve_block(block, block.start(), nullptr);
        const auto t2 = clock_type::now();
        if (!s.converged()) state.SkipWithError("not converged");
        iterations = s.newton.iterations;
        set_up = std::min(set_up, microseconds(t1 - t0));
        newton = std::min(newton, microseconds(t2 - t1));
        total = std::min(total, microseconds(t2 - t0));
    }
    state.counters["set_up_us"] = set_up;
    state.counters["newton_us"] = newton;
    state.counters["total_us"] = total;
    state.counters["iterations"] = iterations;
}

const char *const cases[][2] = {
    {"tp_light_hydrocarbons", "examples/tp-light-hydrocarbons.toml"},
    {"adiabatic_two_inlet_mix", "examples/adiabatic-two-inlet-mix.toml"},
    {"vapour_fraction_aromatics", "examples/vapour-fraction-aromatics.toml"},
    {"water_hydrocarbon_decant", "examples/water-hydrocarbon-decant.toml"},
    {"natural_gas_separator", "examples/natural-gas-separator.toml"},
    {"ten_hydrocarbons_temperature", "bench/cases/ten-hydrocarbons-temperature.toml"},
    {"ten_hydrocarbons_heat_duty", "bench/cases/ten-hydrocarbons-heat-duty.toml"},
};

void add(const std::string &name, const std::function<Case()> &make) {
    benchmark::RegisterBenchmark(("solve/" + name).c_str(), [make](benchmark::State &s) {
        solve(s, make());
    })->Unit(benchmark::kMicrosecond);
    kolven::bench::add_counted(
        "set_up/" + name, [make] { return [c = make()] { benchmark::DoNotOptimize(FlashBlock(c).start().data()); }; });
    kolven::bench::add_counted("solve/" + name, [make] {
        return [c = make()] {
            FlashBlock block(c);
            benchmark::DoNotOptimize(solve_block(block, block.start(), nullptr).x.data());
        };
    });
}

const bool registered = [] {
    for (const auto &[name, path] : cases) {
        const std::string file = path;
        add(name, [file] { return case_file(file); });
    }
    for (const std::size_t n : {10, 30})
        add("peng_robinson_hydrocarbons_" + std::to_string(n), [n] { return peng_robinson_hydrocarbons(n); });
    return true;
}();

}  // namespace

int main(int argc, char **argv) {
    return kolven::bench::run_measured(argc, argv);
}
