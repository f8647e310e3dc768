#!/usr/bin/env bash
# Runs the end-to-end tests against dist/ (needs a display: test.sh runs this under xvfb-run -a).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
exec node --test --test-concurrency=1 --test-timeout=120000 "$here"/*.test.mjs
