#!/usr/bin/env bash
# Joins of inputs past 2 and 4 GiB, end to end: generated files that are
# mostly one stream of zeros (holes, so they take no disk space), with
# objects after it.
#   bigfiles_test.sh CORVEX [RUNNER...]
# Natively: a 2.5 GiB first and a 4.5 GiB second input (also compact), the
# 4.5 GiB one first, in-place appends to it (an update and a rewrite), and
# outputs that would pass ten-digit offsets. With a RUNNER (Wine) one join of a small file and the 4.5 GiB one:
# Windows outputs are written without holes, so the output's 4.5 GiB of
# zeros are real writes there.
set -u
corvex="$1"
shift
runner=("$@")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool qpdf python3

case "$corvex" in /*) ;; *) corvex="$PWD/$corvex" ;; esac
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

GiB=$((1024 * 1024 * 1024))
FourGiB=$((4 * GiB))
make_pdf() { python3 "$here/make-big-pdf.py" "$@" || fatal "cannot make $1"; }
make_pdf small.pdf 20000 SMALL
make_pdf big25.pdf $((GiB * 5 / 2)) BIGA --indirect-length
make_pdf big45.pdf $((GiB * 9 / 2)) BIGB --xref-stream

run() { # runs corvex; sets status and err
    "${runner[@]}" "$corvex" --quiet "$@" >stdout.txt 2>stderr.txt
    status=$?
    err="$(tr -d '\r' <stderr.txt)"
}

# The labels the pages draw, in page order, one line each.
page_labels()
{
    local file=$1 content
    for content in $(qpdf --show-pages "$file" | sed -n 's/^    \([0-9]*\) 0 R$/\1/p'); do
        printf '%s\n' "$(qpdf --show-object="$content" --filtered-stream-data "$file" |
            sed -n 's/.*(\(.*\)).*/\1/p')"
    done
}

# The output has the pages of both inputs, in order, and the second input's
# page, its content and its page tree lie past 4 GiB when far is given (its
# font repeats the first's and is left out).
check_join()
{
    local what=$1 file=$2 expected=$3 far=${4:-}
    check "$what: exit" "0:" "$status:$err"
    check "$what: pages" "$expected" "$(page_labels "$file" | tr '\n' ' ')"
    if [ -n "$far" ]; then
        local beyond
        beyond=$(qpdf --show-xref "$file" | awk -v limit="$FourGiB" \
            '$NF + 0 > limit { n++ } END { print n + 0 }')
        [ "$beyond" -ge 3 ] || fail "$what: $beyond objects past 4 GiB, expected at least three"
    fi
}

check_structure()
{
    qpdf --check "$1" >check.txt 2>&1 || fail "$2: qpdf --check: $(tail -3 check.txt)"
}

if [ ${#runner[@]} -gt 0 ]; then
    run small.pdf big45.pdf out.pdf
    check_join "small, then 4.5 GiB" out.pdf "SMALL BIGB " far
    rm -f out.pdf
    finish
fi

run big25.pdf big45.pdf out.pdf
check_join "2.5 GiB, then 4.5 GiB" out.pdf "BIGA BIGB " far
check_structure out.pdf "2.5 GiB, then 4.5 GiB"
rm -f out.pdf

# The compact output: the stream data copied as in the default one, the
# cross-reference stream's offsets past 4 GiB.
run --compact big25.pdf big45.pdf out.pdf
check_join "compact: 2.5 GiB, then 4.5 GiB" out.pdf "BIGA BIGB " far
check_structure out.pdf "compact: 2.5 GiB, then 4.5 GiB"
rm -f out.pdf

run big45.pdf small.pdf out.pdf
check_join "4.5 GiB, then small" out.pdf "BIGB SMALL "
rm -f out.pdf

run small.pdf big25.pdf out.pdf
check_join "small, then 2.5 GiB" out.pdf "SMALL BIGA "
rm -f out.pdf

# An update after the 4.5 GiB file's cross-reference stream: a stream
# section too, whose offsets have no ten-digit bound.
cp --sparse=always big45.pdf target.pdf
run --append big25.pdf target.pdf
check_join "2.5 GiB appended to 4.5 GiB as an update" target.pdf "BIGB BIGA " far
check_structure target.pdf "2.5 GiB appended to 4.5 GiB as an update"
rm -f target.pdf

# The whole rewrite, which ends in a classic table.
cp --sparse=always big45.pdf target.pdf
run --append --rewrite big25.pdf target.pdf
check_join "2.5 GiB appended to 4.5 GiB, rewritten" target.pdf "BIGB BIGA " far

# Past ten-digit offsets: the second input's objects would start past
# 9,999,999,999, which the classic table the rewrite wrote cannot hold, nor
# a rewrite's. The update written so far is cut off again: the target has
# its length and its last bytes, and nothing is left behind.
make_pdf huge.pdf $((GiB * 11 / 2)) HUGE
before="$(stat -c '%s %i' target.pdf) $(tail -c 65536 target.pdf | md5sum)"
run --append huge.pdf target.pdf
check "update past ten digits" "1:Output file too large: 'target.pdf'" "$status:$err"
check "update past ten digits: target kept" "$before" \
    "$(stat -c '%s %i' target.pdf) $(tail -c 65536 target.pdf | md5sum)"
run --append --rewrite huge.pdf target.pdf
# The message names the temporary file that the merge was written to.
check "in place past ten digits" "1:Output file too large: 'temp_" "${status}:${err%%[0-9]*}"
check "in place past ten digits: target kept" "$before" \
    "$(stat -c '%s %i' target.pdf) $(tail -c 65536 target.pdf | md5sum)"
check "in place past ten digits: nothing left" "huge.pdf target.pdf" \
    "$(ls -- *.pdf *.tmp 2>/dev/null | grep -v -e '^small' -e '^big' | tr '\n' ' ' | sed 's/ $//')"
rm -f target.pdf
run big45.pdf huge.pdf out.pdf
check "join past ten digits" "1:Output file too large: 'out.pdf'" "$status:$err"
[ -e out.pdf ] && fail "join past ten digits: out.pdf left behind"
finish
