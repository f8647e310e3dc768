#!/usr/bin/env bash
# Runs every fuzz target for a while: fuzz/run.sh BUILD_DIR [SECONDS_EACH]. Each target starts from
# its seeds (the template data files where there are some) and keeps what it finds in
# BUILD_DIR/fuzz-corpus/<target>; a crash leaves its input in BUILD_DIR/fuzz-crashes/ and fails the run.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS_EACH]}"
seconds="${2:-20}"

declare -A seeds=(
  [fuzz_food_file]="$root/data/templates/Foods"
  [fuzz_menu_file]="$root/data/templates/Menus"
  [fuzz_settings]="$root/fuzz/seeds/settings"
  [fuzz_locale]="$root/src/i18n/locales"
  [fuzz_nations]="$root/src/nations/data"
  [fuzz_call_args]="$root/fuzz/seeds/call_args"
  [fuzz_command_line]="$root/fuzz/seeds/command_line"
  [fuzz_csv_import]="$root/tests/data/import"
)

# Stack traces with function names and lines, when a symbolizer is installed.
if command -v llvm-symbolizer >/dev/null 2>&1; then export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"; fi

status=0
mkdir -p "$build/fuzz-crashes"
for target in fuzz_food_file fuzz_menu_file fuzz_settings fuzz_locale fuzz_nations fuzz_call_args fuzz_command_line fuzz_csv_import; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz-crashes/$target.log"
  # Leaks are not looked for: the readers keep process-wide caches by design.
  ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz-crashes/$target-" -print_final_stats=1 "$corpus" "${seeds[$target]}" >"$log" 2>&1
  rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
  if [ "$rc" -eq 0 ]; then
    echo "$target: ${runs:-?} runs, cov ${cov:-?}"
  else
    echo "$target: FAILED (status $rc) after ${runs:-?} runs; see $log"
    grep -m1 -A12 'ERROR: \|runtime error' "$log" || tail -20 "$log"
    status=1
  fi
done
exit $status
