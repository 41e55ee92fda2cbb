#!/usr/bin/env bash
# Installs what is missing, builds, writes the default data set into
# build/data when it is missing or older than mg-dataset, and plays it:
# in its window on a desktop; without a display it renders the show to
# build/show.mp4 with mg-capture (PNG frames and a WAV file when ffmpeg is
# missing) and says where the result is.
#
#   ./play.sh [PLAYER OPTIONS]    e.g. ./play.sh --window --start 200
#   ./play.sh --web               the browser page (see below)
#   ./play.sh --help
#
# Every argument goes to the player (build/morrowglint; `build/morrowglint
# --help` lists them: --window, --fullscreen, --scale K, --data DIR,
# --start S, --dev). Without a display they go to mg-capture instead,
# which shares --start, --scale and --data; --window, --fullscreen and
# --dev are left out there, with a line that says so.
# MG_DATA_DIR=folder plays that data set instead, as it is (nothing is
# written into it). MG_JOBS=N builds with N parallel jobs (default: every
# core); MG_BUILD_DIR=folder builds there instead of build/;
# MG_PLAY_NO_BUILD=1 installs and builds nothing and plays what is built.
#
# ./play.sh --web builds the page for the browser (scripts/build-web.sh)
# and serves it on 127.0.0.1 (port $MG_WEB_PORT, 8000 when unset) until
# Ctrl+C; open the address it prints.
set -euo pipefail
caller_dir=$PWD
cd "$(dirname "$0")"
# A folder given to --data is the caller's, wherever this script runs.
arguments=()
while (( $# )); do
  arguments+=("$1")
  if [[ "$1" == "--data" && $# -gt 1 ]]; then
    [[ "$2" == /* ]] && arguments+=("$2") || arguments+=("$caller_dir/$2")
    shift
  fi
  shift
done
set -- ${arguments[@]+"${arguments[@]}"}
if [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  if [[ -x "${MG_BUILD_DIR:-build}/morrowglint" ]]; then
    echo
    "${MG_BUILD_DIR:-build}/morrowglint" --help
  fi
  exit 0
fi
if [[ "${1:-}" == "--web" ]]; then
  scripts/build-web.sh
  port=${MG_WEB_PORT:-8000}
  echo "play.sh: the show is at http://127.0.0.1:$port/ (Ctrl+C ends the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "${MG_BUILD_DIR:-build}/web"
fi
# MG_PLAY_NO_BUILD=1 plays what the build folder holds, installing and
# building nothing.
if [[ -z "${MG_PLAY_NO_BUILD:-}" ]]; then
  scripts/install-deps.sh
  scripts/build.sh
fi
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
  exec "$build_dir/morrowglint" "$@"
fi

# No screen: the show goes into a file, frame-exactly, with its sound.
echo "play.sh: no display; rendering the show into a file instead"
capture_args=()
for argument in "$@"; do
  case $argument in
    --window|--fullscreen|--dev) echo "play.sh: $argument needs a display; left out" ;;
    *) capture_args+=("$argument") ;;
  esac
done
if command -v ffmpeg >/dev/null; then
  "$build_dir/mg-capture" --data "$data_dir" --scale 2 --video "$build_dir/show.mp4" ${capture_args[@]+"${capture_args[@]}"}
  echo "play.sh: the show is in $build_dir/show.mp4 (640x480, 60 fps, with its music)"
else
  rm -rf "$build_dir/show-frames"
  "$build_dir/mg-capture" --data "$data_dir" --png "$build_dir/show-frames" --wav "$build_dir/show.wav" \
    ${capture_args[@]+"${capture_args[@]}"}
  echo "play.sh: ffmpeg is missing (Debian package ffmpeg), so the show is in"
  echo "  $build_dir/show-frames/frame-000000.png onward (60 fps) and $build_dir/show.wav"
fi
