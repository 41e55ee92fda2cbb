#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $MG_FUZZ_BUILD_DIR)
# and runs each for a bounded time from its committed seeds in
# fuzz/corpus/NAME/, as many side by side as there are cores (a target
# runs on one core; each keeps its whole time). New inputs go to a scratch
# corpus; the seeds stay as they are. A finding is kept in fuzz/artifacts/
# and fails the run.
#
#   scripts/ci-fuzz.sh [SECONDS_PER_TARGET]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build_dir=${MG_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${MG_JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=(pcx jpeg reader_3ds reader_q3d side_text render_scene show_file sync_wire)

# At -O1, as fuzzing builds usually are: it compiles in about two thirds
# of the time of -O3 and runs the targets nearly as fast.
CXX=clang++ scripts/configure.sh "$build_dir" -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS="-O1 -DNDEBUG" \
  -DMG_FUZZ=ON -DMG_TESTS=OFF -DMG_BENCH=OFF -DMG_HEADER_CHECKS=OFF
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"

artifacts=$PWD/fuzz/artifacts
scratch=$(mktemp -d /tmp/mg-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
running=0
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  # Absolute paths: fuzz_side_text works in a directory of its own.
  ( status=0
    "$build_dir/fuzz_$t" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$t-" "$scratch/$t" "$PWD/fuzz/corpus/$t" \
      >"$scratch/$t.log" 2>&1 || status=$?
    echo "$status" >"$scratch/$t.status" ) &
  running=$((running + 1))
  if (( running >= jobs )); then wait -n; running=$((running - 1)); fi
done
wait
failed=()
for t in "${targets[@]}"; do
  echo "fuzz_$t: $seconds s from fuzz/corpus/$t"
  if [[ $(cat "$scratch/$t.status") != 0 ]]; then
    tail -n 60 "$scratch/$t.log"
    failed+=("$t")
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$scratch/$t.log" | tr '\n' ' '
    echo
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz findings in: ${failed[*]} (inputs in fuzz/artifacts/)" >&2
  exit 1
fi
