#!/usr/bin/env bash
# The Debian package: made by cpack from the build, installed with dpkg -i,
# and then `corvex --version` and `man -w corvex` work from it. The package
# is removed again afterwards, unless corvex was installed before the test.
#   deb_test.sh BUILD_DIR VERSION
# Needs root (dpkg -i); reports itself skipped (77) without it.
set -u
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/assert.sh
. "$here/../support/assert.sh"
[ "$(id -u)" -eq 0 ] || skip "dpkg -i needs root"
require_tool cpack
require_tool man
work=$(mktemp -d)
installed_before=$(dpkg-query -W -f='${Status}' corvex 2>/dev/null | grep -c "install ok installed")
cleanup() {
    [ "$installed_before" -eq 0 ] && dpkg -r corvex >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    fatal "cpack: $(tail -5 "$work/cpack.log")"
package=$(ls "$work"/corvex_*.deb 2>/dev/null | head -1)
[ -n "$package" ] || fatal "cpack made no .deb"
dpkg -i "$package" >"$work/dpkg.log" 2>&1 || fatal "dpkg -i: $(tail -5 "$work/dpkg.log")"
check "installed --version" "corvex $version" "$(/usr/bin/corvex --version)"
check "man -w" "/usr/share/man/man1/corvex.1.gz" "$(man -w corvex 2>&1)"
[ -f /usr/share/bash-completion/completions/corvex ] || fail "no bash completion installed"
check "the package's files" "$(dpkg-deb -c "$package" | grep -c '^-')" 3
finish
