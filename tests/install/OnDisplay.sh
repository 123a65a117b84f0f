#!/usr/bin/env bash
# OnDisplay.sh WORK COMMAND...: runs the command on a virtual X display of its own (Xvfb, which
# picks a free display number) with a window manager (openbox), as a user's desktop has one,
# and takes both down afterwards. The command's exit status is the script's.
set -euo pipefail
work=$1
shift
mkdir -p "$work"
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wm=
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
}
trap finish EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
# A moment for the window manager to take the display before the first window comes.
sleep 1
"$@"
