#!/usr/bin/env bash
# SeeQtCursor.sh EXAMPLE SAMPLE CHECKER OUT [CHECKER OPTIONS...]: runs qt-animated-cursor with the
# sample on the X display and, once its window is shown, moves the pointer over it with xdotool,
# as a user's mouse would, while the checker watches the pointer the X server shows. What the
# example printed goes to OUT. Fails when the checker fails or the example does not end well.
set -euo pipefail
example=$1 sample=$2 checker=$3 out=$4
shift 4
QT_QPA_PLATFORM=xcb "$example" "$sample" --quit-after 9000 >"$out" 2>&1 &
shown=$!
"$checker" qt-animated-cursor 8 --placed "$@" &
checking=$!
finish() {
    kill "$shown" "$checking" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap finish EXIT
window=$(timeout 8 xdotool search --sync --onlyvisible --name '^qt-animated-cursor$' | head -n 1)
if [ -z "$window" ]; then
    echo "SeeQtCursor: the example's window was not shown" >&2
    cat "$out" >&2
    exit 1
fi
xdotool mousemove --window "$window" 60 160
if ! wait "$checking"; then
    cat "$out" >&2
    exit 1
fi
wait "$shown"
trap - EXIT
