#!/usr/bin/env bash
# kimageformats' ANI plugin (Qt 5, Debian's kimageformat-plugins) beside ours (Qt 6, found in
# the build by QT_PLUGIN_PATH) on a folder of cursors, the shared corpus by default: how many
# files give images, every step, every rate and size as `anicursor info` says, and step 0's
# pixels as our decoder gives them; then the time each takes to open every file and read
# every step (the same work on both sides), the fastest of five runs.
#   bench/peers/compare-qt-ani.sh [BUILD_DIR] [FOLDER]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
FOLDER=${2:-$ROOT/../shared/corpus/ani}
OUT="$BUILD/peers-qt"
mkdir -p "$OUT"
for tool in "$BUILD/tools/anicursor/anicursor" "$BUILD/plugins/imageformats/libqani.so"; do
    [ -e "$tool" ] || { echo "not built: $tool (build anicursor and qani first)" >&2; exit 1; }
done
pkg-config --exists Qt5Gui || { echo "Qt 5 is not installed (qtbase5-dev)" >&2; exit 1; }
[ -n "$(find /usr/lib -name kimg_ani.so -path '*qt5*' -print -quit)" ] \
    || { echo "kimageformats' Qt 5 plugin is not installed (kimageformat-plugins)" >&2; exit 1; }

build() { # output, Qt module, source
    g++ -std=c++17 -O2 -fPIC -w "$ROOT/bench/peers/$3" $(pkg-config --cflags --libs "$2") -o "$OUT/$1"
}
build qt5_ani_read Qt5Gui qt_ani_read.cpp
build qt6_ani_read Qt6Gui qt_ani_read.cpp
build qt_ani_compare Qt6Gui qt_ani_compare.cpp

best=()
for side in kimageformats ours; do
    fastest=""
    for run in 1 2 3 4 5; do
        if [ "$side" = kimageformats ]; then
            env -u QT_PLUGIN_PATH "$OUT/qt5_ani_read" "$FOLDER" >"$OUT/$side.jsonl" 2>/dev/null
        else
            QT_PLUGIN_PATH="$BUILD/plugins" QT_LOGGING_RULES="anicursors.imageformats.ani.warning=false" \
                "$OUT/qt6_ani_read" "$FOLDER" >"$OUT/$side.jsonl" 2>/dev/null
        fi
        ms=$(tail -n 1 "$OUT/$side.jsonl" | sed 's/.*"readMs":\([0-9.]*\).*/\1/')
        if [ -z "$fastest" ] || awk "BEGIN { exit !($ms < $fastest) }"; then fastest=$ms; fi
    done
    best+=("$side $fastest")
done
"$OUT/qt_ani_compare" "$BUILD/tools/anicursor/anicursor" "$FOLDER" "$OUT/kimageformats.jsonl" "$OUT/ours.jsonl"
echo
echo "fastest of five runs, ms to open and read every step of every file:"
printf '  %s\n' "${best[@]}"
