#!/usr/bin/env bash
# Writes the golden listings in this folder anew from the outputs that the
# current build's merges give, one FIRST+SECOND.txt per pair of
# CorpusGolden.OutputsKeepTheirListings (tests/merge/corpus_test.cpp; the
# format is in tests/merge/GoldenOutput.h).
#
#   bash tests/merge/golden/regenerate.sh [BUILD_FOLDER]   (default build/native)
#
# Only after a change meant to change the outputs: then read the diff, whose
# first changed line in each listing names the object (or header, table or
# trailer) that changed, and commit the listings with the change.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
build=${1:-$root/build/native}
cmake --build "$build" -j 2 --target corvexmerge_tests
CORVEX_UPDATE_GOLDEN=1 "$build/tests/merge/corvexmerge_tests" \
    --gtest_filter=CorpusGolden.OutputsKeepTheirListings
git -C "$root" status --short -- tests/merge/golden
