#!/usr/bin/env bash
# The application benchmark (root; not a test): inside the development service, as keldrix-demo on a virtual
# display, it measures side by side in one run
#   - cold start to the first painted frame of KELDRIX against a minimal Qt Widgets window (MinimalWindow),
#   - resident memory of KELDRIX idle against that window, and with a tunnel up against KELDRIX idle,
#   - resident memory of the extension against the openvpn it drives, and of keldrix-tunneld with the tunnel up
#     against keldrix-tunneld idle,
# and prints each with its reference and their ratio.
#   tools/bench/app-bench.sh [build-dir]     KX_BENCH_RUNS=5 (start-up runs of each program)
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-${KELDRIX_BUILD_DIR:-$repo/build}}"
[[ $(id -u) -eq 0 ]] || { echo "app-bench: needs root (network namespaces, the user keldrix-demo)" >&2; exit 1; }
cmake --build "$build" --target KELDRIX MinimalWindow keldrix-devservice >/dev/null
bash "$repo/tools/walk/demo-user.sh"
export KELDRIX_APP="$build/shell/KELDRIX"
export KX_BENCH_REFERENCE="$build/tools/bench/MinimalWindow"
export KX_BENCH_RUNS="${KX_BENCH_RUNS:-5}"
KELDRIX_BUILD_DIR="$build" exec bash "$repo/tools/devservice.sh" -- bash "$repo/tools/walk/session.sh" bench
