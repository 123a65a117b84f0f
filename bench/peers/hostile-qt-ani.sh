#!/usr/bin/env bash
# The hostile cursors through both Qt readers, one file per process and each held to a time
# limit, so that a reader that hangs on one is seen to: kimageformats' Qt 5 plugin beside ours
# on Qt 6. Run compare-qt-ani.sh first (it builds the readers); the hostile files are those
# that make_hostile_inputs writes for the pixbuf loader's fuzz entry (animated cursors only).
#   bench/peers/hostile-qt-ani.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
LIMIT=${2:-30}
OUT="$BUILD/peers-qt"
[ -x "$OUT/qt5_ani_read" ] && [ -x "$OUT/qt6_ani_read" ] || { echo "run bench/peers/compare-qt-ani.sh first" >&2; exit 1; }
HOSTILE="$OUT/hostile"
rm -rf "$HOSTILE"
"$BUILD/fuzz/make_hostile_inputs" "$HOSTILE" >/dev/null
one=$(mktemp -d)
trap 'rm -rf "$one"' EXIT

# Prints the steps read and the seconds taken, or "hung" past the limit, or the signal.
run() { # side, file
    rm -f "$one"/*
    cp "$2" "$one/"
    local start end status=0
    start=$(date +%s%N)
    if [ "$1" = kimageformats ]; then
        timeout "$LIMIT" env -u QT_PLUGIN_PATH "$OUT/qt5_ani_read" "$one" >"$one.out" 2>/dev/null || status=$?
    else
        QT_PLUGIN_PATH="$BUILD/plugins" QT_LOGGING_RULES="anicursors.imageformats.ani.warning=false" \
            timeout "$LIMIT" "$OUT/qt6_ani_read" "$one" >"$one.out" 2>/dev/null || status=$?
    fi
    end=$(date +%s%N)
    local seconds; seconds=$(awk "BEGIN { printf \"%.1f\", ($end - $start) / 1e9 }")
    if [ "$status" -eq 124 ]; then
        printf '%-14s' "hung (${LIMIT}s)"
    elif [ "$status" -ne 0 ]; then
        printf '%-14s' "died ($status)"
    else
        printf '%-14s' "$(head -n 1 "$one.out" | sed -n 's/.*"read":\([0-9]*\).*/\1/p') steps ${seconds}s"
    fi
}

printf '%-50s %-22s %s\n' "hostile file" "kimageformats (Qt 5)" "ours (Qt 6)"
for file in "$HOSTILE"/fuzz_pixbuf_loader/*; do
    printf '%-50s %-22s %s\n' "$(basename "$file")" "$(run kimageformats "$file")" "$(run ours "$file")"
done
rm -f "$one.out"
