#!/usr/bin/env bash
# The DLL against the Linux module, call for call: every benchmarked export timed by
# kinema_bench.exe under Wine and by kinema_bench natively, run after run in turn (the order
# swapped each time, every run's repetitions interleaved), then one table of medians over all
# of them (bench/dll_against_linux.py). Build the linux and windows presets first.
#
#   scripts/bench-dll.sh [--runs N] [--repetitions N] [--min-time SECONDS] [--clock cpu|wall]
#                        [--filter REGEX] [--baseline SO DLL]
#
#   --runs          processes per platform (5); each process lays out its memory anew
#   --repetitions   repetitions in each process (5)
#   --min-time      Google Benchmark's --benchmark_min_time per repetition (0.5)
#   --clock         the time compared (cpu): the thread's CPU time leaves out the time other
#                   work on the machine takes the processor away; under Wine it advances in
#                   10 ms ticks, so keep --min-time long enough (0.5 s: 2 % of one repetition at
#                   worst, evened out over the repetitions). wall: elapsed time
#   --filter        which exports (default: every scalar kernel, fixed and varied inputs, and
#                   every array kernel at 16 and 1,024 points)
#   --baseline      also times the exports of another build of each module in the same
#                   processes, shown beside: before and after a change
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
repetitions=5
min_time=0.5
clock=cpu
filter='/export(/(16|1024))?$'
baseline=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --repetitions) repetitions="$2"; shift 2 ;;
    --min-time) min_time="$2"; shift 2 ;;
    --clock) clock="$2"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    --baseline) baseline=("$(realpath "$2")" "$(realpath "$3")"); shift 3 ;;
    *) echo "bench-dll: unknown argument $1" >&2; exit 2 ;;
  esac
done
for program in build/linux/bin/kinema_bench build/windows/bin/kinema_bench.exe; do
  [ -f "$program" ] || { echo "bench-dll: $program is missing: build its preset first" >&2; exit 1; }
done

out=build/bench-dll
rm -rf "$out"
mkdir -p "$out"
flags=(--benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time"
       --benchmark_enable_random_interleaving=true --benchmark_out_format=json)
linux_flags=() windows_flags=()
if [ ${#baseline[@]} -eq 2 ]; then
  linux_flags=(--baseline_module="${baseline[0]}")
  windows_flags=(--baseline_module="${baseline[1]}")
  filter="${filter//export/(baseline_)?export}"
fi

linux() {
  build/linux/bin/kinema_bench "${flags[@]}" "${linux_flags[@]}" --benchmark_filter="$filter" \
    --benchmark_out="$out/linux-$1.json" > "$out/linux-$1.log"
}
windows() {
  scripts/wine-run.sh build/windows/bin/kinema_bench.exe "${flags[@]}" "${windows_flags[@]}" \
    --benchmark_filter="$filter" --benchmark_out="$(realpath "$out")/windows-$1.json" > "$out/windows-$1.log"
}

scripts/wine-init.sh
echo "bench-dll: $runs runs of each, $repetitions repetitions each; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then linux "$run"; windows "$run"; else windows "$run"; linux "$run"; fi
done
echo "bench-dll: load afterwards: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 bench/dll_against_linux.py "$out" "$clock"
