#!/usr/bin/env bash
# After adding a kernel (its export-table row, its body and declaration, its digest generator):
# regenerates everything derived from them and builds the Linux preset.
#   1. the public interface: include/kinema/kernels.h, include/kinema/kernel_calls.h,
#      include/kinema/kernel_batches.h, host/kernel_calls.cpp, host/kernel_batches.cpp,
#      docs/kernels.md and the counts in the prose docs (tools/interface/generate_interface.py),
#      and the Python package's catalog and stubs (tools/interface/generate_python.py);
#   2. the golden digests, exact and NaN-canonical: a row for every export that has none,
#      computed by kinema check on the Linux module. A row that exists and would change fails
#      instead, leaving the files alone: changing results is deliberate and goes through
#      scripts/compare-digests.sh --regenerate, which first checks that every artifact agrees.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 tools/interface/generate_interface.py
python3 tools/interface/generate_python.py
scripts/build.sh linux > build/regenerate-build.log 2>&1 ||
  { tail -n 40 build/regenerate-build.log; echo "regenerate: the linux build failed (log: build/regenerate-build.log)" >&2; exit 1; }
mkdir -p build/digests
module=build/linux/bin/libkinema_kernels.so
build/linux/bin/kinema check "$module" --write-golden build/digests/regenerated.txt > /dev/null
build/linux/bin/kinema check "$module" --nan-canonical --write-golden build/digests/regenerated-canonical.txt > /dev/null

# Both files are checked before either is written.
python3 - tools/digest/golden_digests.txt build/digests/regenerated.txt \
  tools/digest/golden_digests_nan_canonical.txt build/digests/regenerated-canonical.txt <<'PY'
import sys

def rows(path):
    return {line.split()[0]: line for line in open(path) if line.strip() and not line.startswith("#")}

pairs = list(zip(sys.argv[1::2], sys.argv[2::2]))
changed = []
for golden_path, fresh_path in pairs:
    golden, fresh = rows(golden_path), rows(fresh_path)
    for hash in golden:
        if hash in fresh and fresh[hash] != golden[hash]:
            sys.stderr.write(f"  {golden_path}:\n    golden:  {golden[hash]}    now:     {fresh[hash]}")
            changed.append(hash)
if changed:
    sys.exit(f"regenerate: {len(changed)} existing golden digests would change; the golden files are left alone "
             "(a deliberate change of results: scripts/compare-digests.sh --regenerate)")
for golden_path, fresh_path in pairs:
    golden, fresh = rows(golden_path), rows(fresh_path)
    added = [fresh[hash] for hash in fresh if hash not in golden]
    dropped = [golden[hash] for hash in golden if hash not in fresh]
    if added or dropped:
        # The fresh file holds every unchanged row too, in the export table's order.
        open(golden_path, "w").write(open(fresh_path).read())
    for line in added:
        print("regenerate: golden digest added:   " + line, end="")
    for line in dropped:
        print("regenerate: golden digest dropped: " + line, end="")
    print(f"regenerate: {golden_path}: {len(added)} added, {len(dropped)} dropped, {len(fresh) - len(added)} unchanged")
PY
# The tool builds the golden file into itself: rebuild so that its built-in digests are these.
scripts/build.sh linux > build/regenerate-build.log 2>&1 ||
  { tail -n 40 build/regenerate-build.log; echo "regenerate: the linux rebuild failed" >&2; exit 1; }
