#!/usr/bin/env bash
# The layer check passes on the project's sources, and fails, naming the file and line, on a
# copy of them with an upward include and a Qt include planted in the core.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
check="$root/scripts/check-layers"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$check" "$root/src" || fail "the project's own sources do not pass"

planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
cp -r "$root/src" "$planted/src"
sed -i '1a #include "screen/GameScreen.h"' "$planted/src/textrecog/TextRecog.cpp"
sed -i '1a #include <QWidget>' "$planted/src/image/Bitmap.cpp"
sed -i '1a #include "platform/x11/X11Desktop.h"' "$planted/src/board/Board.cpp"
if output=$("$check" "$planted/src" 2>&1); then
    fail "planted includes passed: $output"
fi
for expected in \
    "textrecog/TextRecog.cpp:2: textrecog includes screen/GameScreen.h" \
    "image/Bitmap.cpp:2: the core (image) includes <QWidget>" \
    "board/Board.cpp:2: board includes platform/x11/X11Desktop.h" \
    "check-layers: 3 includes against the layers"; do
    grep -qF "$expected" <<<"$output" || fail "not reported: $expected (got: $output)"
done

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "check_layers: passed"
