#!/usr/bin/env bash
# Installs what is missing, builds, writes the default data set into
# build/data when it is missing or older than mg-dataset, and plays it:
# in its window on a desktop; without a display it renders the show to
# build/show.mp4 with mg-capture (PNG frames and a WAV file when ffmpeg is
# missing) and says where the result is.
# MG_DATA_DIR=folder plays that data set instead, as it is (nothing is
# written into it).
#
# ./play.sh --web builds the page for the browser (scripts/build-web.sh,
# which does only what a change asks for) and serves it compressed
# (scripts/serve-web.py) on 127.0.0.1 (port $MG_WEB_PORT, 8000 when unset)
# until Ctrl+C; open the address it prints.
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == "--web" ]]; then
  scripts/build-web.sh
  port=${MG_WEB_PORT:-8000}
  echo "play.sh: the show is at http://127.0.0.1:$port/ (Ctrl+C ends the server)"
  exec python3 scripts/serve-web.py --port "$port" "${MG_BUILD_DIR:-build}/web"
fi
scripts/install-deps.sh
scripts/build.sh
build_dir=$(cd "${MG_BUILD_DIR:-build}" && pwd)
if [[ -n "${MG_DATA_DIR:-}" ]]; then
  data_dir=$MG_DATA_DIR
else
  data_dir=$build_dir/data
  # The stamp is written after a complete run, so an interrupted one is redone.
  stamp=$data_dir/.mg-dataset-done
  if [[ ! -f "$stamp" || "$build_dir/mg-dataset" -nt "$stamp" ]]; then
    "$build_dir/mg-dataset" "$data_dir"
    touch "$stamp"
  fi
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" || -n "${SDL_VIDEODRIVER:-}" ]]; then
  cd "$data_dir"
  exec "$build_dir/morrowglint"
fi

# No screen: the show goes into a file, frame-exactly, with its sound.
echo "play.sh: no display; rendering the show into a file instead"
if command -v ffmpeg >/dev/null; then
  "$build_dir/mg-capture" --data "$data_dir" --scale 2 --video "$build_dir/show.mp4"
  echo "play.sh: the show is in $build_dir/show.mp4 (640x480, 60 fps, with its music)"
else
  rm -rf "$build_dir/show-frames"
  "$build_dir/mg-capture" --data "$data_dir" --png "$build_dir/show-frames" --wav "$build_dir/show.wav"
  echo "play.sh: ffmpeg is missing (Debian package ffmpeg), so the show is in"
  echo "  $build_dir/show-frames/frame-000000.png onward (60 fps) and $build_dir/show.wav"
fi
