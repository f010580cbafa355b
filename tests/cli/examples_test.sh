#!/usr/bin/env bash
# The README's first command on the sample files: examples/A.pdf and
# examples/B.pdf joined, judged by qpdf and mutool.
#   examples_test.sh CORVEX
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool qpdf mutool
corvex=$1
examples=$here/../../examples
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$corvex" --quiet "$examples/A.pdf" "$examples/B.pdf" "$scratch/joined.pdf" ||
    fatal "corvex could not join the samples"
joined=$scratch/joined.pdf

# qpdf --check exits 0 only when it finds nothing, not even a warning.
qpdf --check "$joined" >"$scratch/check.txt" 2>&1 || fail "qpdf --check: $(cat "$scratch/check.txt")"
check "pages" 6 "$(qpdf --show-npages "$joined")"
# The bookmarks of A.pdf, still leading to its pages.
check "outline" $'|\t"Joining two PDF files"\t#page=1&view=Fit
|\t"How the pages are joined"\t#page=2&view=Fit
|\t"What Corvex refuses"\t#page=3&view=Fit' "$(mutool show "$joined" outline 2>/dev/null)"
# Every page draws without a complaint, and the fonts both samples use are written once.
mutool draw -q -F txt -o "$scratch/text.txt" "$joined" >"$scratch/draw.txt" 2>&1 ||
    fail "mutool draw: $(cat "$scratch/draw.txt")"
grep -v '^warning: ICC support is not available' "$scratch/draw.txt" | grep -q . &&
    fail "mutool draw: $(cat "$scratch/draw.txt")"
check "pages with their own title" 6 "$(grep -c 'Corvex sample [AB], page [1-3] of 3' "$scratch/text.txt")"
check "font objects" 2 "$(grep -a -c '/Type /Font' "$joined")"
finish
