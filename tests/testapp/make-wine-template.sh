#!/usr/bin/env bash
# Makes the Wine prefix that the other TestCorvexCom tests copy, for the architecture of the given
# program, at TEMPLATE (replacing an old one).
#
#   make-wine-template.sh TestCorvexCom.exe TEMPLATE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
template=$2
# shellcheck source=wine-prefix.sh
. "$here/wine-prefix.sh"

unset WINE_TEMPLATE
wine_prefix_create "$program"
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true
rm -rf "$template"
mkdir -p "$(dirname "$template")"
cp -a "$WINEPREFIX" "$template"
echo "Wine prefix template ready in $template"
