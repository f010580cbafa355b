#!/usr/bin/env bash
# Drives TestCorvexCom.exe under Wine, headless: first with the component unregistered, then
# registered, pressing the test button on real PDF files and reading every message box. The output
# the presses leave is judged by qpdf.
#
#   run-driven-test.sh TestCorvexCom.exe TestCorvexComDriver.exe CORPUS [Corvex.dll]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
driver=$2
corpus=$3
component=${4:-}
# shellcheck source=wine-prefix.sh
. "$here/wine-prefix.sh"

wine_prefix_create "$program"
wine_set_graphics null

# The program's relative paths ("../5pages.pdf", "../append-out.pdf") point from run/ to work/.
work="$WINE_TEST_DIR/work"
mkdir -p "$work/run" "$work/bin"
cp "$program" "$driver" "$work/bin/"
program_win=$(windows_path "$work/bin/$(basename "$program")")
driver_win=$(windows_path "$work/bin/$(basename "$driver")")
input=gen-pair-tcpdf-a.pdf
second=pdfkit.pdf
browse=lo-writer-trivial.pdf
cp "$corpus/$input" "$corpus/$second" "$corpus/$browse" "$work/"

status=0
cd "$work/run"
echo "== component not registered"
wine_run "$driver_win" "$program_win" unregistered || status=1

if [ -z "$component" ]; then
    echo "SKIPPED: the registered runs need Corvex.dll, which this build does not make"
    exit $status
fi
cp "$component" "$work/bin/"
component_win=$(windows_path "$work/bin/$(basename "$component")")
wine_run regsvr32 /s "$component_win" || { echo "FAIL: regsvr32 could not register the component"; exit 1; }

echo "== component registered"
wine_run "$driver_win" "$program_win" registered "../$input" "../$second" "../$browse" || status=1

# Two presses append the first file twice; the second field was only shown.
expected=$((2 * $(qpdf --show-npages "$work/$input")))
if [ ! -f "$work/append-out.pdf" ]; then
    echo "FAIL: no ../append-out.pdf"
    status=1
else
    pages=$(qpdf --show-npages "$work/append-out.pdf" || echo "unreadable")
    if [ "$pages" != "$expected" ]; then
        echo "FAIL: ../append-out.pdf has $pages pages, expected $expected"
        status=1
    fi
    # qpdf --check exits 3 for warnings only; 2 means errors.
    check=0
    qpdf --check "$work/append-out.pdf" >/dev/null 2>&1 || check=$?
    if [ "$check" = 2 ]; then
        echo "FAIL: qpdf finds errors in ../append-out.pdf"
        status=1
    fi
fi
leftovers=$(find "$work" -name 'temp_*.tmp' | wc -l)
if [ "$leftovers" != 0 ]; then
    echo "FAIL: $leftovers temporary files left behind"
    status=1
fi
[ $status = 0 ] && echo "driven test passed"
exit $status
