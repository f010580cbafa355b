#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. native build, unit and corpus tests (ctest)
#   2. the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
#      the test of two jobs at once under ThreadSanitizer, and each fuzz target
#      for a short bounded time over its seeds
#   3. the 32-bit and the 64-bit Windows builds (mingw-w64) and their tests under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release -DCORVEX_TESTS=ON >/dev/null
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCORVEX_SANITIZE=ON -DCORVEX_TESTS=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
# The files of gigabytes (label bigfiles) are left out: under the sanitizers their
# copying takes too long, and the same copy code runs in the smaller tests.
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -LE bigfiles

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DCORVEX_TSAN=ON -DCORVEX_TESTS=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target corvexthreads_tests
ctest --test-dir build/tsan --output-on-failure -R '^Threads\.'

bash fuzz/run.sh 15

if [ -f cmake/mingw-i686.cmake ]; then
    cmake -S . -B build/mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/mingw -j "$jobs"
    ctest --test-dir build/mingw --output-on-failure
fi

# The same sources as 64-bit programs, so that their Wine tests run where the kernel cannot run
# 32-bit programs (and the 32-bit build's Wine tests skip).
if [ -f cmake/mingw-x86_64.cmake ]; then
    cmake -S . -B build/mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/mingw64 -j "$jobs"
    ctest --test-dir build/mingw64 --output-on-failure
fi
