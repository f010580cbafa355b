#!/usr/bin/env bash
# File names in any script through the command line: joins and in-place appends of files named in
# Greek, Japanese and with an emoji, the messages that carry such a name, and list files in UTF-8
# (with and without a byte-order mark) and in the ANSI code page.
#   paths_test.sh CORVEX [RUNNER...]
# RUNNER (wine, for corvex.exe) is put in front of every call. Under Wine the ANSI code page is
# Windows-1252: wine-test.sh pins the locale and checks it. Paths are relative to a scratch folder.
set -u
corvex=$1
shift
runner=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$here/../fixtures/merge
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool qpdf

case $corvex in /*) ;; *) corvex=$PWD/$corvex ;; esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

greek=Ελληνικά.pdf
japanese=日本語の文書.pdf
emoji=😀-smile.pdf
cp "$fixtures/plain-a.pdf" "$greek"
cp "$fixtures/plain-b.pdf" "$japanese"
cp "$fixtures/font-mapped-b.pdf" "$emoji"

run() { # runs corvex; sets status, out, err
    "${runner[@]}" "$corvex" "$@" >stdout.txt 2>stderr.txt
    status=$?
    out=$(tr -d '\r' <stdout.txt)
    err=$(tr -d '\r' <stderr.txt)
}
pages() { qpdf --show-npages "$1" 2>/dev/null; }

# A join, its console text (UTF-8 on a pipe) and the output's pages.
run "$greek" "$japanese" "$emoji-joined.pdf"
check "join exit" 0 "$status"
check "join console" "
Appending file: $greek and file: '$japanese' to output file: '$emoji-joined.pdf'
Processing.
Done." "$out"
check "join pages" 2 "$(pages "$emoji-joined.pdf")"

# In place: a missing target becomes a copy, then each input is appended.
target=Κοινό-目標-🎯.pdf
run --quiet --append "$greek" "$target"
check "append absent" "0:File doesn't exist: '$target'" "$status:$out"
for input in "$japanese" "$emoji"; do
    run --quiet --append "$input" "$target"
    check "append $input" 0 "$status"
done
check "appended pages" 3 "$(pages "$target")"
check "no temporary file left" "" "$(ls temp_* 2>/dev/null)"

# The result string carries the name as it was given.
run --quiet "$greek" "λείπει-😀.pdf" unused.pdf
check "missing input" "1:Can't open file: 'λείπει-😀.pdf', err no: 2" "$status:$err"

# List files: UTF-8 lines with and without a byte-order mark, and lines in the ANSI code page
# (Windows-1252 e acute), as lists were written before. The ANSI line names "café.pdf": under
# Windows that file has the name converted from the code page; elsewhere the bytes are the name.
if [ ${#runner[@]} -gt 0 ]; then
    cp "$fixtures/plain-b.pdf" café.pdf
else
    cp "$fixtures/plain-b.pdf" $'caf\xe9.pdf'
fi
ansi=$'caf\xe9.pdf'
list_cases=(
    "utf8|$greek\r\n$japanese\r\n$emoji\r\n|3"
    "utf8-bom|\xef\xbb\xbf$emoji\n$greek\n|2"
    "ansi|$ansi\r\n$ansi\r\n|2"
    "mixed|\xef\xbb\xbf$ansi\r\n$japanese\r\n|2"
)
for case in "${list_cases[@]}"; do
    IFS='|' read -r name lines expected <<<"$case"
    printf "$lines" >"list-$name.txt"
    run --quiet --append "list-$name.txt" "listed-$name-😀.pdf"
    check "list $name" "0:" "$status:$err"
    check "list $name pages" "$expected" "$(pages "listed-$name-😀.pdf")"
done

# In a Windows console the text is written as UTF-16, so the names read right there; a narrow
# write would show them in the console's code page. script(1) gives the program a terminal, which
# Wine turns into a console; its drawing codes and line ends are dropped before the comparison.
# Wine's console shows no character beyond the first 65536 (the emoji), so that is not compared.
if [ ${#runner[@]} -gt 0 ]; then
    require_tool script
    # A join (progress on standard output), then a failure (its message on standard error).
    printf -v join '%q ' "${runner[@]}" "$corvex" "$greek" "$japanese" console.pdf
    printf -v failure '%q ' "${runner[@]}" "$corvex" "$greek" "Ἀθῆναι-東京.pdf" unused.pdf
    # The console may draw a blank as a cursor move: blanks are dropped too.
    shown=$(SHELL=/bin/bash script -qec "$join; $failure" /dev/null </dev/null |
        sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r\n ')
    for expected in "Appendingfile:${greek}andfile:'$japanese'" \
        "Can'topenfile:'Ἀθῆναι-東京.pdf',errno:2"; do
        case $shown in
        *"$expected"*) ;;
        *) fail "console text lacks '$expected': '$shown'" ;;
        esac
    done
fi

finish
