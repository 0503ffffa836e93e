#!/usr/bin/env bash
# Runs a Windows executable under Wine, quietly: Wine's own diagnostics go nowhere, the
# program's output and exit status come through unchanged.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
