#!/usr/bin/env bash
# Creates the Wine prefix once, before tests run in it (the first start takes seconds and
# must not race between test processes).
set -euo pipefail
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1 || true
# Wait for the first start to settle, but not for a server that other Wine programs on this
# machine keep alive: it would never exit.
timeout 60 wineserver -w 2>/dev/null || true
