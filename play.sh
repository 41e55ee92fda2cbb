#!/usr/bin/env bash
# Installs what is missing, builds, writes the default data set into
# build/data when it is missing or older than mg-dataset, and plays it.
# MG_DATA_DIR=folder plays that data set instead, as it is (nothing is
# written into it).
set -euo pipefail
cd "$(dirname "$0")"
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
cd "$data_dir"
exec "$build_dir/morrowglint"
