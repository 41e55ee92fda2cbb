#!/usr/bin/env bash
# Renders contact sheets of the data set's scenes: for each SCENAk, frames
# spread evenly over its animation (first and last included), drawn by
# mg-inspect as the show draws them, tiled with their frame numbers.
#
#   scripts/scene-sheets.sh [DATA_DIR] [OUT_DIR] [FRAMES_PER_SCENE] [SCENES...]
#   scripts/scene-sheets.sh build/data build/sheets 12 SCENA4
#
# Defaults: build/data, build/sheets, 12 frames, all seven scenes. Needs
# build/mg-inspect and ImageMagick's montage (scripts/install-deps.sh).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
data=$(realpath "${1:-$root/build/data}")
out=$(realpath -m "${2:-$root/build/sheets}")
count=${3:-12}
shift $(( $# < 3 ? $# : 3 ))
scenes=("$@")
[[ ${#scenes[@]} -gt 0 ]] || scenes=(SCENA1 SCENA2 SCENA3 SCENA4 SCENA5 SCENA6 SCENA7)
inspect="$root/build/mg-inspect"
[[ -x "$inspect" ]] || { echo "scene-sheets: build mg-inspect first" >&2; exit 1; }
command -v montage > /dev/null || { echo "scene-sheets: montage missing (scripts/install-deps.sh)" >&2; exit 1; }
(( count >= 2 )) || { echo "scene-sheets: at least 2 frames per scene" >&2; exit 1; }

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for scene in "${scenes[@]}"; do
    frames=$("$inspect" --json "$data/$scene" | sed -n 's/.*"frame_count":\([0-9]*\).*/\1/p')
    [[ -n "$frames" ]] || { echo "scene-sheets: $scene: no frame count" >&2; exit 1; }
    tiles=()
    for (( i = 0; i < count; i++ )); do
        frame=$(( (frames - 1) * i / (count - 1) ))
        tile="$work/$scene-$i.png"
        "$inspect" --png "$tile" --frame "$frame" "$data/$scene" > /dev/null
        tiles+=(-label "$scene frame $frame" "$tile")
    done
    montage "${tiles[@]}" -tile 4x -geometry +2+2 -background '#202020' -fill white -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 11 "$out/$scene.png"
    echo "$out/$scene.png ($frames frames)"
done
