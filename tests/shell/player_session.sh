#!/usr/bin/env bash
# The player under a virtual X server with the dummy audio driver:
# --dev --start 100 shows mg-capture's frame for 100 s with the music at
# the same time; edits of a scene's materials file and of a texture show
# within a second while paused; a damaged scene file leaves the old scene
# playing and its message in the overlay. Exit 77: skipped.
# usage: player_session.sh MORROWGLINT MG_CAPTURE MG_DATASET [SHOTS_DIR]
# SHOTS_DIR, when given, keeps screenshots of the overlay.
set -u
bin=$(readlink -f "$1")
capture=$(readlink -f "$2")
dataset=$(readlink -f "$3")
shots=${4:-}
for tool in Xvfb xdotool compare import; do
  command -v $tool >/dev/null || { echo "$tool missing"; exit 77; }
done

work=$(mktemp -d)
player_pid=
trap '[[ -n $player_pid ]] && kill $player_pid 2>/dev/null; kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
# Waits up to $1 seconds for the command after it to succeed; prints the
# time. On a busy machine anything may take long: the limits are generous,
# and when one runs out the test's name and what it waited for are printed.
wait_for() {
  local limit=$1; shift
  local t0=$(date +%s.%N)
  while :; do
    if "$@"; then printf '%.2f' "$(echo "$(date +%s.%N) - $t0" | bc)"; return 0; fi
    if (( $(echo "$(date +%s.%N) - $t0 > $limit" | bc) )); then
      echo "shell.player_session: gave up after $limit s waiting for: $*" >&2
      return 1
    fi
    sleep 0.05
  done
}
wait_for 60 test -s "$work/display" >/dev/null || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY SDL_VIDEO_X11_WMCLASS SDL_VIDEO_WAYLAND_WMCLASS
export MG_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=dummy
cd "$work"
"$dataset" data >/dev/null 2>&1 || { echo "FAIL: no data set"; exit 1; }
"$capture" --data data --start 100 --end 100.01 --png cap >/dev/null 2>&1 || { echo "FAIL: mg-capture"; exit 1; }

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
differs() { [[ "$(compare -metric AE "$1" "$2" null: 2>&1)" != "0" ]]; }
shot() { [[ -n "$shots" ]] && mkdir -p "$shots" && import -window root "$shots/$1.png" 2>/dev/null; }

mkdir tap
t0=$(date +%s.%N)
MG_PLAYER_TAP="$work/tap" "$bin" --window --dev --start 100 --data data >out.txt 2>err.txt &
player_pid=$!
if ! wait_for 300 test -s tap/first.txt >/dev/null; then
  fail "no first frame"; cat err.txt; exit 1
fi
echo "ok   first frame shown $(echo "$(date +%s.%N) - $t0" | bc | xargs printf '%.2f') s after the start; $(grep 'caught up' err.txt)"
if differs tap/first.png cap/frame-006000.png; then fail "the first frame is not mg-capture's frame for 100 s"
else echo "ok   the first frame equals mg-capture's frame 6000 (100 s)"; fi
frame_ms=$(awk '/^frame_ms/ {print $2}' tap/first.txt)
module_s=$(awk '/^module_s/ {print $2}' tap/first.txt)
if (( $(echo "d = $module_s - $frame_ms / 1000; if (d < 0) d = -d; d <= 1/60" | bc -l) )); then
  echo "ok   music at $module_s s, the frame at $frame_ms ms"
else fail "music at $module_s s, the frame at $frame_ms ms"; fi

wid=$(timeout 120 xdotool search --sync --class ZIvere | head -n 1)
[[ -n "$wid" ]] || { fail "no window"; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null
sleep 0.5
shot overlay-playing
xdotool key space
wait_for 60 grep -q '^paused 1' tap/state.txt >/dev/null || fail "Space did not pause"
# A picture written after the pause: the tap writes one at most every 50 ms.
touch paused.stamp
wait_for 60 test tap/picture.png -nt paused.stamp >/dev/null || fail "no picture after the pause"
cp tap/picture.png before.png

# The materials file: the plates become the hazard stripes.
sed -i 's/texture = "plates.pcx"/texture = "hazard.pcx"/' data/SCENA5.QZM
# Within a second on an idle machine; the limit is for a busy one.
if t=$(wait_for 60 differs tap/picture.png before.png); then echo "ok   materials edit shown after $t s"
else fail "the materials edit did not show"; fi
sleep 0.3
cp tap/picture.png materials.png
# A texture: the gold turns to its negative.
convert data/gold.jpg -negate data/gold-new.jpg && mv data/gold-new.jpg data/gold.jpg
if t=$(wait_for 60 differs tap/picture.png materials.png); then echo "ok   texture edit shown after $t s"
else fail "the texture edit did not show"; fi
sleep 0.3
cp tap/picture.png texture.png
shot overlay-paused

# A damaged scene file: the old scene plays on, the message shows.
cp data/SCENA5.3DS good.3ds
head -c 300 good.3ds > data/SCENA5.3DS
if t=$(wait_for 60 grep -q '^message SCENA5: ' tap/state.txt); then
  echo "ok   damaged scene reported after $t s: $(grep '^message' tap/state.txt | head -n 1)"
else fail "no message for the damaged scene"; cat tap/state.txt; fi
sleep 0.3
kill -0 $player_pid 2>/dev/null || fail "the player ended on the damaged file"
if differs tap/picture.png texture.png; then fail "the picture changed with the damaged file"
else echo "ok   the old scene still plays"; fi
shot overlay-message
xdotool key space
sleep 1
kill -0 $player_pid 2>/dev/null || fail "the player ended after resuming"
xdotool key space
cp good.3ds data/SCENA5.3DS
wait_for 60 bash -c '! grep -q "^message" tap/state.txt' >/dev/null && echo "ok   the message goes once the file is fixed" \
  || fail "the message stayed after the fix"

# The keys that move a paused show: the time of the frame shown after each.
for step in "Home 0.000" "Right 1000.000" "period 1016.667" "comma 1000.000" "Next 11000.000" \
            "Prior 1000.000" "Left 0.000"; do
  set -- $step
  xdotool key "$1"
  if wait_for 60 grep -q "^shown_ms $2\$" tap/state.txt >/dev/null; then echo "ok   $1: the frame at $2 ms"
  else fail "$1: $(head -n 1 tap/state.txt), not $2"; fi
done

# Play, pause, then step on and back: 1/60 s from the paused frame each,
# whatever time the live clock paused at.
shown_now() { awk '/^shown_ms/ {print $2}' tap/state.txt; }
xdotool key space
wait_for 30 grep -q '^paused 0' tap/state.txt >/dev/null || fail "Space did not play on"
sleep 0.7
xdotool key space
wait_for 30 grep -q '^paused 1' tap/state.txt >/dev/null || fail "Space did not pause again"
sleep 0.3
paused_at=$(shown_now)
for step in "period 1" "period 2" "comma 1" "comma 0"; do
  set -- $step
  want=$(echo "$paused_at + $2 * 1000 / 60" | bc -l)
  xdotool key "$1"
  near() { awk -v a="$(shown_now)" -v b="$want" 'BEGIN { d = a - b; exit !(d < 0.002 && d > -0.002) }'; }
  if wait_for 10 near >/dev/null; then printf 'ok   after playing, %s: the frame at %.3f ms\n' "$1" "$want"
  else fail "after playing, $1: $(shown_now) ms, not $(printf '%.3f' "$want") (paused at $paused_at)"; fi
done

xdotool key Escape
wait_for 60 bash -c "! kill -0 $player_pid 2>/dev/null" >/dev/null
if kill -0 $player_pid 2>/dev/null; then fail "still running after Escape"
else wait $player_pid; rc=$?; [[ $rc -eq 0 ]] || fail "exit $rc"; fi
player_pid=
exit $failures
