#!/usr/bin/env bash
# Runs the crypto checks' Windows program under Wine. wine-test.sh's "cli"
# command calls it inside its prefix, with the Wine loader last:
#
#   run-under-wine.sh EXE WINE
#
# The program's exit code is the test's result.
set -uo pipefail
exe=$1
wine=$2
"$wine" "$exe"
