#!/usr/bin/env bash
# The player's sync editor connection, headless, against our scripted
# editor (tests/sync/editor.py --player, which reads what the player shows
# through its test tap): no editor at the start, the player trying again
# by itself, the track names asked for, rows told both ways, pause, key
# edits in the next frame presented, save, the paused frames equal to
# mg-capture's of the saved show, the editor going and coming back, a
# message not understood, a cut one. The player must live through all of
# it and say each change once on standard error.
# usage: sync_editor_session.sh MORROWGLINT MG_CAPTURE MG_DATASET SHOW_FILE EDITOR_SCRIPT
set -u
bin=$(readlink -f "$1")
capture=$(readlink -f "$2")
dataset=$(readlink -f "$3")
show=$(readlink -f "$4")
editor=$(readlink -f "$5")
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
command -v python3 >/dev/null || { echo "python3 missing"; exit 77; }
work=$(mktemp -d)
player_pid=
editor_pid=
trap '[[ -n $player_pid ]] && kill $player_pid 2>/dev/null; [[ -n $editor_pid ]] && kill $editor_pid 2>/dev/null; rm -rf "$work"' EXIT
export MG_NO_MESSAGE_BOX=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$work"
"$dataset" data >/dev/null 2>&1 || { echo "FAIL: no data set"; exit 1; }
source "$here/wait_for.sh"

# The show and its tracks' files, in a folder of their own.
mkdir show tap
cp "$show" show/slide.toml
cp "$(dirname "$show")"/slide_*.keys show/
tracks="tunnel.speed,badge.x,badge:y"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# Generous limits: a busy 2-core machine draws a frame in tens of ms and
# the player tries again only every 3 s.
python3 "$editor" --tracks "$tracks" --save-base "$work/show/slide" --player "$work/tap" --row 64 --timeout 60 \
  --capture "$capture" --data "$work/data" --show "$work/show/slide.toml" >editor.txt 2>&1 &
editor_pid=$!
wait_for 60 grep -q '^port ' editor.txt >/dev/null || { fail "the editor did not start"; cat editor.txt; exit 1; }
port=$(awk '/^port / {print $2; exit}' editor.txt)
MG_PLAYER_TAP="$work/tap" "$bin" --sync "127.0.0.1:$port" --show show/slide.toml --data data >out.txt 2>err.txt &
player_pid=$!
wait $editor_pid
editor_rc=$?
editor_pid=
grep -v '^port ' editor.txt | sed 's/^ok /ok   /'
[[ $editor_rc == 0 ]] || fail "the scripted editor's session (exit $editor_rc)"
if kill -0 $player_pid 2>/dev/null; then echo "ok   the player still plays"
else fail "the player ended"; cat err.txt; fi
kill $player_pid 2>/dev/null
wait $player_pid 2>/dev/null
player_pid=

# Each change once on standard error; the editor's saves are not read back.
for said in "no editor at 127.0.0.1:$port, tracks from files" "editor at 127.0.0.1:$port, [0-9]* tracks asked for" \
            "tracks saved as $work/show/slide_" "the editor has gone ([^)]*); last values kept" "command 9"; do
  if grep -q -- "morrowglint: .*$said" err.txt; then echo "ok   said: $(grep -m 1 -o -- "$said.*" err.txt)"
  else fail "standard error lacks \"$said\""; fi
done
grep -q "read again" err.txt && fail "the player read its own saves back: $(grep -m 1 'read again' err.txt)"
tries=$(grep -c "no editor at" err.txt)
(( tries == 1 )) || fail "\"no editor\" said $tries times, not once"
(( failures == 0 )) || { cat err.txt; exit 1; }
echo "sync editor session: all checks passed"
