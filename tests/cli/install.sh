#!/usr/bin/env bash
# The install target puts the program, its help page, its default settings, a desktop entry
# and an icon where a desktop menu finds them, and the installed program starts from them.
# usage: install.sh BUILD_TREE
set -euo pipefail
tree=$1
prefix=$(mktemp -d /tmp/tabrovo-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$tree" --prefix "$prefix" >/dev/null

fail() { echo "install: $*" >&2; exit 1; }
[ -x "$prefix/bin/tabrovo" ] || fail "no bin/tabrovo"
for file in share/tabrovo/help/index.html share/tabrovo/Kessaly.ini \
    share/applications/tabrovo.desktop share/icons/hicolor/64x64/apps/tabrovo.png; do
    [ -s "$prefix/$file" ] || fail "no $file"
done
entry=$prefix/share/applications/tabrovo.desktop
grep -qx 'Exec=tabrovo' "$entry" || fail "the desktop entry does not start tabrovo"
grep -qx 'Icon=tabrovo' "$entry" || fail "the desktop entry names another icon"
grep -qx 'Type=Application' "$entry" || fail "the desktop entry is not an application"
grep -q '^\[LumoraRooms\]' "$prefix/share/tabrovo/Kessaly.ini" || fail "no room section"

# Without a display the program says so and ends; it takes no arguments.
set +e
message=$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/tabrovo" 2>&1)
status=$?
set -e
[ "$status" -ne 0 ] || fail "started without a display"
grep -qi 'display' <<<"$message" || fail "no word about the display: $message"
echo "install: layout and desktop entry as expected"
