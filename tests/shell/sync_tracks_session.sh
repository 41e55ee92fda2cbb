#!/usr/bin/env bash
# A show whose numbers follow tracks (shows/sync-example.toml and its
# track files), played headless: mg-capture's frame at a time where every
# track is between keys depends on the keys (a changed track file changes
# it), and the live player started there shows that same frame; under
# --dev a saved track file is taken, a faulty one reported. Exit 77:
# skipped (no ImageMagick to compare pictures).
# usage: sync_tracks_session.sh MORROWGLINT MG_CAPTURE MG_DATASET SHOW_FILE
set -u
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
bin=$(readlink -f "$1")
capture=$(readlink -f "$2")
dataset=$(readlink -f "$3")
show=$(readlink -f "$4")
command -v compare >/dev/null || { echo "compare (ImageMagick) missing"; exit 77; }
work=$(mktemp -d)
player_pid=
trap '[[ -n $player_pid ]] && kill $player_pid 2>/dev/null; rm -rf "$work"' EXIT
export MG_NO_MESSAGE_BOX=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$work"
"$dataset" data >/dev/null 2>&1 || { echo "FAIL: no data set"; exit 1; }
# The show and its tracks in a folder of their own, away from the data set.
mkdir shows moved
stem=$(basename "$show" .toml)
cp "$show" "$(dirname "$show")/${stem}"_*.keys shows/
cp shows/* moved/

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
differs() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" != "0" ]]; }
source "$here/wait_for.sh"

# 9.4 s: the title half way in (rows 99 to 108), the tunnel between two
# bass notes' keys. Frame 564 at 60 frames a second.
at=9.4 frame=000564
"$capture" --data data --show shows/"$stem".toml --start $at --end 9.41 --png cap >cap.txt 2>&1 \
  || { echo "FAIL: mg-capture"; cat cap.txt; exit 1; }
sed -i 's/^108 40 step$/108 200 step/' moved/"$stem"_title.x.keys
"$capture" --data data --show moved/"$stem".toml --start $at --end 9.41 --png cap-moved >cap2.txt 2>&1 \
  || { echo "FAIL: mg-capture of the changed track"; cat cap2.txt; exit 1; }
if differs cap/frame-$frame.png cap-moved/frame-$frame.png; then
  echo "ok   a changed key of the title's track changes the captured frame"
else fail "the captured frame does not follow the title's track"; fi

mkdir tap
MG_PLAYER_TAP="$work/tap" "$bin" --window --dev --start $at --show shows/"$stem".toml --data data \
  >out.txt 2>err.txt &
player_pid=$!
if ! wait_for 300 test -s tap/first.txt >/dev/null; then
  fail "no first live frame"; cat err.txt; exit 1
fi
if differs tap/first.png cap/frame-$frame.png; then
  fail "the first live frame is not mg-capture's frame $frame ($at s)"
  compare -metric AE tap/first.png cap/frame-$frame.png null: 2>&1; echo
else echo "ok   the live frame at $at s equals mg-capture's frame $frame"; fi
# Under --dev a saved track file reads the show again; a faulty one is
# kept out with its place until it is mended.
echo "0 -100 step" > shows/"$stem"_title.x.keys
if wait_for 60 grep -q "read again" err.txt >/dev/null; then
  echo "ok   a saved track file reads the show again"
else fail "the saved track file was not taken"; cat err.txt; fi
echo "0 -100 cubic" > shows/"$stem"_title.x.keys
if wait_for 60 grep -q "kept as it played: .*${stem}_title.x.keys:1: the interpolation \"cubic\"" err.txt >/dev/null
then echo "ok   a faulty track file is kept out: $(grep -o "${stem}_title.x.keys:1: [^,]*" err.txt | head -1)"
else fail "the faulty track file was not reported"; cat err.txt; fi
kill $player_pid 2>/dev/null
wait $player_pid 2>/dev/null
player_pid=

(( failures == 0 )) || exit 1
echo "sync tracks session: all checks passed"
