#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (C++ unit tests, then end-to-end tests).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"

status=0
echo "== C++ tests"
ctest --test-dir "$root/build" --output-on-failure -j2 || status=1
echo "== Template data check"
python3 "$root/tests/templates/check_templates.py" || status=1
echo "== End-to-end tests (the real program in its web view, under Xvfb)"
xvfb-run -a "$root/tests/e2e/run.sh" || status=1

exit $status
