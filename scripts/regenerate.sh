#!/usr/bin/env bash
# After adding a kernel (its export-table row, its body and declaration, its digest generator):
# regenerates everything derived from them and builds the Linux preset.
#   1. the public interface: include/kinema/kernels.h, include/kinema/kernel_calls.h,
#      host/kernel_calls.cpp and docs/kernels.md (tools/interface/generate_interface.py);
#   2. the golden digests: a row for every export that has none, computed by kinema check on the
#      Linux module. A row that exists and would change fails instead, leaving the file alone:
#      changing results is deliberate and goes through scripts/compare-digests.sh --regenerate,
#      which first checks that every artifact agrees.
set -euo pipefail
cd "$(dirname "$0")/.."
golden=tools/digest/golden_digests.txt
fresh=build/digests/regenerated.txt

python3 tools/interface/generate_interface.py
scripts/build.sh linux > build/regenerate-build.log 2>&1 ||
  { tail -n 40 build/regenerate-build.log; echo "regenerate: the linux build failed (log: build/regenerate-build.log)" >&2; exit 1; }
mkdir -p build/digests
build/linux/bin/kinema check build/linux/bin/libkinema_kernels.so --write-golden "$fresh" > /dev/null

python3 - "$golden" "$fresh" <<'PY'
import sys

def rows(path):
    return {line.split()[0]: line for line in open(path) if line.strip() and not line.startswith("#")}

golden_path, fresh_path = sys.argv[1:]
golden, fresh = rows(golden_path), rows(fresh_path)
changed = [hash for hash in golden if hash in fresh and fresh[hash] != golden[hash]]
if changed:
    for hash in changed:
        sys.stderr.write(f"  golden:  {golden[hash]}  now:     {fresh[hash]}")
    sys.exit(f"regenerate: {len(changed)} existing golden digests would change; {golden_path} left alone "
             "(a deliberate change of results: scripts/compare-digests.sh --regenerate)")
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
