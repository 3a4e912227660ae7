#!/usr/bin/env bash
# Runs the Windows cross build under Wine against the Linux build, as CI does:
# - kolven.dll imports nothing beyond the stand-in's services (kolvenhost.dll), the C run time and the system
#   (KERNEL32), so it loads from a simulator's folder without any MinGW run-time DLL beside it;
# - the Fortran host on every example writes what the Linux Fortran host writes: names, counts and sparsity
#   exactly, reals bit for bit or within 3 units in the last place (the largest difference is reported). The
#   stand-in's engine computes its elementary functions itself (sim/thermo/portable_math.h), so that it gives the
#   same bits on both; what may still differ is the library's own calls into the C run time;
# - kolven.exe solves every example to the Linux answers within 1e-12 relative, and exits with the Linux status on
#   every bad case.
# Usage: windows-check.sh LINUX_BUILD WINDOWS_BUILD (both under the repository; default build and build-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:-build} windows=${2:-build-windows}
bin=$windows/bin
tools=$linux/tests/fortran
export WINEPREFIX=$PWD/$windows/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

echo "-- imports of kolven.dll"
imports=$(x86_64-w64-mingw32-objdump -p "$bin/kolven.dll" | sed -n 's/^\tDLL Name: //p' | sort -u)
echo "$imports" | sed 's/^/   /'
unexpected=$(echo "$imports" | grep -viE '^(kolvenhost|msvcrt|kernel32)\.dll$' || true)
if [ -n "$unexpected" ]; then
  echo "kolven.dll imports more than the services, the C run time and the system: $unexpected"
  exit 1
fi
if ls "$bin" | grep -qiE '^lib(gcc|stdc|gfortran|winpthread).*\.dll$'; then
  echo "a MinGW run-time DLL lies beside the programs"
  exit 1
fi

# A prefix of its own in the build tree; made once, it is kept for later runs.
[ -d "$WINEPREFIX" ] || wineboot --init > /dev/null 2>&1 || true

status=0
mkdir -p "$windows/outputs"
echo "-- the Fortran host under Wine against the Fortran host on Linux"
for case_file in examples/*.toml; do
  example=$(basename "$case_file" .toml)
  out=$windows/outputs/$example.fortran.txt
  if ! wine "$bin/fortran_host.exe" "$case_file" "$out"; then
    echo "$example: fortran_host.exe failed"
    status=1
    continue
  fi
  printf '%s: ' "$example"
  "$tools/compare_outputs" "$tools/outputs/$example.fortran.txt" "$out" --max-ulp 3 || status=1
done

echo "-- kolven.exe under Wine against kolven on Linux"
for case_file in examples/*.toml; do
  example=$(basename "$case_file" .toml)
  "$linux/sim/kolven" solve "$case_file" --quiet --json "$windows/outputs/$example.linux.json" > /dev/null
  if ! wine "$bin/kolven.exe" solve "$case_file" --quiet --json "$windows/outputs/$example.windows.json" > /dev/null
  then
    echo "$example: kolven.exe did not solve it"
    status=1
    continue
  fi
  printf '%s: ' "$example"
  "$tools/compare_results" "$windows/outputs/$example.linux.json" "$windows/outputs/$example.windows.json" \
    --relative 1e-12 | tail -1 || status=1
done

echo "-- exit statuses on the bad cases"
for case_file in tests/cli/bad_cases/*.toml; do
  linux_status=0 windows_status=0
  "$linux/sim/kolven" solve "$case_file" --quiet > /dev/null 2>&1 || linux_status=$?
  wine "$bin/kolven.exe" solve "$case_file" --quiet > /dev/null 2>&1 || windows_status=$?
  if [ "$linux_status" != "$windows_status" ] || [ "$linux_status" = 0 ]; then
    echo "$(basename "$case_file"): exit status $windows_status under Wine, $linux_status on Linux"
    status=1
  fi
done
echo "$(ls tests/cli/bad_cases/*.toml | wc -l) bad cases checked"
exit $status
