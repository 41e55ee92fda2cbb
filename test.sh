#!/usr/bin/env bash
# Installs what is missing, builds, and runs every check: the fuzz targets
# for a bounded time each, the whole suite and the show under the
# sanitizers, then the test suite of the release build (its summary ends
# the output).
#
#   MG_FUZZ_SECONDS=N  seconds per fuzz target (default 20; 0 skips fuzzing)
#   MG_SANITIZERS=0    skips the sanitizer build
#   MG_JOBS=N          builds and runs tests N at a time (default: every core
#                      for the builds and the fuzz targets, one more for the
#                      tests: some of them wait on real-time sessions)
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
fuzz_seconds=${MG_FUZZ_SECONDS:-20}
if [[ $fuzz_seconds -gt 0 ]]; then scripts/ci-fuzz.sh "$fuzz_seconds"; fi
if [[ ${MG_SANITIZERS:-1} != 0 ]]; then scripts/ci-sanitizers.sh; fi
scripts/build.sh
cd "${MG_BUILD_DIR:-build}"
ctest --output-on-failure -j "${MG_JOBS:-$(( $(nproc 2>/dev/null || echo 2) + 1 ))}" --timeout 600
