#!/usr/bin/env bash
# Checks a Windows binary's import table (system DLLs only: the C++ run time
# and zlib are linked in) and, for Corvex.dll, its export table (the four
# entry points by name, undecorated, as ordinals 1 to 4).
#
#   check-binary.sh OBJDUMP FILE [exports]
set -uo pipefail
# shellcheck source=../support/assert.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/assert.sh"
objdump=$1
file=$2
allowed=" kernel32.dll advapi32.dll ole32.dll oleaut32.dll msvcrt.dll bcrypt.dll "

table=$("$objdump" -p "$file") || fatal "cannot read $file with '$objdump'"
while read -r dll; do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    if [[ "$allowed" != *" $lower "* ]]; then
        fail "$(basename "$file") imports $dll"
    fi
done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$table")

if [ "${3:-}" = exports ]; then
    expected=$'1 DllCanUnloadNow\n2 DllGetClassObject\n3 DllRegisterServer\n4 DllUnregisterServer'
    # "[   0] +base[   1] ..." rows give the ordinals, "[   0] Name" rows the names.
    ordinals=$(sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *\([0-9]*\)\].*/\2/p' <<<"$table")
    names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' \
        <<<"$table")
    actual=$(paste -d ' ' <(echo "$ordinals") <(echo "$names"))
    check "exports of $(basename "$file")" "$expected" "$actual"
fi
finish
