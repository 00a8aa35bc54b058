#!/usr/bin/env bash
# Throughput and connect time of a KELDRIX tunnel against openvpn started by
# hand with the same profile, on one lab network (root). Prints both ratios.
#   tools/bench/tunnel-bench.sh [build-dir]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-${KELDRIX_BUILD_DIR:-$repo/build}}"
cmake --build "$build" --target TunnelBench keldrix_extension keldrix-tunneld >/dev/null
command -v iperf3 >/dev/null || { echo "tunnel-bench: iperf3 is missing" >&2; exit 2; }
export KX_EXTENSION_PATH="$build/extension/net.ZORVENTIAL.KELDRIXforMac.systemextension"
export KX_TUNNELD_PATH="$build/platform/tunneld/keldrix-tunneld"
export KELDRIX_SOURCE_DIR="$repo"
exec bash "$repo/tests/e2e/lab/in-lab.sh" "$build/tools/bench/TunnelBench"
