#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, in one throw-away prefix per ctest
# run. ctest calls it once per test:
#
#   wine-test.sh start                       make the prefix and start its server
#   wine-test.sh stop                        stop that server, delete the prefix
#   wine-test.sh conformance EXE DLL CORPUS  the C++ conformance client
#   wine-test.sh regsvr32 DLL                registration through the stock regsvr32
#   wine-test.sh script FILE DLL CORPUS      a VBScript or JScript test through cscript (with three
#                                            file names outside the ANSI code page)
#   wine-test.sh cli SCRIPT EXE [ARGS...]    a command-line test script, Wine as its runner
#
# Environment (set by CMake): CORVEX_WINE (the Wine loader), CORVEX_WINEARCH
# (win32 or win64), CORVEX_WINE_STATE (a file that names the prefix between
# calls). Exit code 77 means "skipped": Wine cannot run programs of this width
# on this machine (a kernel without 32-bit support cannot start 32-bit Wine),
# or a command-line script skipped itself for what the machine lacks.
# Wine or qpdf not installed at all is a failure.
set -uo pipefail
# shellcheck source=../support/assert.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/assert.sh"

state=${CORVEX_WINE_STATE:?}
wine=${CORVEX_WINE:?}
export WINEARCH=${CORVEX_WINEARCH:?}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the ANSI code page from the locale, and the tests of paths and list files depend on
# it: C.UTF-8 (present on every Debian system) gives en-US, Windows-1252, and UTF-8 Unix names.
export LC_ALL=C.UTF-8
expected_ansi_code_page=1252

# Z:\ is the root of the Unix file system in every Wine prefix.
windows_path()
{
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}

load_prefix()
{
    if [ -f "$state" ] && [ "$(cat "$state")" = missing ]; then
        fatal "no Wine loader for $WINEARCH programs; scripts/install-deps.sh installs it"
    fi
    if [ ! -f "$state" ] || [ "$(cat "$state")" = unavailable ]; then
        skip "Wine cannot run $WINEARCH programs on this machine"
    fi
    scratch=$(cat "$state")
    export WINEPREFIX=$scratch/prefix
}

start()
{
    if [ ! -x "$wine" ]; then
        echo missing >"$state"
        fatal "no Wine loader for $WINEARCH programs ('$wine'); scripts/install-deps.sh installs it"
    fi
    if ! "$wine" --version >/dev/null 2>&1; then
        echo unavailable >"$state"
        skip "Wine cannot run $WINEARCH programs on this machine"
    fi
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvex-wine.XXXXXX")
    export WINEPREFIX=$scratch/prefix
    mkdir -p "$WINEPREFIX"
    echo "$scratch" >"$state"
    # A running server first, so that captured output never waits for the
    # server that the first wine process would otherwise leave behind.
    wineserver -p </dev/null >/dev/null 2>&1
    "$wine" cmd /c exit >/dev/null 2>&1 || true
    "$wine" cmd /c exit >/dev/null 2>&1 || fatal "the Wine prefix does not start"
    local code_page
    code_page=$("$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP |
        tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    [ "$code_page" = "$expected_ansi_code_page" ] ||
        fatal "the prefix's ANSI code page is '$code_page', not $expected_ansi_code_page"
}

stop()
{
    [ -f "$state" ] || exit 0
    scratch=$(cat "$state")
    rm -f "$state"
    case $scratch in unavailable | missing) exit 0 ;; esac
    WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}

# Every page count that qpdf reads from the named outputs must match.
check_pages()
{
    local file=$1 expected=$2 pages
    pages=$(qpdf --show-npages "$file" 2>&1)
    [ "$pages" = "$expected" ] || fail "$(basename "$file"): $pages pages, expected $expected"
}

conformance()
{
    local exe=$1 dll=$2 corpus=$3 work
    work=$(mktemp -d "$scratch/conformance.XXXXXX")
    "$wine" "$(windows_path "$exe")" "$(windows_path "$dll")" "$(windows_path "$work")" \
        "$(windows_path "$corpus")" || fail "conformance client"
    check_pages "$work/pair.pdf" 14
    check_pages "$work/pair-dash-o.pdf" 17
    check_pages "$work/pair-accented.pdf" 14
    check_pages "$work/in-place.pdf" 17
    check_pages "$work/from-list.pdf" 14
    # Paths in any script: a join, an in-place append, lists in UTF-8 and in the ANSI code page.
    check_pages "$work/Ενωμένο-😀.pdf" 14
    check_pages "$work/目標-🎯.pdf" 14
    check_pages "$work/λίστα.pdf" 14
    check_pages "$work/from-ansi-list.pdf" 14
    # Two apartments' appends to one target: 8 pages and six of one.
    check_pages "$work/concurrent.pdf" 14
}

clsid='{5B0C7E21-3A94-4D6F-9E12-7C48A1D3F260}'
libid='{2F6D8A43-91C5-4B7E-A0D2-6E3B9C15F874}'

# reg query KEY [/v NAME | /ve] must show exactly VALUE.
expect_value()
{
    local key=$1 value=$2 output
    shift 2
    output=$("$wine" reg query "HKCR\\$key" "$@" 2>/dev/null | tr -d '\r')
    grep -qF -- "REG_SZ    $value" <<<"$output" || fail "HKCR\\$key $*: expected '$value', got: $output"
    [ "$(grep -c REG_SZ <<<"$output")" = 1 ] || fail "HKCR\\$key $*: more than one value: $output"
}

expect_key()
{
    "$wine" reg query "HKCR\\$1" >/dev/null 2>&1 || fail "HKCR\\$1 missing"
}

expect_no_key()
{
    "$wine" reg query "HKCR\\$1" >/dev/null 2>&1 && fail "HKCR\\$1 left behind"
}

registered_keys=(
    "Corvex.CorvexCom.1" "Corvex.CorvexCom.1\\CLSID" "Corvex.CorvexCom" "Corvex.CorvexCom\\CLSID"
    "Corvex.CorvexCom\\CurVer" "CLSID\\$clsid" "CLSID\\$clsid\\ProgID"
    "CLSID\\$clsid\\VersionIndependentProgID" "CLSID\\$clsid\\Programmable"
    "CLSID\\$clsid\\InprocServer32" "CLSID\\$clsid\\TypeLib" "TypeLib\\$libid"
)

check_registered()
{
    local module=$1
    expect_value "Corvex.CorvexCom.1" "CorvexCom Class" /ve
    expect_value "Corvex.CorvexCom.1\\CLSID" "$clsid" /ve
    expect_value "Corvex.CorvexCom" "CorvexCom Class" /ve
    expect_value "Corvex.CorvexCom\\CLSID" "$clsid" /ve
    expect_value "Corvex.CorvexCom\\CurVer" "Corvex.CorvexCom.1" /ve
    expect_value "CLSID\\$clsid" "CorvexCom Class" /ve
    expect_value "CLSID\\$clsid\\ProgID" "Corvex.CorvexCom.1" /ve
    expect_value "CLSID\\$clsid\\VersionIndependentProgID" "Corvex.CorvexCom" /ve
    expect_key "CLSID\\$clsid\\Programmable"
    expect_value "CLSID\\$clsid\\InprocServer32" "$module" /ve
    expect_value "CLSID\\$clsid\\InprocServer32" "Apartment" /v ThreadingModel
    expect_value "CLSID\\$clsid\\TypeLib" "$libid" /ve
    expect_value "TypeLib\\$libid\\1.0" "Corvex 1.0 Type Library" /ve
}

check_unregistered()
{
    local key
    for key in "${registered_keys[@]}"; do
        expect_no_key "$key"
    done
    expect_key "CLSID"
}

regsvr32_test()
{
    local dll=$1 folder module
    # A folder whose name holds a single quote, which must reach the registry
    # as it is.
    folder="$scratch/it's here"
    mkdir -p "$folder"
    cp "$dll" "$folder/Corvex.dll"
    module=$(windows_path "$folder/Corvex.dll")

    "$wine" regsvr32 /s "$module" || fail "regsvr32 /s: exit code $?"
    check_registered "$module"
    "$wine" reg add "HKCR\\CLSID\\$clsid\\Stray" /f >/dev/null 2>&1
    "$wine" regsvr32 /s "$module" || fail "second regsvr32 /s: exit code $?"
    expect_no_key "CLSID\\$clsid\\Stray"
    check_registered "$module"

    "$wine" regsvr32 /u /s "$module" || fail "regsvr32 /u /s: exit code $?"
    check_unregistered
    "$wine" regsvr32 /s "$(windows_path "$scratch/missing.dll")" 2>/dev/null &&
        fail "regsvr32 of a missing DLL reported success"

    # Side by side with the 32-bit DLL, which registers the class in the 32-bit registry view of a
    # 64-bit system (here a stand-in key: Wine cannot run 32-bit programs on every machine). Each
    # registration keeps to its own view, and the ProgID keys, which the views share, stay while
    # the other view still has the class. A 32-bit prefix has one view only.
    [ "$CORVEX_WINEARCH" = win64 ] || return
    local other_module='C:\Program Files (x86)\Corvex\Corvex.dll'
    "$wine" reg add "HKCR\\CLSID\\$clsid\\InprocServer32" /reg:32 /ve /d "$other_module" /f \
        >/dev/null 2>&1 || fail "cannot write the 32-bit registry view"
    "$wine" regsvr32 /s "$module" || fail "regsvr32 /s beside the 32-bit view: exit code $?"
    "$wine" regsvr32 /u /s "$module" || fail "regsvr32 /u /s beside the 32-bit view: exit code $?"
    expect_no_key "CLSID\\$clsid"
    expect_value "Corvex.CorvexCom\\CLSID" "$clsid" /ve
    expect_value "Corvex.CorvexCom.1\\CLSID" "$clsid" /ve
    "$wine" reg query "HKCR\\CLSID\\$clsid\\InprocServer32" /reg:32 /ve 2>/dev/null |
        grep -qF "$other_module" || fail "the 32-bit view's registration was touched"
    "$wine" reg delete "HKCR\\CLSID\\$clsid" /reg:32 /f >/dev/null 2>&1
    "$wine" regsvr32 /s "$module" && "$wine" regsvr32 /u /s "$module" ||
        fail "regsvr32 after the 32-bit view went: exit code $?"
    check_unregistered
}

script_test()
{
    local file=$1 dll=$2 corpus=$3 work output module before after
    work=$(mktemp -d "$scratch/script.XXXXXX")
    cp "$dll" "$work/Corvex.dll"
    module=$(windows_path "$work/Corvex.dll")

    # Late binding needs the registered type library: before registration the
    # script sees the loading error.
    output=$("$wine" cscript //nologo "$(windows_path "$file")" unregistered 2>&1 | tr -d '\r')
    [ "$(tail -n 1 <<<"$output")" = "PASS" ] || fail "before registration: $output"

    # Paths in any script: inputs named in Greek, Japanese and with an emoji, and list files that
    # name such files in UTF-8 (with a byte-order mark) and in the ANSI code page (Windows-1252).
    local folder
    folder=$(windows_path "$work")
    cp "$corpus/gen-pair-tcpdf-a.pdf" "$work/Ελληνικά.pdf"
    cp "$corpus/gen-pair-tcpdf-b.pdf" "$work/日本語.pdf"
    cp "$corpus/gen-pair-tcpdf-a.pdf" "$work/😀.pdf"
    cp "$corpus/gen-pair-tcpdf-b.pdf" "$work/café.pdf"
    printf '\xef\xbb\xbf%s\\Ελληνικά.pdf\r\n%s\\😀.pdf\r\n' "$folder" "$folder" >"$work/utf8-list.txt"
    printf '%s\\gen-pair-tcpdf-a.pdf\r\n%s\\café.pdf\r\n' "$(windows_path "$corpus")" "$folder" |
        iconv -f UTF-8 -t CP1252 >"$work/ansi-list.txt"

    "$wine" regsvr32 /s "$module" || fail "regsvr32 /s: exit code $?"
    output=$(cd "$work" && "$wine" cscript //nologo "$(windows_path "$file")" \
        "$(windows_path "$work")" "$(windows_path "$corpus")" Ελληνικά 日本語 😀 2>&1 | tr -d '\r')
    local status=$?
    "$wine" regsvr32 /u /s "$module" || fail "regsvr32 /u /s: exit code $?"
    echo "$output"
    [ $status = 0 ] || fail "cscript exit code $status"
    [ "$(tail -n 1 <<<"$output")" = "PASS" ] || fail "the script did not finish"

    # The engine's console text reaches the script host's standard output
    # until quiet is set, and none after.
    before=$(sed '/^--quiet--$/q' <<<"$output")
    after=$(sed '1,/^--quiet--$/d' <<<"$output")
    grep -q "Appending file: " <<<"$before" || fail "no console text from the engine"
    grep -q "Appending file: " <<<"$after" && fail "console text while quiet"

    check_pages "$work/pair.pdf" 14
    check_pages "$work/pair-versioned.pdf" 17
    check_pages "$work/in-place.pdf" 17
    check_pages "$work/from-list.pdf" 15
    check_pages "$work/😀-joined.pdf" 14
    check_pages "$work/Ελληνικά-日本語.pdf" 14
    check_pages "$work/😀-list.pdf" 14
    check_pages "$work/from-ansi-list.pdf" 14
}

# The script's own skip (the machine lacks what it needs, say namespaces to mount volumes in) is
# this test's skip, not a failure.
cli_test()
{
    local script=$1 status
    shift
    bash "$script" "$@" "$wine"
    status=$?
    [ $status = 77 ] && skip "$(basename "$script") skipped itself"
    [ $status = 0 ] || fail "$(basename "$script"): exit code $status"
}

command=${1:?}
shift
case $command in
start) start ;;
stop) stop ;;
*)
    load_prefix
    require_tool qpdf
    case $command in
    conformance) conformance "$@" ;;
    regsvr32) regsvr32_test "$@" ;;
    script) script_test "$@" ;;
    cli) cli_test "$@" ;;
    *)
        echo "unknown command $command"
        exit 2
        ;;
    esac
    ;;
esac
finish
