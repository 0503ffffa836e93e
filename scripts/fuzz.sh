#!/usr/bin/env bash
# Runs the fuzz targets (built by scripts/build.sh linux-fuzz), each for SECONDS (default 60),
# starting from the committed seed corpus:
#
#   scripts/fuzz.sh [SECONDS] [jobs|sampling|polyline|module_file|call_arguments|serve_requests ...]
#
# The committed corpus (fuzz/corpus/<target>) is only read; module_file is seeded instead with
# the module files built (build/linux, build/windows when built) and their truncations. Inputs
# that reach new code go to build/linux-fuzz/corpus/<target>. A finding stops the run: the target's report is printed and
# the input is kept as build/linux-fuzz/findings/<target>-crash-*. For each target the script
# prints the kernel calls checked (each on the module and on its reference build) and libFuzzer's
# executions. To fold new inputs into the committed corpus:
#   build/linux-fuzz/bin/fuzz_<target> -merge=1 fuzz/corpus/<target> build/linux-fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(jobs sampling polyline module_file call_arguments serve_requests)

build=build/linux-fuzz
mkdir -p "$build/findings"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Both module files whole and cut short: headers alone, part of the tables, half the file.
seed_module_files() {
  local seeds=$build/seeds/module_file module
  mkdir -p "$seeds"
  for module in "$build/bin/libkinema_kernels.so" build/linux/bin/libkinema_kernels.so \
                build/windows/bin/kinema_kernels.dll; do
    [ -f "$module" ] || continue
    local name size
    name=$(basename "$module")
    size=$(stat -c %s "$module")
    cp "$module" "$seeds/$name"
    for length in 64 512 4096 $((size / 2)); do head -c "$length" "$module" > "$seeds/$name.cut$length"; done
  done
}

for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  log="$build/fuzz-$target.log"
  seeds=fuzz/corpus/$target
  max_len=2048
  if [ "$target" = module_file ]; then
    seed_module_files
    seeds=$build/seeds/module_file
    max_len=$((4 * 1024 * 1024))
  fi
  if ! "$build/bin/fuzz_$target" "$build/corpus/$target" "$seeds" -max_total_time="$seconds" \
       -max_len="$max_len" -len_control=0 -timeout=20 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$target-" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $target found a fault; the input is in $build/findings/"
    exit 1
  fi
  calls=$(grep -o '[0-9]* kernel calls checked' "$log" | tail -n 1 || true)
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  echo "fuzz: $target: ${calls:+$calls, }$executions inputs, in $seconds s"
done
