#!/usr/bin/env bash
# SeeExample.sh EXAMPLE SAMPLE CHECKER OUT: runs the example on the X display for a few seconds
# while the checker looks at its window and the pointer over it; what the example printed goes
# to OUT. Fails when either fails.
set -euo pipefail
example=$1 sample=$2 checker=$3 out=$4
QT_QPA_PLATFORM=xcb "$example" "$sample" --seconds 8 >"$out" 2>&1 &
shown=$!
if ! "$checker" cursor-list 6; then
    kill "$shown" 2>/dev/null || true
    wait "$shown" 2>/dev/null || true
    cat "$out" >&2
    exit 1
fi
wait "$shown"
