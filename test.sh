#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (C++ unit tests, then end-to-end tests, then the
# sanitizer builds, a short fuzzing run and the Debian package).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"

# The sanitizer and fuzz folders compile through ccache too where it is installed (see scripts/setup.sh).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

status=0
echo "== C++ tests"
ctest --test-dir "$root/build" --output-on-failure -j2 || status=1
echo "== Page logic tests"
node --test "$root/tests/page/" || status=1
echo "== Template data check"
python3 "$root/tests/templates/check_templates.py" || status=1
echo "== End-to-end tests (the real program in its web view, under Xvfb)"
xvfb-run -a "$root/tests/e2e/run.sh" || status=1

# The bridge's concurrency stress test and the page calls' worker pool again under ThreadSanitizer, in
# a build folder of its own (only the core and those tests are built there).
echo "== ThreadSanitizer: bridge stress test, call pool"
if cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON "${launcher[@]}" \
      -DCORVANE_DESKTOP=OFF -DCORVANE_BENCHMARKS=OFF >/dev/null &&
    cmake --build "$root/build-tsan" -j2 --target bridge_stress_test call_pool_test; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$root/build-tsan/src/app/bridge_stress_test" || status=1
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$root/build-tsan/src/app/call_pool_test" || status=1
else
  status=1
fi

# The unit tests that need no display again under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of their own (the desktop parts and the benchmarks are left out there, and its program
# goes to an application folder of its own, never over dist/).
echo "== AddressSanitizer + UBSan: unit tests"
if cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_ASAN=ON "${launcher[@]}" \
      -DCORVANE_DESKTOP=OFF -DCORVANE_BENCHMARKS=OFF -DCORVANE_DIST_DIR="$root/build-asan/dist" >/dev/null &&
    cmake --build "$root/build-asan" -j2; then
  ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-asan" --output-on-failure -j2 || status=1
else
  status=1
fi

# Each fuzz target for a short while (clang, ASan and UBSan, in build-fuzz/); README tells the long run.
echo "== Fuzzing (smoke)"
if cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON "${launcher[@]}" \
      -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
      -DCORVANE_DESKTOP=OFF -DCORVANE_BENCHMARKS=OFF -DCORVANE_DIST_DIR="$root/build-fuzz/dist" >/dev/null &&
    cmake --build "$root/build-fuzz" -j2 --target corvane_fuzzers; then
  "$root/fuzz/run.sh" "$root/build-fuzz" "${CORVANE_FUZZ_SECONDS:-20}" || status=1
else
  status=1
fi

# Builds the .deb, validates it, installs it, runs it as an ordinary user and removes it again.
echo "== Debian package"
"$root/tests/package/check_package.sh" "$root/build" || status=1

exit $status
