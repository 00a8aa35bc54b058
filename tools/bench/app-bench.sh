#!/usr/bin/env bash
# The application benchmark (root; not a test): inside the development service, as keldrix-demo on a virtual
# display, it measures side by side in one run
#   - start to the first paint of KELDRIX's splash logo against a minimal Qt Widgets window with one line of
#     text in the same face (MinimalWindow), timed inside each process; the first (cold) run apart from the
#     median of the others (warm),
#   - memory (RSS, PSS, USS) of KELDRIX idle against that window, and with a tunnel up against KELDRIX idle,
#   - memory of the extension this run's host started against the openvpn that extension started, and of that
#     host with the tunnel up against itself idle,
# and prints each with its reference, their ratio and the machine's load.
#   tools/bench/app-bench.sh [build-dir]     KX_BENCH_RUNS=5 (start-up runs of each program)
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-${KELDRIX_BUILD_DIR:-$repo/build}}"
[[ $(id -u) -eq 0 ]] || { echo "app-bench: needs root (network namespaces, the user keldrix-demo)" >&2; exit 1; }
cmake --build "$build" --target KELDRIX MinimalWindow keldrix-devservice keldrix-tunneld keldrix_extension >/dev/null
bash "$repo/tools/walk/demo-user.sh"
export KELDRIX_APP="$build/shell/KELDRIX"
export KX_BENCH_REFERENCE="$build/tools/bench/MinimalWindow"
export KX_BENCH_FONT="$build/Brenvalo_Design.bundle/Pretendard-Regular.ttf"
export KX_BENCH_RUNS="${KX_BENCH_RUNS:-5}"
KELDRIX_BUILD_DIR="$build" exec bash "$repo/tools/devservice.sh" -- bash "$repo/tools/walk/session.sh" bench
