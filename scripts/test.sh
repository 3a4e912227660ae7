#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the release build (with the Fortran host), the sanitizer
# build, the fuzz targets for about a minute each, and the Windows cross build with its export check, its programs
# run under Wine against the Linux build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== release build and tests"
BUILD_DIR=build bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "${BUILD_JOBS:-$(nproc)}"
bash scripts/check-exports.sh linux build/src/libkolven.so

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR=build-sanitize BUILD_TYPE=Debug bash scripts/build.sh -DKOLVEN_SANITIZE=ON -DKOLVEN_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --parallel "${BUILD_JOBS:-$(nproc)}"

echo "== fuzz targets (libFuzzer with the sanitizers), about a minute each"
bash scripts/fuzz.sh

echo "== Windows x86-64 cross build, run under Wine"
# The hosts are asked for by name, so that an old cache of a library-only cross build cannot leave them out.
BUILD_DIR=build-windows bash scripts/build.sh -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKOLVEN_WINDOWS_HOSTS=ON \
  -DKOLVEN_BUILD_SIM=ON -DKOLVEN_FORTRAN_HOST=ON
bash scripts/check-exports.sh windows build-windows/bin/kolven.dll
bash scripts/windows-check.sh build build-windows

echo "== install and use from another project"
rm -rf build/install-check
cmake --install build --prefix build/install-check/prefix > /dev/null
cmake -S tests/install -B build/install-check/consumer -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/install-check/prefix" > /dev/null
cmake --build build/install-check/consumer > /dev/null
echo "installed package builds a consumer"

echo "== the Python package, installed by cmake --install and by pip"
python_dir=$(/usr/bin/python3 -c 'import sys; print("lib/python%d.%d/dist-packages" % sys.version_info[:2])')
(cd build/install-check && PYTHONPATH="$PWD/prefix/$python_dir" /usr/bin/python3 -m kolven solve --quiet \
  ../../examples/tp-light-hydrocarbons.toml > /dev/null)
echo "installed by cmake --install: imports and solves"
rm -rf build/pip-check
/usr/bin/python3 -m venv --system-site-packages build/pip-check/venv
# Debian's setuptools builds it: no download of build tools.
KOLVEN_PYTHON_BUILD_DIR="$PWD/build/pip-check/cmake" build/pip-check/venv/bin/pip install --quiet --no-build-isolation .
(cd build/pip-check && venv/bin/python -m kolven solve --quiet ../../examples/tp-light-hydrocarbons.toml > /dev/null)
rm -rf kolven.egg-info
echo "installed by pip: imports and solves"
echo "all tests passed"
