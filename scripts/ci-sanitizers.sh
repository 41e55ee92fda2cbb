#!/usr/bin/env bash
# Builds the engine, tools and tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $MG_ASAN_BUILD_DIR), runs
# the whole test suite there with leak detection on and, at the same time,
# plays the whole show offline over the default data set (every section,
# from start to end, at FPS frames a second) into a contact sheet. Any
# sanitizer report fails the run.
#
#   scripts/ci-sanitizers.sh [FPS]   (default 10: the whole show is 2430 frames)
set -euo pipefail
cd "$(dirname "$0")/.."
fps=${1:-10}
build_dir=${MG_ASAN_BUILD_DIR:-build-asan}
jobs=${MG_JOBS:-$(nproc 2>/dev/null || echo 2)}
# One test more than cores: the sessions of the player spend most of their
# time waiting on the clock.
test_jobs=${MG_JOBS:-$((jobs + 1))}
flags='-fsanitize=address,undefined -fno-omit-frame-pointer'

# The engine at -O1 with line tables, so that the show runs at a fair
# pace; the tests without optimisation (they build several times faster
# under the sanitizers). "Sanitize" is a build type of no flags of its own.
# Compiling each header on its own is left to the release build.
scripts/configure.sh "$build_dir" -DCMAKE_BUILD_TYPE=Sanitize -DMG_BENCH=OFF -DMG_HEADER_CHECKS=OFF \
  -DCMAKE_CXX_FLAGS="-O1 -g1 $flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DMG_TEST_CXX_FLAGS=-O0
cmake --build "$build_dir" -j "$jobs"

export ASAN_OPTIONS=${MG_ASAN_OPTIONS:-detect_leaks=1:exitcode=86}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=86
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy MG_NO_MESSAGE_BOX=1
work=$(mktemp -d /tmp/mg-asan.XXXXXX)
show_pid=
trap '[[ -n $show_pid ]] && kill "$show_pid" 2>/dev/null; wait; rm -rf "$work"' EXIT
# The show renders on one core while the suite runs beside it: the show is
# one long thread, and the suite keeps the other cores busy.
"$build_dir/mg-dataset" "$work/data" >/dev/null
"$build_dir/mg-capture" --data "$work/data" --fps "$fps" --bench \
  --sheet "$work/sheet.png" --sheet-count 24 >"$work/show.out" 2>"$work/show.err" &
show_pid=$!
echo "the test suite under the sanitizers"
# Left to the release build: the docs pages run the benchmarks, which this
# build does not make; the player session checks a reload within a second,
# which the sanitizers' pace cannot meet; a reload that replaces a scene
# keeps the old one's records alive on purpose (effects may still point at
# them), which the leak checker reports; the checks of the folders' order
# run the compiler, not the engine.
release_only='^(docs\.commands|shell\.player_session|PlayerShow\.BadFilesKeepTheOldVersionAndSayWhy|layers\..*)$'
if ! (cd "$build_dir" && ctest --output-on-failure -j "$test_jobs" --timeout 900 -E "$release_only" \
        >"$work/ctest.log" 2>&1); then
  cat "$work/ctest.log"
  exit 1
fi
grep -E 'tests passed|Total Test time' "$work/ctest.log"
echo "the whole show at $fps fps under the sanitizers, with a contact sheet"
status=0
wait "$show_pid" || status=$?
show_pid=
[[ $status -eq 0 ]] || { cat "$work/show.err"; echo "the show run failed" >&2; exit 1; }
head -n 1 "$work/show.out"
[[ -s $work/sheet.png ]] || { echo "no contact sheet written" >&2; exit 1; }
if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$work/show.err"; then
  echo "sanitizer findings in the show run" >&2
  exit 1
fi
echo "sanitizers: no findings"
