#!/usr/bin/env bash
# Makes the pictures of docs/ again from the code:
#   docs/gallery/*.png     one per material block of docs/gallery.md, each
#                          rendered by mg-inspect --png from a small scene
#                          (docs-pictures scene) with that block as its
#                          SURFACE material; the routine names the page gives
#                          beside a block must be the ones mg-inspect reports
#   docs/show-timeline.png every dispatch entry's window over the sections,
#                          read from the show after its set-up
#   docs/show-sheet.png    the contact sheet of mg-capture --sheet
#   docs/tutorial-sheet.png the contact sheet of shows/tutorial.toml
#   docs/sync-tracks/*.png shows/sync-example.toml (its numbers on tracks):
#                          its contact sheet and the frames around bar 4
#   docs/extras/*.png      shows/extras.toml: its contact sheet and one frame
#                          per facility; scene 2 whole and simplified
#
#   scripts/docs-pictures.sh           writes them into docs/
#   scripts/docs-pictures.sh --check   makes them in a scratch directory and
#                                      fails, naming each picture, when one
#                                      differs from docs/ (the docs.pictures test)
#
# Needs the build (MG_BUILD_DIR, default build/) and ImageMagick's compare.
set -euo pipefail

root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
build=$(cd "${MG_BUILD_DIR:-$root/build}" && pwd)
check=0
[[ "${1:-}" == "--check" ]] && check=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MG_NO_MESSAGE_BOX=1

for tool in mg-dataset mg-inspect mg-capture docs-pictures; do
    [[ -x "$build/$tool" ]] || { echo "docs-pictures: build $tool first ($build/$tool)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/data
"$build/mg-dataset" "$data" > /dev/null
if (( check )); then out=$work/out; else out=$root/docs; fi
mkdir -p "$out/gallery"

# ---- the gallery: blocks "```qzm gallery/NAME.png" ... "```", then a line
# "mg-inspect reports: `tri_...`, `span_...`".
"$build/docs-pictures" scene "$data" > /dev/null
back='material "BACK" { texture = "hazard.pcx"; lightmixtype = "NONE"; }'
page=$root/docs/gallery.md
pictures=()
failures=0
block=""
picture=""
in_block=0
while IFS= read -r line; do
    if (( in_block )); then
        if [[ "$line" == '```' ]]; then
            in_block=0
        else
            block+="$line"$'\n'
        fi
        continue
    fi
    if [[ "$line" =~ ^\`\`\`qzm\ (gallery/[A-Za-z0-9_-]+\.png)$ ]]; then
        picture=${BASH_REMATCH[1]}
        block=""
        in_block=1
        continue
    fi
    if [[ -n "$picture" && "$line" =~ ^mg-inspect\ reports:\ \`([a-z0-9_]+)\`,\ \`([a-z0-9_]+)\`$ ]]; then
        want_triangle=${BASH_REMATCH[1]}
        want_span=${BASH_REMATCH[2]}
        printf '%s%s\n' "$block" "$back" > "$data/GALLERY.QZM"
        (cd "$data" && "$build/mg-inspect" --png "$out/$picture" GALLERY > /dev/null)
        report=$(cd "$data" && "$build/mg-inspect" GALLERY)
        triangle=$(sed -n 's/^  material\[0\]\.triangle_routine: //p' <<< "$report")
        span=$(sed -n 's/^  material\[0\]\.span_routine: //p' <<< "$report")
        if [[ "$triangle" != "$want_triangle" || "$span" != "$want_span" ]]; then
            echo "docs-pictures: $picture: the page says $want_triangle, $want_span;" \
                 "mg-inspect reports $triangle, $span" >&2
            failures=$((failures + 1))
        fi
        pictures+=("$picture")
        picture=""
    fi
done < "$page"
(( ${#pictures[@]} > 0 )) || { echo "docs-pictures: no gallery blocks in $page" >&2; exit 1; }

# ---- the show: its timeline and its contact sheet.
(cd "$data" && "$build/docs-pictures" timeline "$out/show-timeline.png")
"$build/mg-capture" --data "$data" --sheet "$out/show-sheet.png" --fps 20 --sheet-count 64 2> /dev/null
pictures+=(show-timeline.png show-sheet.png)
# ---- the tutorial's show (docs/make-your-own-show.md).
"$build/mg-capture" --data "$data" --show "$root/shows/tutorial.toml" --sheet "$out/tutorial-sheet.png" \
    --fps 20 --sheet-count 24 2> /dev/null
pictures+=(tutorial-sheet.png)
# ---- the worked example of tracks (docs/sync-tracks.md).
mkdir -p "$out/sync-tracks"
synced=$root/shows/sync-example.toml
"$build/mg-capture" --data "$data" --show "$synced" --sheet "$out/sync-tracks/sheet.png" --fps 20 \
    --sheet-count 24 2> /dev/null
"$build/mg-capture" --data "$data" --show "$synced" --sheet "$out/sync-tracks/bar-line.png" --fps 20 \
    --start 8.85 --end 10.05 --sheet-count 8 2> /dev/null
pictures+=(sync-tracks/sheet.png sync-tracks/bar-line.png)

# ---- the extras: the show's sheet, a frame of each facility, a simplified scene.
mkdir -p "$out/extras"
extras=$root/shows/extras.toml
"$build/mg-capture" --data "$data" --show "$extras" --sheet "$out/extras/sheet.png" --fps 4 --sheet-count 24 2> /dev/null
for shot in relief:5 path:20 grid:35 grid-scene:50; do
    name=${shot%%:*}
    at=${shot##*:}
    "$build/mg-capture" --data "$data" --show "$extras" --sheet "$out/extras/$name.png" --fps 20 \
        --start "$at" --end "$at.05" --sheet-count 1 2> /dev/null
    pictures+=("extras/$name.png")
done
"$build/mg-inspect" --png "$out/extras/scene2.png" --frame 120 "$data/SCENA2.3DS" > /dev/null
cp -r "$data" "$work/simplified"  # the side files and pictures beside the simplified scene
"$build/mg-inspect" --simplify 25% "$data/SCENA2.3DS" "$work/simplified/SCENA2.3DS" > /dev/null
"$build/mg-inspect" --png "$out/extras/scene2-25.png" --frame 120 "$work/simplified/SCENA2.3DS" > /dev/null
pictures+=(extras/sheet.png extras/scene2.png extras/scene2-25.png)

if (( check )); then
    for p in "${pictures[@]}"; do
        if [[ ! -f "$root/docs/$p" ]]; then
            echo "docs-pictures: docs/$p is missing; run scripts/docs-pictures.sh" >&2
            failures=$((failures + 1))
            continue
        fi
        differing=$(compare -metric AE "$root/docs/$p" "$out/$p" null: 2>&1 || true)
        if [[ "$differing" != "0" ]]; then
            echo "docs-pictures: docs/$p is stale ($differing pixels differ); run scripts/docs-pictures.sh" >&2
            failures=$((failures + 1))
        fi
    done
    # A picture in docs/gallery/ that no block makes any more.
    for f in "$root"/docs/gallery/*.png; do
        [[ -e "$f" ]] || continue
        name=gallery/$(basename "$f")
        [[ " ${pictures[*]} " == *" $name "* ]] || {
            echo "docs-pictures: docs/$name belongs to no block of docs/gallery.md" >&2
            failures=$((failures + 1))
        }
    done
    (( failures == 0 )) || exit 1
    echo "docs-pictures: ${#pictures[@]} pictures match docs/"
else
    (( failures == 0 )) || exit 1
    echo "docs-pictures: wrote ${#pictures[@]} pictures into docs/"
fi
