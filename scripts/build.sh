#!/usr/bin/env bash
# Configures and builds into build/ (or $MG_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MG_BUILD_DIR:-build}
jobs=${MG_JOBS:-$(nproc 2>/dev/null || echo 2)}
scripts/configure.sh "$build_dir" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" -j "$jobs"
