#!/usr/bin/env bash
# mg-dataset writes the same bytes when built with the browser build's
# toolchain and C library (emscripten, run by node) as the native build:
# the data set's maths must not depend on the C library.
# Exits 77 (skipped) when emscripten, node or npm is missing.
#   tests/web/dataset_same_bytes.sh MG_DATASET BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
native_tool=$1
build_dir=$2

for tool in em++:emscripten node:nodejs npm:npm; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIPPED: the browser build's mg-dataset needs ${tool%%:*} (Debian package ${tool#*:}; scripts/build-web.sh installs it)"
    exit 77
  fi
done

MG_WEB_NO_INSTALL=1 MG_BUILD_DIR=$build_dir "$root/scripts/build-web.sh" --dataset-tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$native_tool" "$work/native" >/dev/null
node "$build_dir/web-tools/mg-dataset.js" "$work/web" >/dev/null

different=()
for f in "$work/native"/*; do
  name=$(basename "$f")
  cmp -s "$f" "$work/web/$name" || different+=("$name")
done
extra=$(cd "$work/web" && ls -1 | while read -r name; do [[ -e "$work/native/$name" ]] || echo "$name"; done)
if [[ ${#different[@]} -gt 0 || -n "$extra" ]]; then
  echo "FAIL: the browser build's mg-dataset wrote other bytes than the native one in: ${different[*]} ${extra}" >&2
  exit 1
fi
echo "native and browser mg-dataset wrote the same $(ls -1 "$work/native" | wc -l) files, byte for byte"
