#!/usr/bin/env bash
# Runs the fuzz targets (built by scripts/build.sh linux-fuzz), each for SECONDS (default 60),
# starting from the committed seed corpus:
#
#   scripts/fuzz.sh [SECONDS] [jobs|sampling|polyline ...]
#
# The committed corpus (fuzz/corpus/<target>) is only read; inputs that reach new code go to
# build/linux-fuzz/corpus/<target>. A finding stops the run: the target's report is printed and
# the input is kept as build/linux-fuzz/findings/<target>-crash-*. For each target the script
# prints the kernel calls checked (each on the module and on its reference build) and libFuzzer's
# executions. To fold new inputs into the committed corpus:
#   build/linux-fuzz/bin/fuzz_<target> -merge=1 fuzz/corpus/<target> build/linux-fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(jobs sampling polyline)

build=build/linux-fuzz
mkdir -p "$build/findings"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  log="$build/fuzz-$target.log"
  if ! "$build/bin/fuzz_$target" "$build/corpus/$target" "fuzz/corpus/$target" -max_total_time="$seconds" \
       -max_len=2048 -len_control=0 -timeout=20 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
       >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $target found a fault; the input is in $build/findings/"
    exit 1
  fi
  calls=$(grep -o '[0-9]* kernel calls checked' "$log" | tail -n 1)
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz: $target: $calls, $executions inputs, in $seconds s"
done
