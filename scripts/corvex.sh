#!/usr/bin/env bash
# Runs corvex with the given arguments, building it first when needed:
#   bash scripts/corvex.sh FIRST SECOND OUTPUT
#   bash scripts/corvex.sh --append INPUT TARGET
# Installs g++, cmake, zlib1g-dev and nettle-dev when they are missing (as root).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/native"

missing=()
for package in g++ cmake make zlib1g-dev nettle-dev; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -ne 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages (run as root to install them): ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    # The tests need GoogleTest; the program alone does not.
    tests=OFF
    if dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q "install ok installed"; then
        tests=ON
    fi
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCORVEX_TESTS=$tests >/dev/null
fi
# Rebuilds only what changed; quick when corvex is up to date.
cmake --build "$build" --target corvex -j 2 >/dev/null
exec "$build/cli/corvex" "$@"
