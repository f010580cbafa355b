#!/usr/bin/env bash
# corvex.exe expands * and ? in its inputs itself (cmd.exe leaves them to
# the program): the files matched, in natural order; a pattern that matches
# nothing is refused with one line naming it, exit status 2, and nothing
# written. A folder's files come in natural order there too.
#   wildcards_test.sh CORVEX RUNNER...   (RUNNER: wine)
set -u
corvex=$1
shift
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool qpdf pdftotext python3
[ ${#runner[@]} -gt 0 ] || skip "a Windows program's test: give it its runner"
case "$corvex" in /*) ;; *) corvex="$PWD/$corvex" ;; esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

run() { # runs corvex.exe; sets status and err
    "${runner[@]}" "$corvex" "$@" >stdout.txt 2>stderr.txt
    status=$?
    err=$(tr -d '\r' <stderr.txt)
}
texts() { # the first line of every page's text, joined by commas
    local count page out=
    count=$(qpdf --show-npages "$1")
    for page in $(seq 1 "$count"); do
        out+=$(pdftotext -f "$page" -l "$page" "$1" - | head -1),
    done
    printf '%s' "${out%,}"
}

python3 -c "import sys; sys.path.insert(0, '$here'); import shaped_document; shaped_document.write('shaped.pdf')"
mkdir sub
for made in "p1.pdf 1" "p2.pdf 2" "p10.pdf 3" "x1.pdf 4" "sub/10.pdf 5" "sub/9.pdf 6"; do
    run --quiet -o ${made% *} shaped.pdf ${made#* }
    check "made ${made% *}" 0 "$status"
done

run --quiet -o out.pdf 'p*.pdf'
check "p*.pdf exit" 0 "$status"
check "p*.pdf pages" "Page 1,Page 2,Page 3" "$(texts out.pdf)"

run --quiet -o out2.pdf 'p?.pdf' 'x*.pdf' sub
check "p?.pdf x*.pdf sub exit" 0 "$status"
check "p?.pdf x*.pdf sub pages" "Page 1,Page 2,Page 4,Page 6,Page 5" "$(texts out2.pdf)"

run --quiet -o none.pdf 'nothing*.pdf'
check "a pattern matching nothing" "2:corvex: no file matches 'nothing*.pdf'" "$status:$err"
[ -e none.pdf ] && fail "a pattern matching nothing wrote its output"
finish
