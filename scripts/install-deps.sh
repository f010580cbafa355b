#!/usr/bin/env bash
# Installs, on Debian 12 as root, every package the build and the tests use:
# the native toolchain, zlib and nettle (the reader's cryptography), the peer
# PDF tools the tests judge our output with (and NSS's certutil, which makes
# the certificate the signed targets are signed with), clang with its fuzzer runtime
# (and python3 for the fuzzers' seeds), and the mingw-w64 cross compiler with
# Wine for the component (Wine's CNG takes its ciphers from GnuTLS, which
# Wine only recommends); dpkg-dev and man-db for the Debian package's test.
# Packages already present are left alone, so a second run is quick.
set -euo pipefail

native=(g++ cmake make zlib1g-dev nettle-dev libgtest-dev libgmock-dev qpdf mupdf-tools
        poppler-utils libnss3-tools clang libclang-rt-14-dev python3 dpkg-dev man-db)
windows=(g++-mingw-w64-i686 mingw-w64-tools libz-mingw-w64-dev libwine-dev:i386 wine wine32:i386
         xvfb x11-apps imagemagick fonts-wine g++-mingw-w64-x86-64 wine64 libgnutls30)

wanted=("${native[@]}")
if [ "${1:-}" != "--native-only" ]; then
    wanted+=("${windows[@]}")
fi

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install them): ${missing[*]}" >&2
    exit 1
fi
case " ${missing[*]} " in
    *:i386*) dpkg --add-architecture i386 ;;
esac
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
