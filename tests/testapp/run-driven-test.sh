#!/usr/bin/env bash
# Drives TestCorvexCom.exe under Wine, headless, with TestCorvexComDriver.exe. One part per run:
#   unregistered  the test button with no component registered: the COM error text
#   appends       the test button with the component registered, on real PDF files; qpdf then
#                 judges the output the presses leave
#   dialog        the About entry, the other system commands and the Browse buttons
#   resources     the dialog templates, icon, string and version read from the program's file
#
#   run-driven-test.sh PART TestCorvexCom.exe TestCorvexComDriver.exe CORPUS [Corvex.dll]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
part=$1
program=$2
driver=$3
corpus=$4
component=${5:-}
# shellcheck source=wine-prefix.sh
. "$here/wine-prefix.sh"

if [ "$part" = appends ] && [ -z "$component" ]; then
    skip "the appends need Corvex.dll, which this build does not make"
fi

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
cd "$work/run"

case "$part" in
unregistered)
    wine_run "$driver_win" "$program_win" unregistered
    ;;
dialog)
    wine_run "$driver_win" "$program_win" dialog "../$browse"
    ;;
resources)
    wine_run "$driver_win" "$program_win" resources
    ;;
appends)
    require_tool qpdf
    cp "$component" "$work/bin/"
    wine_run regsvr32 /s "$(windows_path "$work/bin/$(basename "$component")")" ||
        fatal "regsvr32 could not register the component"
    # The driver's third press names this copy (a name outside the ANSI code page).
    cp "$work/$input" "$work/Ελληνικά-日本語-😀.pdf"
    wine_run "$driver_win" "$program_win" appends "../$input" "../$second" ||
        fail "the driver reports a failed step"

    # Three presses append the first file three times; the second field was only shown.
    expected=$((3 * $(qpdf --show-npages "$work/$input")))
    [ -f "$work/append-out.pdf" ] || fatal "no ../append-out.pdf"
    pages=$(qpdf --show-npages "$work/append-out.pdf" 2>/dev/null || echo "unreadable")
    check "pages of ../append-out.pdf" "$expected" "$pages"
    # qpdf --check exits 3 for warnings only, 2 for errors.
    status=0
    qpdf --check "$work/append-out.pdf" >/dev/null 2>&1 || status=$?
    [ "$status" != 2 ] || fail "qpdf finds errors in ../append-out.pdf"
    leftovers=$(find "$work" -name 'temp_*.tmp' | wc -l)
    check "temporary files left behind" 0 "$leftovers"
    finish
    ;;
*)
    echo "unknown part '$part'"
    exit 2
    ;;
esac
