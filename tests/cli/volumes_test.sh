#!/usr/bin/env bash
# The in-place append of corvex.exe when the current folder (where the temporary file is written)
# and the target lie on two volumes: the target is replaced in one step by a copy made beside it,
# and when that copy cannot be made (its volume is full) the target stays as it was, no copy is
# left beside it, and the merged temporary file stays in the current folder, as the message says.
#   volumes_test.sh CORVEX.EXE WINE
# Runs in a user and mount namespace of its own, with three small file systems (tmpfs) as drives,
# so it needs a Wine prefix and server of its own too: a server outside the namespace would not see
# the mounts. Skips where the machine allows no such namespace.
set -u
corvex=$1
wine=${2:?the Wine loader}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixtures=$here/../corpus
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
require_tool qpdf unshare mount

if [ "${CORVEX_VOLUMES_NAMESPACE:-}" != 1 ]; then
    unshare -Urm true 2>/dev/null || skip "no user and mount namespaces here to mount volumes in"
    CORVEX_VOLUMES_NAMESPACE=1 exec unshare -Urm bash "$0" "$@"
fi

case $corvex in /*) ;; *) corvex=$PWD/$corvex ;; esac
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvex-volumes.XXXXXX")
export WINEPREFIX=$scratch/prefix
cleanup() {
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    umount "$scratch"/here "$scratch"/there "$scratch"/small 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
for volume in here there small; do
    mkdir -p "$scratch/$volume"
    mount -t tmpfs -o size=4m tmpfs "$scratch/$volume" || fatal "cannot mount a tmpfs on $volume"
done
mkdir -p "$WINEPREFIX"
"$wine" cmd /c exit >/dev/null 2>&1 || "$wine" cmd /c exit >/dev/null 2>&1 ||
    fatal "the Wine prefix does not start"
ln -sfn "$scratch/there" "$WINEPREFIX/dosdevices/t:"
ln -sfn "$scratch/small" "$WINEPREFIX/dosdevices/s:"

target_file=lo-writer-trivial.pdf
input_file=pdfkit.pdf
expected_pages=$(($(qpdf --show-npages "$fixtures/$target_file") + $(qpdf --show-npages "$fixtures/$input_file")))
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# append FOLDER INPUT TARGET: corvex in FOLDER; sets status and err.
append() {
    (cd "$1" && "$wine" "$corvex" --quiet --append "$2" "$3") >"$scratch/out" 2>"$scratch/err"
    status=$?
    err=$(tr -d '\r' <"$scratch/err")
}
temporaries() { (cd "$1" && ls temp_* 2>/dev/null); }

# Both ways round: the current folder on one volume, the target on the other.
cp "$fixtures/$input_file" "$scratch/here/input.pdf"
cp "$fixtures/$target_file" "$scratch/there/target.pdf"
append "$scratch/here" input.pdf 'T:\target.pdf'
check "current folder to T:" "0:" "$status:$err"
check "current folder to T: pages" "$expected_pages" "$(qpdf --show-npages "$scratch/there/target.pdf")"

cp "$fixtures/$input_file" "$scratch/there/input.pdf"
cp "$fixtures/$target_file" "$scratch/here/target.pdf"
append "$scratch/there" input.pdf "$(windows_path "$scratch/here/target.pdf")"
check "T: to the other volume" "0:" "$status:$err"
check "T: to the other volume pages" "$expected_pages" "$(qpdf --show-npages "$scratch/here/target.pdf")"
for volume in here there; do
    check "temporary files left on $volume" "" "$(temporaries "$scratch/$volume")"
done

# The target's volume full but for a few KiB, fewer than the merged file needs: the copy beside
# the target fails part way.
rm -f "$scratch"/here/temp_*
cp "$fixtures/$target_file" "$scratch/small/target.pdf"
dd if=/dev/zero of="$scratch/small/filler" bs=4096 2>/dev/null
truncate -s -8192 "$scratch/small/filler"
append "$scratch/here" input.pdf 'S:\target.pdf'
check "full volume exit" 1 "$status"
# Wine reports the short write without a disk-full error, so the error number is not compared.
case $err in
"Unable to rename file: 'temp_"*".tmp' to 'S:\target.pdf', code: -1"*) ;;
*) fail "full volume message: '$err'" ;;
esac
cmp -s "$fixtures/$target_file" "$scratch/small/target.pdf" || fail "the target changed"
check "copies left beside the target" "" "$(temporaries "$scratch/small")"
left=$(temporaries "$scratch/here")
check "temporary files kept in the current folder" 1 "$(wc -w <<<"$left")"
if [ -n "$left" ]; then
    check "the kept temporary file's pages" "$expected_pages" \
        "$(qpdf --show-npages "$scratch/here/$left" 2>&1)"
fi

finish
