#!/usr/bin/env bash
# The merge commands of corvex, end to end: exit statuses, console text,
# standard error, in-place appends (also several at once) and list files.
#   merge_cli_test.sh CORVEX [RUNNER...]
# RUNNER (for instance wine) is put in front of every call of CORVEX. Paths
# are relative to a scratch folder, so they read the same under any runner.
set -u
corvex="$1"
shift
runner=("$@")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fixtures="$here/../fixtures/merge"
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool qpdf

case "$corvex" in /*) ;; *) corvex="$PWD/$corvex" ;; esac
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
cp "$fixtures/plain-a.pdf" a.pdf
cp "$fixtures/plain-b.pdf" b.pdf
cp "$fixtures/font-mapped-b.pdf" c.pdf
# AES-256 (revision 6): CNG has every algorithm of it, also under Wine.
encrypted="$here/../fixtures/encryption"
cp "$encrypted/aes-256-user.pdf" user.pdf
cp "$encrypted/aes-256-no-assembly.pdf" no-assembly.pdf

run() { # runs corvex; sets status, out, err
    "${runner[@]}" "$corvex" "$@" >stdout.txt 2>stderr.txt
    status=$?
    out="$(cat stdout.txt; printf x)"
    out="${out%x}"
    err="$(tr -d '\r' <stderr.txt)" # a Windows program ends its lines with CR LF
}
pages() { qpdf --show-npages "$1" 2>/dev/null; }

run a.pdf b.pdf out.pdf
check "merge exit" 0 "$status"
printf -v expected "\r\nAppending file: a.pdf and file: 'b.pdf' to output file: 'out.pdf'\r\nProcessing.\r\nDone.\r\n"
check "merge console" "$expected" "$out"
check "merge pages" 2 "$(pages out.pdf)"

run --quiet a.pdf b.pdf -oquiet.pdf
check "quiet exit" 0 "$status"
check "quiet console" "" "$out"
check "-o output same bytes" "$(cat out.pdf | od -c)" "$(cat quiet.pdf | od -c)"

# --compact in both forms: object streams and a cross-reference stream.
run --quiet --compact a.pdf b.pdf compact.pdf
check "compact exit" "0:" "$status:$err"
check "compact pages" 2 "$(pages compact.pdf)"
check "compact table" "1" "$(qpdf --show-xref compact.pdf | grep -c -m1 compressed)"
cp a.pdf compact-target.pdf
run --quiet --compact --append b.pdf compact-target.pdf
check "compact append" "0:2:1" "$status:$(pages compact-target.pdf):$(qpdf --show-xref compact-target.pdf | grep -c -m1 compressed)"
run --quiet --compact -o compact-many.pdf a.pdf b.pdf c.pdf
check "compact many inputs" "0:3:1" "$status:$(pages compact-many.pdf):$(qpdf --show-xref compact-many.pdf | grep -c -m1 compressed)"

run --quiet a.pdf missing.pdf out2.pdf
check "failure exit" 1 "$status"
check "failure stderr" "Can't open file: 'missing.pdf', err no: 2" "$err"

run a.pdf b.pdf -xout.pdf
check "wrong output argument" "1:Wrong program parameteres in output file, must precede with -o" "$status:$err"

run a.pdf b.pdf
check "usage exit" 2 "$status"
run --append a.pdf b.pdf c.pdf
check "append usage exit" 2 "$status"

run --quiet --append b.pdf target.pdf
check "append absent exit" 0 "$status"
printf -v expected "File doesn't exist: 'target.pdf'\r\n"
check "append absent console" "$expected" "$out"
check "append absent copy" "$(od -c < b.pdf)" "$(od -c < target.pdf)"
run --quiet --append a.pdf target.pdf
check "append present exit" 0 "$status"
check "append present pages" 2 "$(pages target.pdf)"
check "no temporary file left" "" "$(ls temp_* 2>/dev/null)"

# Appends to one target from several processes at once: each waits while
# another holds the target, so every one lands.
cp a.pdf shared.pdf
for n in 1 2 3 4; do
    "${runner[@]}" "$corvex" --quiet --append b.pdf shared.pdf >"shared-$n.txt" 2>&1 &
done
wait
check "appends at once" "5::::" \
    "$(pages shared.pdf):$(cat shared-1.txt):$(cat shared-2.txt):$(cat shared-3.txt):$(cat shared-4.txt)"

# A target that replacing would change beyond its content is refused, untouched: one with
# other hard links (they would keep the old file) when it is rewritten, and a read-only one,
# which on POSIX systems root may write all the same (under a runner such as Wine, a Windows
# program refuses it). An update is written in the one file that every link names.
cp a.pdf linked.pdf
ln linked.pdf other-name.pdf
run --quiet --append --rewrite b.pdf linked.pdf
check "hard-linked target" \
    "1:File has other hard links, which replacing it would split: 'linked.pdf'; nothing was written:1" \
    "$status:$err:$(pages other-name.pdf)"
run --quiet --append b.pdf linked.pdf
check "hard-linked target updated" "0::2" "$status:$err:$(pages other-name.pdf)"
if [ "$(id -u)" != 0 ] || [ ${#runner[@]} -gt 0 ]; then
    cp a.pdf read-only.pdf
    chmod 444 read-only.pdf
    run --quiet --append b.pdf read-only.pdf
    check "read-only target" \
        "1:Unable to remove file: 'read-only.pdf', code: -1 - The path specifies a read-only file.:1" \
        "$status:$err:$(pages read-only.pdf)"
fi

printf 'a.pdf\r\nb.pdf\r\nc.pdf\r\n' > list.txt
run --quiet list.txt "" listed.pdf
check "list exit" 0 "$status"
check "list pages" 3 "$(pages listed.pdf)"
# A SECOND beside a list is no part of the list: refused, nothing written.
run --quiet list.txt b.pdf refused.pdf
check "list with SECOND" "2:" "$status:$(ls refused.pdf 2>/dev/null)"
printf 'a.pdf\nmissing.pdf\nb.pdf\n' > stop.txt
run --quiet --append stop.txt stopped.pdf
check "list stops" "1:Can't open file: 'missing.pdf', err no: 2:1" "$status:$err:$(pages stopped.pdf)"
printf 'a.pdf\nb.pdf\nc.pdf\nmissing.pdf\nb.pdf\n' > late-stop.txt
run --quiet --append late-stop.txt late-stopped.pdf
check "list stops after joins" "1:Can't open file: 'missing.pdf', err no: 2:3" \
    "$status:$err:$(pages late-stopped.pdf)"
: > empty.txt
run --quiet --append empty.txt untouched.pdf
check "empty list" "0:" "$status:$(ls untouched.pdf 2>/dev/null)"

# Encrypted inputs: the password opens them, as user or owner password, in
# both forms and in lists; assembly forbidden needs the owner's.
run --quiet user.pdf a.pdf locked.pdf
check "no password" "1:PDF file is encrypted" "$status:$err"
run --quiet --password=wrong a.pdf user.pdf locked.pdf
check "wrong password" "1:PDF file is encrypted" "$status:$err"
run --quiet --password=user user.pdf a.pdf opened.pdf
check "user password" "0:2" "$status:$(pages opened.pdf)"
check "joined output not encrypted" "File is not encrypted" \
    "$(qpdf --show-encryption opened.pdf 2>&1 | head -n 1)"
run --quiet --password=owner --append user.pdf opened.pdf
check "owner password, in place" "0:3" "$status:$(pages opened.pdf)"
printf 'user.pdf\nb.pdf\n' > encrypted.txt
run --quiet --password=user --append encrypted.txt listed-encrypted.pdf
check "password in a list" "0:2" "$status:$(pages listed-encrypted.pdf)"
run --quiet a.pdf no-assembly.pdf assembled.pdf
check "assembly forbidden" "1:PDF file does not permit assembly: 'no-assembly.pdf'" "$status:$err"
run --quiet --password=owner a.pdf no-assembly.pdf assembled.pdf
check "assembly with the owner password" "0:2" "$status:$(pages assembled.pdf)"

run --help
check "help exit" 0 "$status"
case "$out" in *"--append INPUT TARGET"*) ;; *) check "help text" "merge usage" "$out" ;; esac

finish
