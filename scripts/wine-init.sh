#!/usr/bin/env bash
# Creates the Wine prefix once, before tests run in it (the first start takes seconds and
# must not race between test processes).
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1 || true
wineserver -w 2>/dev/null || true
