#!/usr/bin/env bash
# Configures and builds into build/ (or $MG_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MG_BUILD_DIR:-build}
jobs=${MG_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The test programs at -O1: the engine and tools they test stay at the
# release flags, and the tests compile in a fifth less time and run as fast.
scripts/configure.sh "$build_dir" -DCMAKE_BUILD_TYPE=Release -DMG_TEST_CXX_FLAGS=-O1 "$@"
cmake --build "$build_dir" -j "$jobs"
