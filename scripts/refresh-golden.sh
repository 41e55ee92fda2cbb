#!/usr/bin/env bash
# Renders the golden frames of the default data set again after an
# intended change of the picture, writes tests/show/golden_frames.txt and
# prints which frames changed. Commit the table with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MG_BUILD_DIR:-build}
cmake --build "$build_dir" -j6 --target test_show mg-dataset
MG_GOLDEN_REFRESH=1 "$build_dir/test_show" --gtest_filter=GoldenFrames.* | grep -E '^(changed|[0-9]+ of)'
