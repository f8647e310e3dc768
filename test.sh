#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (C++ unit tests, end-to-end tests, the package).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"

status=0
echo "== C++ tests"
ctest --test-dir "$root/build" --output-on-failure -j2 || status=1
echo "== Page logic tests"
node --test "$root/tests/page/" || status=1
echo "== Template data check"
python3 "$root/tests/templates/check_templates.py" || status=1
echo "== End-to-end tests (the real program in its web view, under Xvfb)"
xvfb-run -a "$root/tests/e2e/run.sh" || status=1

# The bridge's concurrency stress test again under ThreadSanitizer, in a build folder of its own
# (only the core and that test are built there).
echo "== ThreadSanitizer: bridge stress test"
if cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON \
      -DCORVANE_DESKTOP=OFF -DCORVANE_BENCHMARKS=OFF >/dev/null &&
    cmake --build "$root/build-tsan" -j2 --target bridge_stress_test; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$root/build-tsan/src/app/bridge_stress_test" || status=1
else
  status=1
fi

# Builds the .deb, validates it, installs it, runs it as an ordinary user and removes it again.
echo "== Debian package"
"$root/tests/package/check_package.sh" "$root/build" || status=1

exit $status
