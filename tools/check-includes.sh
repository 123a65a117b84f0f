#!/usr/bin/env bash
# The include graph of platform/ points down only. Reports every arrow that points up and exits 1
# when there is one:
#   - platform/Classes includes nothing from another platform folder (nor platform/*.h);
#   - Streaming, Graphics and Windows include nothing from Controls or the folders above them,
#     and Graphics nothing from Windows (Graphics may call the window-system interface, as a
#     canvas measures and draws text through it);
#   - platform/ outside headless/ and qt/ includes no backend;
#   - nothing in platform/ includes the package, the tools, the tests, the builders or the host;
#   - inside Graphics the picture path points one way: the decoders (and what they give) below the
#     icon directory, the directory below TIcon, TIcon below the list of every image of a file.
# A chief header platform/X.h belongs to folder X. Usage: check-includes.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The folder of a file under platform/: "Classes" for platform/Classes/TList.h and for the chief
# header platform/Classes.h, "" for the other files at the top (Widgetset.h and its kin).
folder_of() {
    local path=${1#platform/}
    if [[ $path == */* ]]; then
        echo "${path%%/*}"
    elif [[ -d platform/${path%.*} ]]; then
        echo "${path%.*}"
    else
        echo ""
    fi
}

# Whether a file of folder `from` may include a file of folder `to` (both under platform/).
allowed() {
    local from=$1 to=$2
    [[ $from == "$to" ]] && return 0
    case $to in
    headless | qt) return 1 ;;
    esac
    case $from in
    Classes) return 1 ;;
    Streaming) [[ $to == Classes ]] ;;
    Graphics) [[ $to == Classes || $to == "" ]] ;;
    Windows) [[ $to == Classes || $to == Graphics || $to == "" ]] ;;
    *) return 0 ;;
    esac
}

# The step of the picture path that a file of Graphics belongs to; "" for the other files.
picture_step() {
    case $(basename "${1%.*}") in
    BitmapInfo | BmpCodec | DecodedIcon | DibDecoder | PngCodec | PngFrame) echo 1 ;;
    IconDirectory) echo 2 ;;
    TIcon) echo 3 ;;
    IconImages) echo 4 ;;
    *) echo "" ;;
    esac
}

# Whether a file of Graphics may include another of Graphics: none of a later step.
picture_allowed() {
    local from to
    from=$(picture_step "$1")
    to=$(picture_step "$2")
    [[ -z $from || -z $to || $to -le $from ]]
}

failed=0
while IFS= read -r -d '' file; do
    from=$(folder_of "$file")
    while IFS= read -r target; do
        case $target in
        platform/*)
            if [[ $from == Graphics && $(folder_of "$target") == Graphics ]]; then
                picture_allowed "$file" "$target" && continue
            else
                allowed "$from" "$(folder_of "$target")" && continue
            fi
            ;;
        ANICursorList/* | ANICursorListDlg/* | package/* | designer/* | tools/* | tests/* | builders/* | bench/* | fuzz/* | samples/*) ;;
        *) continue ;;
        esac
        echo "upward include: $file -> $target" >&2
        failed=1
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find platform -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

if [[ $failed -eq 0 ]]; then
    echo "include graph: every arrow of platform/ points down"
fi
exit $failed
