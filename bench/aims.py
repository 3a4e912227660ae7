#!/usr/bin/env python3
"""The speed aims of the whole solve and of the flashes, measured in one run, as one table: each aim, what was
measured (instruction counts from callgrind through bench/instructions.sh, least times of the benchmark programs
pinned to one core, Newton iterations from the command) and whether it holds.

    python3 bench/aims.py [--build build] [--core 5]

Needs a Release build (BUILD_DIR=build bash scripts/build.sh) and valgrind. Times move with the machine's load;
the instruction counts are the repeatable check, and every ratio below is one of instruction counts.
"""
import argparse
import glob
import json
import math
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(command, check=True):
    return subprocess.run(command, cwd=ROOT, check=check, capture_output=True, text=True)


def instructions(build, program, pattern, calls):
    """Instructions per call of each measured call of the program matching the pattern."""
    out = run(["bash", "bench/instructions.sh", f"{build}/bench/{program}", pattern, str(calls)]).stdout
    counts = {}
    for line in out.splitlines():
        name, count = line.split()
        counts[name] = int(count)
    return counts


def least_times(build, program, pattern, core, repetitions):
    """The least time (µs) of each benchmark and, for the whole solves, the least of each part's counter."""
    out = run(["taskset", "-c", str(core), f"{build}/bench/{program}", f"--benchmark_filter={pattern}",
               f"--benchmark_repetitions={repetitions}", "--benchmark_format=json"]).stdout
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    least = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        entry = least.setdefault(b["run_name"], {})
        values = {"time": b["real_time"] * scale[b["time_unit"]]}
        for counter in ("set_up_us", "total_us"):
            if counter in b:
                values[counter] = b[counter]
        for key, value in values.items():
            entry[key] = min(entry.get(key, math.inf), value)
    return least


def solve_iterations(build, case):
    with tempfile.TemporaryDirectory() as directory:
        result = os.path.join(directory, "result.json")
        run([f"{build}/sim/kolven", "solve", case, "--json", result, "--quiet"], check=False)
        with open(result) as f:
            return json.load(f)["iterations"]


def sweep_iterations(build):
    result = run([f"{build}/sim/kolven", "sweep", "bench/cases/ten-hydrocarbons-heat-duty.toml", "--spec", "heat_duty",
                  "--from", "0 W", "--to", "2 MW", "--steps", "21"], check=False)
    text = result.stdout + result.stderr
    steps = [int(n) for n in re.findall(r"converged in (\d+) iteration", text)]
    return steps, result.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--core", default=5, type=int)
    args = parser.parse_args()
    build = args.build

    solves = "ten_hydrocarbons_temperature|natural_gas_separator|peng_robinson_hydrocarbons_(10|30)"
    count = instructions(build, "solve_bench", f"^(set_up|solve)/({solves})$", 3)
    ideal = "(ideal_floor|temperature_flash)/(2|4|10|30)$|^enthalpy_flash/(2|4|10|30)/1$"
    pr = "^peng_robinson_(fugacity_evaluation/4|temperature_flash/(4|10|30)/(cold|warm)|enthalpy_flash/4/1" \
         "|perturbed_flash/(4|10|30)/.*)$"
    count.update(instructions(build, "flash_benchmark", f"^({ideal})|{pr}", 20))
    time = least_times(build, "solve_bench", f"^solve/({solves})$", args.core, 3)
    time.update(least_times(build, "flash_benchmark", f"^({ideal})|{pr}", args.core, 5))

    rows = []

    def aim(text, measured, holds):
        rows.append((text, measured, "yes" if holds else "**no**"))

    def us(value):
        return f"{value:.0f} µs" if value < 1000 else f"{value / 1000:.2f} ms"

    def solve_row(name, label, part, limit_us):
        t = time[f"solve/{name}"]["set_up_us" if part == "set_up" else "total_us"]
        n = count[f"{part}/{name}"]
        aim(f"{label}: {'set-up' if part == 'set_up' else 'whole solve'} ≤ {us(limit_us)}", f"{us(t)} ({n:,})",
            t <= limit_us)

    solve_row("ten_hydrocarbons_temperature", "10 components ideal", "set_up", 50)
    solve_row("ten_hydrocarbons_temperature", "10 components ideal", "solve", 250)
    solve_row("natural_gas_separator", "Peng–Robinson natural-gas separator", "solve", 1500)

    evaluation = count["peng_robinson_fugacity_evaluation/4"]
    cold, warm = count["peng_robinson_temperature_flash/4/cold"], count["peng_robinson_temperature_flash/4/warm"]
    aim("Peng–Robinson temperature flash, 4 components, cold ≤ 8 × one fugacity evaluation of both phases",
        f"{cold:,} / {evaluation:,} = {cold / evaluation:.1f}", cold <= 8 * evaluation)
    aim("warm ≤ 3 × the evaluation", f"{warm:,} / {evaluation:,} = {warm / evaluation:.1f}", warm <= 3 * evaluation)
    enthalpy = count["peng_robinson_enthalpy_flash/4/1"]
    aim("Peng–Robinson enthalpy flash, 4 components, ≤ 4 × the warm temperature flash",
        f"{enthalpy:,} / {warm:,} = {enthalpy / warm:.2f}", enthalpy <= 4 * warm)
    for n in (4, 10, 30):
        w = count[f"peng_robinson_temperature_flash/{n}/warm"]
        worst = max(count[f"peng_robinson_perturbed_flash/{n}/{moved}"] for moved in ("flow", "temperature", "pressure"))
        aim(f"each perturbed flash of the Jacobian, {n} components, ≤ 1.5 × the warm flash",
            f"at most {worst:,} / {w:,} = {worst / w:.2f}", worst <= 1.5 * w)
    for label, key in (("instructions", None), ("time", "total_us")):
        ten = count["solve/peng_robinson_hydrocarbons_10"] if key is None else time["solve/peng_robinson_hydrocarbons_10"][key]
        thirty = count["solve/peng_robinson_hydrocarbons_30"] if key is None else time["solve/peng_robinson_hydrocarbons_30"][key]
        exponent = math.log(thirty / ten) / math.log(3)
        shown = (f"{ten:,} to {thirty:,}" if key is None else f"{us(ten)} to {us(thirty)}")
        aim(f"Peng–Robinson whole solve, 10 to 30 components, {label} no steeper than NC²",
            f"{shown}: NC^{exponent:.2f}", exponent <= 2.0)

    tp10, floor10 = count["temperature_flash/10"], count["ideal_floor/10"]
    aim("ideal temperature flash, 10 components, ≤ 4,500 instructions", f"{tp10:,}", tp10 <= 4500)
    aim("and ≤ 1.8 × its floor", f"{tp10:,} / {floor10:,} = {tp10 / floor10:.2f}", tp10 <= 1.8 * floor10)
    for n in (2, 4, 10, 30):
        tp, ph = count[f"temperature_flash/{n}"], count[f"enthalpy_flash/{n}/1"]
        aim(f"ideal enthalpy flash, {n} components, ≤ 4 × its temperature flash",
            f"{ph:,} / {tp:,} = {ph / tp:.2f}", ph <= 4 * tp)

    steps, status = sweep_iterations(build)
    aim("heat-duty sweep of the 10-component case, 0 to 2 MW in 21 steps, ≤ 6 iterations each",
        f"{min(steps)}-{max(steps)} in {len(steps)} steps", status == 0 and len(steps) == 21 and max(steps) <= 6)
    examples = sorted(glob.glob(os.path.join(ROOT, "examples", "*.toml")) +
                      glob.glob(os.path.join(ROOT, "examples", "flowsheets", "*.toml")))
    iterations = {os.path.relpath(e, ROOT): solve_iterations(build, e) for e in examples}
    worst = max(iterations, key=iterations.get)
    aim("no solve of the examples needs more than 8 iterations", f"at most {iterations[worst]} ({worst})",
        iterations[worst] <= 8)
    allocation = run([f"{build}/tests/kolven_cli_tests", "--gtest_filter=Newton.IterationsAfterTheFirstAllocateNothing"],
                     check=False)
    aim("Newton allocates nothing per iteration after the first",
        "Newton.IterationsAfterTheFirstAllocateNothing " + ("passes" if allocation.returncode == 0 else "fails"),
        allocation.returncode == 0)

    print("| aim | measured (instructions per call in brackets) | holds |")
    print("|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    return 0 if all(r[2] == "yes" for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
