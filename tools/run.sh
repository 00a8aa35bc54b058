#!/usr/bin/env bash
# Builds KELDRIX and runs the main job.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELDRIX_BUILD_DIR:-$repo/build}"

bash "$repo/tools/install-deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
if [[ -x "$repo/tools/main-job.sh" ]]; then
  exec "$repo/tools/main-job.sh" "$build"
fi
cd "$build" && exec ctest --output-on-failure -L unit
