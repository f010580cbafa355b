#!/usr/bin/env bash
# The joins of corvex.exe when the current folder and the file they replace lie on two volumes:
# the join is written to a temporary file beside that file, on its own volume, never in the current
# folder, and replaces it in one step. When its volume is full, the join fails with the write error
# of that temporary file, the file it would replace (an in-place target, an existing OUTPUT) stays
# as it was, and no temporary file is left on either volume.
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
    # A user namespace may be allowed where mounting in it is not: try the very mount the test makes.
    probe=$(mktemp -d "${TMPDIR:-/tmp}/corvex-volumes-probe.XXXXXX")
    unshare -Urm mount -t tmpfs -o size=1m tmpfs "$probe" 2>/dev/null
    probed=$?
    rmdir "$probe"
    [ $probed = 0 ] || skip "no user and mount namespaces here to mount volumes in"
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

# append FOLDER ARGUMENTS...: corvex --quiet in FOLDER; sets status and err.
append() {
    local folder=$1
    shift
    (cd "$folder" && "$wine" "$corvex" --quiet "$@") >"$scratch/out" 2>"$scratch/err"
    status=$?
    err=$(tr -d '\r' <"$scratch/err")
}
temporaries() { (cd "$1" && ls temp_* 2>/dev/null); }

# Both ways round: the current folder on one volume, the target on the other.
cp "$fixtures/$input_file" "$scratch/here/input.pdf"
cp "$fixtures/$target_file" "$scratch/there/target.pdf"
append "$scratch/here" --append input.pdf 'T:\target.pdf'
check "current folder to T:" "0:" "$status:$err"
check "current folder to T: pages" "$expected_pages" "$(qpdf --show-npages "$scratch/there/target.pdf")"

cp "$fixtures/$input_file" "$scratch/there/input.pdf"
cp "$fixtures/$target_file" "$scratch/here/target.pdf"
append "$scratch/there" --append input.pdf "$(windows_path "$scratch/here/target.pdf")"
check "T: to the other volume" "0:" "$status:$err"
check "T: to the other volume pages" "$expected_pages" "$(qpdf --show-npages "$scratch/here/target.pdf")"
for volume in here there; do
    check "temporary files left on $volume" "" "$(temporaries "$scratch/$volume")"
done

# The target's volume full but for a few KiB, fewer than the merged file needs: the update
# written after the target's bytes, or the temporary file beside the target, fails part way
# and the target is as it was.
cp "$fixtures/$target_file" "$scratch/small/target.pdf"
cp "$fixtures/$target_file" "$scratch/small/out.pdf"
dd if=/dev/zero of="$scratch/small/filler" bs=4096 2>/dev/null
truncate -s -8192 "$scratch/small/filler"
for form in "--append input.pdf S:\target.pdf" "--append --rewrite input.pdf S:\target.pdf" \
    "input.pdf input.pdf S:\out.pdf"; do
    # shellcheck disable=SC2086 # the form is words
    append "$scratch/here" $form
    check "full volume exit ($form)" 1 "$status"
    # Wine reports the short write without a disk-full error, so the error number is not compared.
    # The update names the target it writes to, the rewrite its temporary file, the join OUTPUT.
    case "$form|$err" in
    "--append input.pdf"*"|Write error on output file: 'S:\target.pdf', err no: "*) ;;
    "--append --rewrite"*"|Write error on output file: 'S:\temp_"*".tmp', err no: "*) ;;
    "input.pdf"*"|Write error on output file: 'S:\out.pdf', err no: "*) ;;
    *) fail "full volume message ($form): '$err'" ;;
    esac
    for name in target out; do
        cmp -s "$fixtures/$target_file" "$scratch/small/$name.pdf" || fail "$name.pdf changed"
    done
    check "temporary files left beside the target ($form)" "" "$(temporaries "$scratch/small")"
    check "temporary files left in the current folder ($form)" "" "$(temporaries "$scratch/here")"
done

finish
