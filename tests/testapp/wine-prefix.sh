# Sourced by the Wine tests of TestCorvexCom: a fresh, throw-away Wine prefix for the architecture of
# a given Windows program, and its clean-up. After wine_prefix_create, "wine_run" runs a program in
# it; everything lives below $WINE_TEST_DIR, which the EXIT trap removes after stopping the
# prefix's own server (never any other prefix's).
#
# A new prefix takes minutes where the 32-bit loader runs under emulation, so the tests share one
# made once per build (make-wine-template.sh) and copy it when WINE_TEMPLATE names it.
#
# Exit code 77 tells ctest that the test was skipped: the machine cannot run the program at all.
# Wine not installed is a failure.

# shellcheck source=../support/assert.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/assert.sh"

# The machine type of a PE file: 014c for i386, 8664 for x86-64.
pe_machine()
{
    local offset
    offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' '
}

wine_cleanup()
{
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && [ -n "${WINESERVER:-}" ]; then
        "$WINESERVER" -k >/dev/null 2>&1 || true
        "$WINESERVER" -w >/dev/null 2>&1 || true
    fi
    if [ -n "${WINE_TEST_DIR:-}" ]; then
        rm -rf "$WINE_TEST_DIR"
    fi
}

# wine_prefix_create PROGRAM.exe: picks the Wine loader and server that run PROGRAM's architecture
# and makes an empty prefix for it. Skips when this machine cannot run the Wine that runs it (a
# kernel without 32-bit support cannot run the 32-bit loader, for instance).
wine_prefix_create()
{
    local machine loader server arch
    machine=$(pe_machine "$1")
    case "$machine" in
    14c | 014c)
        loader=/usr/lib/wine/wine
        arch=win32
        # Either server serves both kinds of program; the native one is quicker where the 32-bit
        # loader runs under emulation.
        server=/usr/lib/wine/wineserver32
        [ -x /usr/lib/wine/wineserver64 ] && server=/usr/lib/wine/wineserver64
        ;;
    8664)
        loader=/usr/lib/wine/wine64
        server=/usr/lib/wine/wineserver64
        arch=win64
        ;;
    *) skip "unknown machine type '$machine' of $1" ;;
    esac
    [ -x "$loader" ] && [ -x "$server" ] ||
        fatal "no Wine for $arch programs ($loader); scripts/install-deps.sh installs it"
    "$loader" --version >/dev/null 2>&1 || skip "$loader cannot run on this machine"
    # A kernel without 32-bit support may still run the 32-bit loader through a user-mode
    # emulator, but a prefix alone then takes a quarter of an hour.
    if [ "$arch" = win32 ] && grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386; then
        skip "$loader would run under emulation only"
    fi

    WINE_TEST_DIR=$(mktemp -d "${TMPDIR:-/tmp}/testcorvexcom.XXXXXX")
    trap wine_cleanup EXIT
    export WINEPREFIX="$WINE_TEST_DIR/prefix"
    export WINEARCH="$arch"
    export WINESERVER="$server"
    export WINELOADER="$loader"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine takes the ANSI code page from the locale: C.UTF-8 (on every Debian system) gives en-US,
    # Windows-1252 and UTF-8 Unix names, whatever the caller's locale.
    export LC_ALL=C.UTF-8
    WINE="$loader"
    if [ -n "${WINE_TEMPLATE:-}" ] && [ -f "$WINE_TEMPLATE/system.reg" ]; then
        cp -a "$WINE_TEMPLATE" "$WINEPREFIX"
    else
        # wineboot may report a failure of some optional step; the prefix is judged by its
        # registry instead.
        "$WINE" wineboot -i >"$WINE_TEST_DIR/wineboot.log" 2>&1 || true
        "$WINESERVER" -w >/dev/null 2>&1 || true
        [ -f "$WINEPREFIX/system.reg" ] || skip "Wine could not make a prefix: $(tail -3 "$WINE_TEST_DIR/wineboot.log")"
    fi
}

# wine_set_graphics DRIVER: "null" runs windows with no display at all; the setting is read when
# the prefix's desktop process starts, so the prefix's server is restarted.
wine_set_graphics()
{
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d "$1" /f >/dev/null 2>&1
    "$WINESERVER" -k >/dev/null 2>&1 || true
    "$WINESERVER" -w >/dev/null 2>&1 || true
}

# The Windows form (Z:\...) of a Unix path.
windows_path()
{
    printf 'Z:%s' "$(readlink -f "$1")" | tr '/' '\\'
}

wine_run()
{
    "$WINE" "$@"
}
