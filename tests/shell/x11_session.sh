#!/usr/bin/env bash
# Plays the show under a virtual X server and ends it with Escape, F12 and
# F5; then starts it with no display at all. Exit 77: skipped.
# usage: x11_session.sh MORROWGLINT TEST_RUNTIME (which writes the small
# stand-in data set the show plays from).
set -u
bin=$(readlink -f "$1")
data_writer=$(readlink -f "$2")
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }

work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
# Waits up to $1 seconds for the command after it to succeed. The limits
# are for a busy machine; when one runs out, the test's name and what it
# waited for are printed.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if (( SECONDS >= deadline )); then
      echo "shell.x11_session: gave up after $limit s waiting for: $*" >&2
      return 1
    fi
    sleep 0.1
  done
}
wait_for 60 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
# The show must find this server and nothing else the caller has set up.
unset SDL_VIDEODRIVER WAYLAND_DISPLAY SDL_VIDEO_X11_WMCLASS SDL_VIDEO_WAYLAND_WMCLASS MG_NO_MESSAGE_BOX
cd "$work"
MG_WRITE_SHOW_DATA="$work" "$data_writer" --gtest_filter=StandInData.* >/dev/null || { echo "no data set"; exit 1; }
rm -f "&glimmer.mo3"

failures=0
# Two frames in the sync log (its first line is its header).
frames_shown() { [[ -f sync.txt ]] && (( $(wc -l < sync.txt) >= 3 )); }
play_and_press() {
  local key=$1 expect=$2
  rm -f sync.txt
  SDL_AUDIODRIVER=dummy MG_NO_MESSAGE_BOX=1 MG_SYNC_LOG="$work/sync.txt" "$bin" >out.txt 2>err.txt &
  local pid=$!
  # The first window of the class can be gone again before it is asked
  # for its title (xdotool then fails with BadWindow): looked for again
  # until a window answers. A window that answers with another title fails.
  local wid name
  window_answers() {
    local w
    for w in $(xdotool search --class ZIvere 2>/dev/null); do
      if name=$(xdotool getwindowname "$w" 2>/dev/null); then wid=$w; return 0; fi
    done
    return 1
  }
  if ! wait_for 120 window_answers; then
    echo "FAIL $key: no window of class ZIvere"; kill $pid 2>/dev/null || { echo "the show had ended:"; cat err.txt; }
    failures=$((failures + 1)); return
  fi
  [[ "$name" == "Morrowglint Demo System" ]] || { echo "FAIL $key: title '$name'"; failures=$((failures + 1)); }
  # The key goes to the running show: the sync log has a line for each
  # frame shown (loading can take long on a busy machine; a key before the
  # first frame ends the show with "-- fps").
  wait_for 300 frames_shown || { echo "FAIL $key: no frame shown"; kill $pid; failures=$((failures + 1)); return; }
  # A key can be lost while the window takes the focus on a busy machine:
  # press it again until the show has gone.
  gone_after_key() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key "$key"
    wait_for 15 bash -c "! kill -0 $pid 2>/dev/null" >/dev/null
  }
  local rc
  wait_for 180 gone_after_key >/dev/null
  if kill -0 $pid 2>/dev/null; then
    echo "FAIL $key: still running"; kill $pid; failures=$((failures + 1)); return
  fi
  wait $pid; rc=$?
  if [[ $rc -ne 0 ]] || ! grep -qE "$expect" err.txt; then
    echo "FAIL $key: exit $rc, stderr:"; cat err.txt; failures=$((failures + 1))
  else
    echo "ok   $key: $(grep -E "$expect" err.txt)"
  fi
}

play_and_press Escape '^[0-9]*\.[0-9] fps$'

# With a module in the working directory the show plays it (no complaint).
if command -v python3 >/dev/null; then
  python3 - <<'PY'
import struct
title = b"tiny".ljust(20, b"\0")
sample = b"square".ljust(22, b"\0") + struct.pack(">HBBHH", 32, 0, 64, 0, 32)
others = (b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)) * 30
order = bytes([1, 127]) + bytes(128) + b"M.K."
rows = b"".join(struct.pack(">HBB", 428 if r % 2 else 320, 0x10, 0) + bytes(12) for r in range(64))
wave = bytes([0x60] * 32 + [0xA0] * 32)
open("&glimmer.mo3", "wb").write(title + sample + others + order + rows + wave)
PY
  play_and_press F12 '^[0-9]*\.[0-9] fps$'
  if grep -q '^music:' err.txt; then echo "FAIL music: $(grep '^music:' err.txt)"; failures=$((failures + 1)); else echo "ok   module played"; fi
  rm -f "&glimmer.mo3"
fi
play_and_press F12 '^[0-9]*\.[0-9] fps$'
play_and_press F5 '^pos: 0\.[0-9]{8}$'

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" >out.txt 2>err.txt
rc=$?
if [[ $rc -eq 1 ]] && grep -q '^QZ-DX Error: ' err.txt; then
  echo "ok   no display: $(grep '^QZ-DX Error: ' err.txt)"
else
  echo "FAIL no display: exit $rc"; cat err.txt; failures=$((failures + 1))
fi
exit $failures
