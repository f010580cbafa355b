#!/usr/bin/env bash
# Tests of the corvex command line: options, exit statuses, messages, and
# the diagnostic output judged by qpdf.
#
#   cli_test.sh CORVEX [RUNNER...]
#
# CORVEX is the program; RUNNER, when given, is put in front of it (wine, for
# corvex.exe). The corpus is CORVEX_CORPUS, else the repository's tests/corpus.
# Files are passed to corvex as names relative to the folder they are in, so
# the same script works for a program that runs under Wine.
set -u

corvex=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool qpdf
corpus=${CORVEX_CORPUS:-$here/../corpus}
corpus=$(cd "$corpus" && pwd)
fixtures=$here/../fixtures/pdf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run DIR ARGS...: corvex in DIR; sets status, and out and err (files in $work).
run() {
    local dir=$1
    shift
    (cd "$dir" && timeout 60 "${runner[@]}" "$corvex" "$@") >"$work/out" 2>"$work/err"
    status=$?
    # corvex itself never ends with status 1 and nothing on standard error,
    # nor with the dynamic loader's own complaint; under Wine that is the
    # runner failing now and then to start or to end the program. These
    # commands only read, so running them once more is safe.
    if [ ${#runner[@]} -gt 0 ] && { { [ "$status" -eq 1 ] && [ ! -s "$work/err" ]; } ||
        grep -q '^Inconsistency detected by ld.so' "$work/err"; }; then
        echo "note: the runner failed (status $status); running once more: $*" >&2
        (cd "$dir" && timeout 60 "${runner[@]}" "$corvex" "$@") >"$work/out" 2>"$work/err"
        status=$?
    fi
    tr -d '\r' <"$work/err" >"$work/err.txt"
}

expect_status() { # WANTED WHAT
    [ "$status" -eq "$1" ] ||
        fail "$2: exit status $status, wanted $1; stderr '$(head -c 300 "$work/err.txt")'"
}

expect_err() { # TEXT WHAT: standard error is exactly TEXT
    [ "$(cat "$work/err.txt")" = "$1" ] || fail "$2: stderr '$(head -c 300 "$work/err.txt")', wanted '$1'"
}

expect_out() { # TEXT WHAT: standard output is exactly TEXT
    [ "$(cat "$work/out")" = "$1" ] || fail "$2: stdout '$(head -c 300 "$work/out")', wanted '$1'"
}

# --help, --version and usage errors.
run . --version
expect_status 0 "--version"
grep -Eq '^corvex [0-9]+(\.[0-9]+)+$' "$work/out" || fail "--version prints '$(cat "$work/out")'"
run . --help
expect_status 0 "--help"
grep -q -- '--show-xref' "$work/out" || fail "--help does not describe --show-xref"
usage_cases=(
    ""
    "--show-xref"
    "--bogus x.pdf"
    "--show-object=abc lo-writer-trivial.pdf"
    "--show-object=99999999999 lo-writer-trivial.pdf"
    "--show-object=1 --show-xref lo-writer-trivial.pdf"
    "--filtered-stream-data lo-writer-trivial.pdf"
    "--show-xref a.pdf b.pdf"
)
for args in "${usage_cases[@]}"; do
    # shellcheck disable=SC2086
    run "$corpus" $args
    expect_status 2 "usage error '$args'"
    grep -q '^usage: ' "$work/err.txt" || fail "usage error '$args' prints no usage line"
    [ -s "$work/out" ] && fail "usage error '$args' writes to stdout"
done

# Refused files: the reader's own message, exit status 2, nothing on stdout.
refused_cases=(
    "enc-lo-userpw.pdf|PDF file is encrypted"
    "gen-enc-rc4-128-userpw.pdf|PDF file is encrypted"
    "--password=wrong gen-enc-aes256.pdf|PDF file is encrypted"
    "$fixtures/unrepairable.pdf|PDF file was damaged"
    "missing.pdf|Can't open file: 'missing.pdf', err no: 2"
)
for case in "${refused_cases[@]}"; do
    file=${case%%|*}
    # shellcheck disable=SC2086
    run "$corpus" --show-xref $file
    expect_status 2 "$file"
    expect_err "${case#*|}" "$file"
    [ -s "$work/out" ] && fail "$file: output on stdout"
done

# Wine's bcrypt has no RC4, and revisions 2 to 4 check every password with
# it: under Wine those files are refused as encrypted (Windows itself has
# RC4). This says whether that is so for a file.
needs_missing_rc4() { # FILE
    local revision
    [ ${#runner[@]} -gt 0 ] || return 1
    revision=$(qpdf --show-encryption "$corpus/$1" 2>/dev/null | sed -n 's/^R = //p')
    [ -n "$revision" ] && [ "$revision" -le 4 ]
}

# Every corpus file: opens or is refused as its manifest says, no crash, no
# hang; every damaged one of the corpus opens once repaired, and --check
# tells the three apart.
while IFS=$'\t' read -r file _ _ _ _ _ _ _ _ _ expect _; do
    [ "$file" = file ] && continue
    run "$corpus" --show-xref "$file"
    if [ "$expect" = open ] && needs_missing_rc4 "$file"; then
        echo "skip: $file: RC4 under Wine"
        expect=encrypted
    fi
    case $expect in
    open | damaged) expect_status 0 "$file" ;;
    encrypted) expect_status 2 "$file"; expect_err "PDF file is encrypted" "$file" ;;
    *) fail "$file: unknown expectation $expect" ;;
    esac
    run "$corpus" --check "$file"
    case $expect in
    open) expect_status 0 "--check $file"; expect_out "'$file': opens as it stands" "--check $file" ;;
    damaged) expect_status 3 "--check $file"; grep -q "^'$file': opens after repair: ." "$work/out" ||
        fail "--check $file: $(cat "$work/out")" ;;
    encrypted) expect_status 2 "--check $file"
        expect_out "'$file': does not open: PDF file is encrypted" "--check $file" ;;
    esac
done <"$corpus/manifest.tsv"
run "$corpus" --check dmg-startxref-beyond-eof.pdf
expect_out "'dmg-startxref-beyond-eof.pdf': opens after repair: Couldn't parse an xref" "--check reason"
run "$fixtures" --check unrepairable.pdf
expect_status 2 "--check unrepairable.pdf"
expect_out "'unrepairable.pdf': does not open: PDF file was damaged" "--check unrepairable.pdf"
run "$fixtures" --check missing.pdf
expect_status 2 "--check missing.pdf"
expect_out "'missing.pdf': does not open: Can't open file: 'missing.pdf', err no: 2" "--check missing.pdf"

# --show-object: one line of PDF syntax; null for what is not there.
object_cases=(
    "1|<< /Pages 2 0 R /Type /Catalog /Z [ 1 -2.5 <6162> /A#20B true null << >> [] 4 0 R ] >>"
    "2|<< /Count 0 /Kids [] /Type /Pages >>"
    "3|<< /Length 5 >>"
    "4|<6f6e65206c696e65>"
    "0|null"
    "77|null"
)
for case in "${object_cases[@]}"; do
    run "$fixtures" --show-object="${case%%|*}" show-object.pdf
    expect_status 0 "--show-object=${case%%|*}"
    expect_out "${case#*|}" "--show-object=${case%%|*}"
done
run "$fixtures" --show-object=3 --filtered-stream-data show-object.pdf
expect_out "hello" "--filtered-stream-data of an unfiltered stream"
run "$fixtures" --show-object=1 --filtered-stream-data show-object.pdf
expect_status 2 "--filtered-stream-data of a dictionary"
expect_err "corvex: object 1 is not a stream" "--filtered-stream-data of a dictionary"
# Reals keep every digit that tells them apart.
run "$corpus" --show-object=1 lo-writer-trivial.pdf
grep -q '/MediaBox \[ 0 0 595.303937007874 841.889763779528 \]' "$work/out" ||
    fail "reals of lo-writer-trivial.pdf: '$(cat "$work/out")'"
# A compressed object (the catalog of this file, object 34, is in object stream 1).
run "$corpus" --show-object=34 gen-objstm-tcpdf.pdf
expect_status 0 "compressed catalog"
grep -q '/Type /Catalog' "$work/out" || fail "compressed catalog: '$(cat "$work/out")'"

# Encrypted files: strings and streams shown decrypted, with the password
# when they need one.
run "$corpus" --show-object=2 gen-enc-aes256.pdf
expect_status 0 "Info of gen-enc-aes256.pdf"
date=$(qpdf --show-object=2 "$corpus/gen-enc-aes256.pdf" | sed -n 's/.*(\(.*\)).*/\1/p')
expect_out "<< /CreationDate <$(printf %s "$date" | od -An -tx1 | tr -d ' \n')> >>" "Info of gen-enc-aes256.pdf"
if needs_missing_rc4 gen-enc-rc4-128-userpw.pdf; then
    echo "skip: --password with gen-enc-rc4-128-userpw.pdf: RC4 under Wine"
else
    run "$corpus" --password=user --show-object=6 --filtered-stream-data gen-enc-rc4-128-userpw.pdf
    qpdf --password=user --show-object=6 --filtered-stream-data \
        "$corpus/gen-enc-rc4-128-userpw.pdf" >"$work/qpdf"
    cmp -s "$work/out" "$work/qpdf" || fail "--password=user: stream 6 differs from qpdf's"
fi

# Against qpdf: entries line for line, and decoded stream data byte for byte.
for file in hybrid-word.pdf hybrid-30p-outlines.pdf gen-junk100-xrefstream.pdf \
    incr-mixed-linearized.pdf gen-incr-2rev-mixed-noinfo.pdf xref-tiff-predictor.pdf \
    lo-writer-trivial.pdf; do
    run "$corpus" --show-xref "$file"
    qpdf --show-xref "$corpus/$file" >"$work/qpdf" 2>/dev/null
    cmp -s "$work/out" "$work/qpdf" || fail "--show-xref $file differs from qpdf"
done
# A repaired table is the one qpdf rebuilds for the same damage.
for file in dmg-garbage-in-xref.pdf dmg-gen-startxref-off.pdf dmg-gen-startxref-zero.pdf \
    dmg-startxref-beyond-eof.pdf dmg-no-startxref.pdf; do
    run "$corpus" --show-xref "$file"
    qpdf --show-xref "$corpus/$file" >"$work/qpdf" 2>/dev/null
    cmp -s "$work/out" "$work/qpdf" || fail "--show-xref of repaired $file differs from qpdf"
done
# Streams: xref stream with the TIFF predictor, xref stream with PNG Up
# rows, object streams, Flate content streams and an unfiltered one.
stream_cases=(
    "gen-objstm-tcpdf.pdf|1"
    "lo-writer-trivial.pdf|2"
    "hybrid-word.pdf|29"
    "gdocs-document.pdf|13"
    "gen-enc-aes256.pdf|6"
    "enc-aes256-objstm.pdf|70"
)
needs_missing_rc4 gen-enc-rc4-40.pdf || stream_cases+=("gen-enc-rc4-40.pdf|5")
# The cross-reference streams: the object that startxref points at.
for file in xref-tiff-predictor.pdf gen-objstm-tcpdf.pdf gen-incr-xrefstream.pdf; do
    offset=$(tail -c 64 "$corpus/$file" | grep -a -A1 startxref | tail -n1 | tr -d '\r')
    num=$(tail -c +"$((offset + 1))" "$corpus/$file" | head -c 20 | grep -a -o '^[0-9]*')
    stream_cases+=("$file|$num")
done
for case in "${stream_cases[@]}"; do
    file=${case%%|*}
    num=${case#*|}
    run "$corpus" --show-object="$num" --filtered-stream-data "$file"
    qpdf "$corpus/$file" --show-object="$num" --filtered-stream-data >"$work/qpdf" 2>/dev/null
    [ -s "$work/qpdf" ] || fail "qpdf gives no data for $file object $num"
    cmp -s "$work/out" "$work/qpdf" || fail "stream data of $file object $num differs from qpdf"
done

finish
