#!/usr/bin/env bash
# Installs what is missing, builds, prepares the data directory and plays.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
data_dir=${MG_DATA_DIR:-data}
mkdir -p "$data_dir"
if [[ -x build/mg-make-data ]]; then
  build/mg-make-data "$data_dir"
fi
cd "$data_dir"
exec ../build/morrowglint
