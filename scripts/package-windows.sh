#!/usr/bin/env bash
# The Windows package: one zip with corvex.exe (64-bit), both Corvex.dll
# (x86/ for 32-bit clients, x64/ for 64-bit ones), the README and its client
# examples (VBScript, JScript, PowerShell, VBA, C#, C++), each cut out of the
# README's code blocks into a file of its own.
#   bash scripts/package-windows.sh [BUILD32 [BUILD64 [OUTPUT_DIR]]]
# The builds default to build/mingw and build/mingw64 (README: "Corvex.dll,
# the COM component"), the zip goes to OUTPUT_DIR (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build32=${1:-build/mingw}
build64=${2:-build/mingw64}
out=${3:-build}
version=$(sed -n 's/^project(Corvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for file in "$build32/component/Corvex.dll" "$build64/component/Corvex.dll" \
    "$build64/cli/corvex.exe"; do
    [ -f "$file" ] || { echo "missing $file: build both Windows builds first" >&2; exit 1; }
done
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
name=corvex-$version-windows
mkdir -p "$stage/$name/x86" "$stage/$name/x64" "$stage/$name/examples"
cp "$build64/cli/corvex.exe" "$stage/$name/"
cp "$build32/component/Corvex.dll" "$stage/$name/x86/"
cp "$build64/component/Corvex.dll" "$stage/$name/x64/"
cp README.md "$stage/$name/"
# Each fenced block of a client language becomes examples/<name>.<ending>.
awk -v dir="$stage/$name/examples" '
    BEGIN { ending["vbscript"] = "vbs"; ending["javascript"] = "js"; ending["powershell"] = "ps1";
            ending["vba"] = "bas"; ending["csharp"] = "cs"; ending["cpp"] = "cpp" }
    /^```/ && file != "" { close(file); file = ""; next }
    /^```[a-z]+$/ { language = substr($0, 4); if (language in ending) {
                        file = dir "/client." ending[language] }; next }
    file != "" { print > file }
' README.md
count=$(ls "$stage/$name/examples" | wc -l)
[ "$count" -eq 6 ] || { echo "found $count client examples in README.md, wanted 6" >&2; exit 1; }
mkdir -p "$out"
zip=$(cd "$out" && pwd)/$name.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
echo "$zip"
