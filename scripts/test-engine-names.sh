#!/usr/bin/env bash
# The engine names come from one file, and a build can take another: the generator refuses
# broken names files; the Linux module exports, resolves and reports the names of
# module/engine_names.txt; a build with tests/engine_names/probe_names.txt (the linux-probe-names
# preset: the module, its reference build, the command-line tool and the test suite) exports,
# resolves and reports the probe names instead, computes the golden digests and passes the
# suite, whose host library and recording engine speak the probe names too; and the default
# tool refuses that probe module as not ours, naming the missing and extra exports. Run after
# scripts/build.sh linux.
set -euo pipefail
cd "$(dirname "$0")/.."
check=tests/engine_names/check_engine_names.py
table=module/export_table.h

python3 "$check" --refusals --generator cmake/engine_names.py --export-table "$table"

# The configure step itself stops on a refused file, with the generator's reason.
broken=build/engine-names-broken.txt
sed 's/^abort=.*/abort=/' module/engine_names.txt > "$broken"
if cmake -S . -B build/engine-names-refused -DKINEMA_ENGINE_NAMES="$PWD/$broken" > build/engine-names-refused.log 2>&1 ||
   ! grep -q "abort is empty" build/engine-names-refused.log; then
  cat build/engine-names-refused.log
  echo "test-engine-names: configuring with an empty abort name did not stop with the reason" >&2
  exit 1
fi
rm -rf build/engine-names-refused

python3 "$check" --module build/linux/bin/libkinema_kernels.so --names module/engine_names.txt --export-table "$table"

cmake --preset linux-probe-names > /dev/null
cmake --build --preset linux-probe-names -j "$(nproc)" --target kinema kinema_module_reference kinema_tests \
  > build/linux-probe-names.log 2>&1 ||
  { tail -n 40 build/linux-probe-names.log; exit 1; }
probe=build/linux-probe-names/bin
for module in libkinema_kernels.so libkinema_kernels_reference.so; do
  python3 "$check" --module "$probe/$module" --names tests/engine_names/probe_names.txt --export-table "$table"
  digests=$("$probe/kinema" check "$probe/$module" | tail -n 1)
  echo "$module, kinema check: $digests"
done

# The suite under the probe names: every test takes the names it expects from the generated
# header, so it must pass with any names file.
"$probe/kinema_tests" --gtest_brief=1 > build/linux-probe-names-tests.log 2>&1 ||
  { tail -n 60 build/linux-probe-names-tests.log; echo "test-engine-names: the suite fails under the probe names" >&2; exit 1; }
echo "kinema_tests under the probe names: $(grep -E '^\[  PASSED  \]' build/linux-probe-names-tests.log)"

# The default tool and host refuse the probe module: every start-up name is missing, and the
# probe's are extra (the start-up pair and every initialiser; the hashes are the same).
renamed=$(python3 tools/interface/export_table.py engine-named-exports)
for command in info check; do
  if build/linux/bin/kinema "$command" "$probe/libkinema_kernels.so" > /dev/null 2> build/engine-names-refusal.txt ||
     ! grep -q "does not export $renamed names, the first being kinema.initialize" build/engine-names-refusal.txt ||
     ! grep -q "exports what the module does not: $renamed names" build/engine-names-refusal.txt; then
    cat build/engine-names-refusal.txt
    echo "test-engine-names: kinema $command took the probe module, or did not name its missing and extra exports" >&2
    exit 1
  fi
done
echo "test-engine-names: the probe module speaks only the probe names, computes the golden digests and is refused by the default tool"
