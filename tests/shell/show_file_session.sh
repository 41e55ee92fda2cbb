#!/usr/bin/env bash
# A show that is not the default one (shows/tutorial.toml), played by the
# programs headless: mg-capture captures its last seconds, morrowglint
# plays it live to its end, and under --dev a saved show file is taken at
# the same place, a faulty one kept with its message until it is mended.
# Prints the time from saving the file to the player taking it.
# usage: show_file_session.sh MORROWGLINT MG_CAPTURE MG_DATASET SHOW_FILE
set -u
bin=$(readlink -f "$1")
capture=$(readlink -f "$2")
dataset=$(readlink -f "$3")
show=$(readlink -f "$4")
work=$(mktemp -d)
player_pid=
trap '[[ -n $player_pid ]] && kill $player_pid 2>/dev/null; rm -rf "$work"' EXIT
export MG_NO_MESSAGE_BOX=1 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$work"
"$dataset" data >/dev/null 2>&1 || { echo "FAIL: no data set"; exit 1; }
cp "$show" mine.toml

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/wait_for.sh"

if "$capture" --data data --show mine.toml --start 28 --png cap >cap.txt 2>&1 && [[ -f cap/frame-001799.png ]]; then
  echo "ok   mg-capture writes the show's last two seconds, to its last frame (1799)"
else fail "mg-capture --show"; cat cap.txt; fi
if "$capture" --data data --show mine.toml --start 29 --end 31 --png cap2 >cap2.txt 2>&1; then
  fail "mg-capture accepts --end past the show's 30 s"
else echo "ok   --end past the show's length is refused"; fi

if timeout 60 "$bin" --show mine.toml --start 28 --data data >live.txt 2>&1 && grep -q "fps" live.txt; then
  echo "ok   morrowglint plays the show live to its end: $(tail -1 live.txt)"
else fail "morrowglint --show did not play to its end"; cat live.txt; fi

"$bin" --dev --show mine.toml --data data >dev-out.txt 2>dev-err.txt &
player_pid=$!
sed -i 's/from = 0.25, to = 1.0/from = 0.5, to = 1.0/' mine.toml
# The player watches the file only once its set-up is done, which on a busy
# machine may come after this save: save it again every two seconds.
saved_at=$(date +%s.%N)
taken_first() {
  grep -q "read again" dev-err.txt && return 0
  if (( $(echo "$(date +%s.%N) - $saved_at > 2" | bc) )); then
    cp mine.toml mine.again && mv mine.again mine.toml
    saved_at=$(date +%s.%N)
  fi
  return 1
}
if took=$(wait_for 300 taken_first); then
  echo "ok   a saved show file is taken $took s after the save"
else fail "the saved show file was not taken"; cat dev-err.txt; fi
sed -i 's/mode = 70,/mode = 700,/' mine.toml
if wait_for 20 grep -q "kept as it played: .*mine.toml:[0-9]*:[0-9]*: instance\[1\].params.mode: 700 is outside" dev-err.txt >/dev/null; then
  echo "ok   a faulty show file is kept with its place and key: $(grep -o 'mine.toml:[0-9]*:[0-9]*: [^:]*' dev-err.txt | head -1)"
else fail "the faulty show file was not reported"; cat dev-err.txt; fi
sed -i 's/mode = 700,/mode = 70,/' mine.toml
taken_twice() { (( $(grep -c 'read again' dev-err.txt) >= 2 )); }
if wait_for 20 taken_twice >/dev/null; then
  echo "ok   the mended show file is taken"
else fail "the mended show file was not taken"; cat dev-err.txt; fi
kill $player_pid 2>/dev/null
wait $player_pid 2>/dev/null
player_pid=

(( failures == 0 )) || exit 1
echo "show file session: all checks passed"
