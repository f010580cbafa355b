#!/usr/bin/env bash
# Runs the crypto checks' Windows program under Wine. wine-test.sh's "cli"
# command calls it inside its prefix, with the Wine loader last:
#
#   run-under-wine.sh EXE FIXTURES WINE
set -uo pipefail
exe=$1
fixtures=$2
wine=$3

# Z:\ is the root of the Unix file system in every Wine prefix.
path=$(realpath -m "$fixtures")
"$wine" "$exe" "Z:${path//\//\\}"
