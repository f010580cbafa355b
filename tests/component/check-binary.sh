#!/usr/bin/env bash
# Checks a Windows binary without running it, so that the checks hold for the 32-bit build too
# where Wine cannot run it: its machine type (the build's width), its import table (system DLLs
# only: the C++ run time and zlib are linked in) and, for Corvex.dll, its export table (the four
# entry points by name, undecorated, as ordinals 1 to 4) and its identities: the GUIDs of the IDL
# in its code and in its type library, and the ProgIDs it registers. Every build checks against
# the same IDL and names, so the 32-bit and the 64-bit DLL are the same class.
#
#   check-binary.sh OBJDUMP FILE MACHINE [component IDL]
#
# MACHINE is i386 or x86-64; objcopy is taken from beside OBJDUMP.
set -uo pipefail
# shellcheck source=../support/assert.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/assert.sh"
objdump=$1
file=$2
machine=$3
name=$(basename "$file")
allowed=" kernel32.dll advapi32.dll ole32.dll oleaut32.dll msvcrt.dll bcrypt.dll "
progids=(Corvex.CorvexCom Corvex.CorvexCom.1)

table=$("$objdump" -p "$file") || fatal "cannot read $file with '$objdump'"
check "machine type of $name" "pei-$machine" "$(sed -n 's/.*file format //p' <<<"$table" | head -1)"
while read -r dll; do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    if [[ "$allowed" != *" $lower "* ]]; then
        fail "$name imports $dll"
    fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$table")

[ "${4:-}" = component ] || finish
idl=${5:?the IDL of the component}

expected=$'1 DllCanUnloadNow\n2 DllGetClassObject\n3 DllRegisterServer\n4 DllUnregisterServer'
# "[   0] +base[   1] ..." rows give the ordinals, "[   0] Name" rows the names.
ordinals=$(sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *\([0-9]*\)\].*/\2/p' <<<"$table")
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' \
    <<<"$table")
actual=$(paste -d ' ' <(echo "$ordinals") <(echo "$names"))
check "exports of $name" "$expected" "$actual"

sections=$(mktemp -d)
trap 'rm -rf "$sections"' EXIT
objcopy=${objdump%objdump}objcopy
for section in rdata rsrc; do
    "$objcopy" -O binary -j ".$section" "$file" "$sections/$section" ||
        fatal "cannot read section .$section of $name with '$objcopy'"
done

# contains SECTION PATTERN: the section holds the bytes (a grep -P pattern of \xNN escapes).
contains() { LC_ALL=C grep -qaP "$2" "$sections/$1"; }

# A GUID as it lies in memory: the first three fields little-endian, the rest byte by byte.
guid_pattern() {
    local hex=${1//-/} order="6 4 2 0 10 8 14 12 16 18 20 22 24 26 28 30" at pattern=
    for at in $order; do
        pattern+="\\x${hex:$at:2}"
    done
    printf '%s' "$pattern"
}

guids=$(grep -o 'uuid([0-9A-Fa-f-]*)' "$idl" | sed 's/uuid(\(.*\))/\1/')
[ "$(wc -l <<<"$guids")" = 3 ] || fail "expected the interface, library and class GUIDs in $idl"
for guid in $guids; do
    contains rdata "$(guid_pattern "$guid")" || fail "$name: the code lacks {$guid}"
    contains rsrc "$(guid_pattern "$guid")" || fail "$name: the type library lacks {$guid}"
done
# The registration table's strings are UTF-16; the terminating zero tells the two ProgIDs apart.
for progid in "${progids[@]}"; do
    pattern=$(sed 's/\./\\./g; s/\(\\\?.\)/\1\\x00/g' <<<"$progid")
    contains rdata "${pattern}\\x00\\x00" || fail "$name does not register the ProgID $progid"
done
finish
