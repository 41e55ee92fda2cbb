#!/usr/bin/env bash
# ./play.sh passes its arguments on: to the player with a display, to
# mg-capture without one (the player-only ones left out with a line), and
# a --data folder relative to the caller. Builds nothing (MG_PLAY_NO_BUILD)
# and writes only into a scratch build folder that links the built programs.
# usage: play_script.sh MORROWGLINT MG_CAPTURE MG_DATASET
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build"
ln -s "$(readlink -f "$1")" "$work/build/morrowglint"
ln -s "$(readlink -f "$2")" "$work/build/mg-capture"
ln -s "$(readlink -f "$3")" "$work/build/mg-dataset"
"$work/build/mg-dataset" "$work/data" >/dev/null 2>&1 || { echo "FAIL: no data set"; exit 1; }
export MG_PLAY_NO_BUILD=1 MG_BUILD_DIR=$work/build MG_DATA_DIR=$work/data MG_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY

failures=0
# case NAME DISPLAY? EXPECTED_STATUS EXPECTED_TEXT ARGUMENTS...: runs
# ./play.sh from $work with the arguments; the output must hold the text.
case_() {
  local name=$1 display=$2 status=$3 text=$4
  shift 4
  local out rc
  if [[ $display == yes ]]; then
    out=$(cd "$work" && SDL_VIDEODRIVER=offscreen timeout 120 "$root/play.sh" "$@" 2>&1); rc=$?
  else
    out=$(cd "$work" && env -u SDL_VIDEODRIVER timeout 120 "$root/play.sh" "$@" 2>&1); rc=$?
  fi
  if [[ $rc != "$status" ]] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: exit $rc (wanted $status), wanted '$text' in:"
    printf '%s\n' "$out" | tail -15
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}

case_ "help" yes 0 "Every argument goes to the player" --help
case_ "help shows the player's" yes 0 "usage: morrowglint" --help
case_ "unknown option reaches the player" yes 1 "unknown argument --no-such-option (morrowglint --help lists the options)" --no-such-option
case_ "relative --data is the caller's" yes 1 "$work/nowhere" --window --data nowhere
case_ "no display: player-only options left out" no 0 "--window needs a display; left out" \
  --window --fps 2 --start 242 --end 243
if [[ -f "$work/build/show.mp4" ]]; then
  echo "ok no display: the span given went to mg-capture ($(stat -c %s "$work/build/show.mp4") bytes)"
elif [[ $(ls "$work/build/show-frames" 2>/dev/null | wc -l) == 2 ]]; then
  echo "ok no display: the span given went to mg-capture (2 frames)"
else
  echo "FAIL no display: neither build/show.mp4 nor the 2 frames of 242 to 243 s at 2 fps"
  ls -l "$work/build" "$work/build/show-frames" 2>&1 | head
  failures=$((failures + 1))
fi
exit $((failures > 0))
