#!/usr/bin/env bash
# Takes a picture of TestCorvexCom's main dialog: the program runs under Wine on a private Xvfb
# display with a black background and no window manager, and the dialog is cut out of a shot of
# the screen.
#
#   make-screenshot.sh TestCorvexCom.exe OUTPUT.png
#
# Regenerate the README's picture with: make-screenshot.sh <build>/TestCorvexCom.exe docs/TestCorvexCom.png
# Fails when Xvfb, xwd or ImageMagick is missing; skips (exit 77) when the machine cannot run the
# program's Wine or Xvfb cannot start.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
output=$2
# shellcheck source=wine-prefix.sh
. "$here/wine-prefix.sh"

require_tool Xvfb xwd convert

wine_prefix_create "$program"
xvfb_pid=""
stop_all()
{
    wine_cleanup
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap stop_all EXIT

# A free display number: the first without a lock file.
display=""
for number in $(seq 91 140); do
    if [ ! -e "/tmp/.X$number-lock" ] && [ ! -e "/tmp/.X11-unix/X$number" ]; then
        display=":$number"
        break
    fi
done
[ -n "$display" ] || skip "no free X display number"
Xvfb "$display" -screen 0 800x600x24 -br -nolisten tcp >"$WINE_TEST_DIR/xvfb.log" 2>&1 &
xvfb_pid=$!
started=""
for _ in $(seq 1 50); do
    if xwd -root -display "$display" >/dev/null 2>&1; then
        started=yes
        break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$started" ] || skip "Xvfb could not start: $(tr '\n' ' ' <"$WINE_TEST_DIR/xvfb.log")"
export DISPLAY="$display"

# Wine draws the caption itself when no window manager manages its windows; the caption buttons
# come from the Marlett font, which a fresh prefix lacks.
wine_set_graphics x11
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
for marlett in /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf; do
    if [ -f "$marlett" ]; then
        cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
        break
    fi
done
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true

mkdir -p "$WINE_TEST_DIR/run"
cp "$program" "$WINE_TEST_DIR/run/"
(cd "$WINE_TEST_DIR/run" && "$WINE" "$(basename "$program")" >/dev/null 2>&1) &
program_pid=$!

# The screen is black but for the dialog (no window manager, no desktop window): the picture is the
# screen trimmed to what is not black, taken once two shots in a row agree, so that the dialog has
# been painted completely.
shot()
{
    xwd -root -display "$display" -silent >"$WINE_TEST_DIR/screen.xwd" 2>/dev/null &&
        convert "xwd:$WINE_TEST_DIR/screen.xwd" -trim +repage -strip \
            -define png:exclude-chunks=date,time "$WINE_TEST_DIR/$1" 2>/dev/null &&
        convert "$WINE_TEST_DIR/$1" -format '%wx%h' info: 2>/dev/null
}
previous=""
geometry=""
for _ in $(seq 1 240); do
    sleep 0.5
    size=$(shot dialog.png) || continue
    # A trimmed black screen leaves one pixel; the dialog is some hundred pixels wide.
    [ "${size%x*}" -gt 100 ] || continue
    if [ -n "$previous" ] && cmp -s "$WINE_TEST_DIR/dialog.png" "$WINE_TEST_DIR/previous.png"; then
        geometry=$size
        break
    fi
    previous=$size
    cp "$WINE_TEST_DIR/dialog.png" "$WINE_TEST_DIR/previous.png"
done
[ -n "$geometry" ] || fatal "the dialog did not appear on $display"
"$WINESERVER" -k >/dev/null 2>&1 || true
wait "$program_pid" 2>/dev/null || true

# A real picture has many colours; an empty or black frame has one or two.
colours=$(convert "$WINE_TEST_DIR/dialog.png" -format '%k' info:)
[ "$colours" -ge 8 ] || fatal "the picture of the dialog is blank ($colours colours)"
mkdir -p "$(dirname "$output")"
cp "$WINE_TEST_DIR/dialog.png" "$output"
echo "screenshot $geometry written to $output"
