#!/usr/bin/env bash
# Configures a build folder:  scripts/configure.sh BUILD_DIR [CMAKE_ARGS...]
# A new folder uses Ninja when it is installed: it compiles the files of a
# folder of src/ while the folders below it are still linking, which keeps
# every core busy. An existing folder keeps the generator it was made with.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$1
shift
if [[ -z "${CMAKE_GENERATOR:-}" ]] && command -v ninja >/dev/null; then
  export CMAKE_GENERATOR=Ninja
fi
cmake -S . -B "$build_dir" "$@" >/dev/null
