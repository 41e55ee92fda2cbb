#!/usr/bin/env bash
# The browser build draws the same frames as the native one: builds the
# page (scripts/build-web.sh), loads it in headless Chromium with ?golden,
# which renders the golden frames by the fixed-step clock, and compares
# every hash with the native table tests/show/golden_frames.txt.
# Exits 77 (skipped) when emscripten or chromium is missing.
#   tests/web/page_test.sh MG_DATASET_TOOL BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dataset_tool=$1
build_dir=$2

for tool in emcc:emscripten chromium:chromium npm:npm; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIPPED: the web page test needs ${tool%%:*} (Debian package ${tool#*:}; scripts/install-deps.sh installs it)"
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
