#!/usr/bin/env bash
# The browser build draws the same frames as the native one: builds the
# page (scripts/build-web.sh), loads it in headless Chromium with ?golden,
# which renders the golden frames by the fixed-step clock, and compares
# every hash with the native table tests/show/golden_frames.txt; then
# plays it in real time with sound allowed and checks that the picture
# follows the music, and that keys reach the show and its messages the
# page's overlay; last, driven through the DevTools protocol
# (page_sessions.py), the files as served, the start button's click and
# the player under ?dev. Between them the page's speed beside native's,
# measured in this run (figures to read, not a pass or fail).
# Exits 77 (skipped) when emscripten or chromium is missing.
#   tests/web/page_test.sh MG_DATASET_TOOL BUILD_DIR MG_CAPTURE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dataset_tool=$1
build_dir=$2
capture_tool=$3

for tool in emcc:emscripten chromium:chromium npm:npm; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIPPED: the web page test needs ${tool%%:*} (Debian package ${tool#*:}; scripts/build-web.sh installs it)"
    exit 77
  fi
done

MG_WEB_NO_INSTALL=1 MG_DATASET_TOOL=$dataset_tool MG_BUILD_DIR=$build_dir "$root/scripts/build-web.sh"

source "$root/tests/web/chromium_page.sh"
serve_folder "$build_dir/web"
dom=$(chromium_dump "http://127.0.0.1:$web_port/index.html?golden" 600000)

# The lines of <pre id="log">: "golden NAME P HASH", then "golden end".
lines=$(printf '%s\n' "$dom" | sed -n '/<pre id="log"/,/<\/pre>/p' | sed 's/<[^>]*>//g')
if ! grep -qx 'golden end' <<<"$lines"; then
  echo "FAIL: the page did not finish the golden run; its log:" >&2
  printf '%s\n' "$lines" | tail -20 >&2
  exit 1
fi
web=$(grep '^golden ' <<<"$lines" | grep -v '^golden end' | awk '{print $2, $4}' | sort)
native=$(grep -v '^#' "$root/tests/show/golden_frames.txt" | awk 'NF == 3 {print $1, $3}' | sort)
if [[ "$web" != "$native" ]]; then
  echo "FAIL: browser frames differ from the native golden frames (< browser, > native):" >&2
  diff <(printf '%s\n' "$web") <(printf '%s\n' "$native") >&2 || true
  exit 1
fi
echo "browser and native golden frames equal: $(wc -l <<<"$native") frames"

# The page beside native on this machine, one after the other: the mean
# frame of each section and of the whole show by the fixed-step clock,
# from mg-capture --bench --json and the page's ?bench (the same figures).
native_bench=$("$capture_tool" --data "$build_dir/data" --bench --json)
page_bench=$(chromium_requests "http://127.0.0.1:$web_port/index.html?bench" run-report 1 600 | sed -n 's/^bench {/{/p')
if [[ -z "$page_bench" ]]; then
  echo "FAIL: the page's ?bench run printed no figures" >&2
  exit 1
fi
python3 - "$native_bench" "$page_bench" <<'TABLE'
import json, sys
native, page = (json.loads(a) for a in sys.argv[1:3])
print(f"speed, page beside native (mean frame in us; copy floor {native['copy_us']:.1f} and {page['copy_us']:.1f} us):")
rows = [(f"section {n['index']}", n['frames'], n['mean_frame_us'], p['mean_frame_us'])
        for n, p in zip(native['sections'], page['sections'])]
rows.append(('whole show', native['frames'], native['mean_frame_us'], page['mean_frame_us']))
for name, frames, n, p in rows:
    print(f"  {name:11} {frames:6} frames  native {n:8.1f}  page {p:8.1f}  page/native {p / n if n else 0:5.2f}")
TABLE

# In real time with sound allowed: the music's position advances with the
# clock and every frame shows the music's time within that frame.
probe=$(chromium_requests "http://127.0.0.1:$web_port/index.html?autoplay&probe=8" probe-report 8 120 \
        --autoplay-policy=no-user-gesture-required)
printf '%s\n' "$probe"
awk 'BEGIN { late = -1 }
  { real = $2; music = $3; frames = $5; if ($6 > late) late = $6 }
  END {
    if (NR < 8) { print "FAIL: the page reported " NR " of 8 seconds of playing"; exit 1 }
    if (music < 0.8 * real || music > 1.2 * real) { printf "FAIL: music at %.3f s after %.3f s of playing\n", music, real; exit 1 }
    if (frames < 2 * real) { printf "FAIL: %d frames in %.3f s\n", frames, real; exit 1 }
    if (late > 0.002) { printf "FAIL: a frame showed the music %.4f s late\n", late; exit 1 }
    printf "the show followed the music: %.3f s of music in %.3f s, %d frames, worst lateness %.4f s\n", music, real, frames, late
  }' <<<"$probe"

# Keys reach the show and its messages reach the page's overlay: Escape
# ends with the frame rate, F5 with the position.
for key in 27:'QZ-Debug: [0-9]*\.[0-9] fps' 116:'QZ-Debug: pos: 0\.0[0-9]{7}'; do
  message=$(chromium_requests "http://127.0.0.1:$web_port/index.html?autoplay&press=${key%%:*}" message-report 1 60 \
            --autoplay-policy=no-user-gesture-required)
  if ! grep -Eqx "${key#*:}" <<<"$message"; then
    echo "FAIL: key ${key%%:*} gave the message '${message}', not ${key#*:}" >&2
    exit 1
  fi
  echo "key ${key%%:*}: $message"
done

# A viewer's click on the start button, and the player's keys, overlay
# and reload under ?dev.
python3 "$root/tests/web/page_sessions.py" "$build_dir/web" "$capture_tool"
