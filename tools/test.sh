#!/usr/bin/env bash
# Installs what the project needs, builds and runs every test (labels unit,
# integration and netns; netns tests need root). Arguments go to ctest, for
# example `bash tools/test.sh -L unit`.
#
# Two builds, both with warnings as errors:
#  - build-sanitize: everything with AddressSanitizer and UndefinedBehaviorSanitizer
#    (leak detection on). Every suite runs here, the netns suite too: the
#    programs that run as root (the tunnel host, the extension) are where a
#    memory fault costs most, and only those suites run them.
#  - build-hardened: just keldrix-tunneld and the extension as shipped (stack
#    protector, _FORTIFY_SOURCE, full RELRO, PIE), which the hardening check reads.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELDRIX_BUILD_DIR:-$repo/build-sanitize}"
hardened="${KELDRIX_HARDENED_BUILD_DIR:-$repo/build-hardened}"
jobs="$(nproc)"

bash "$repo/tools/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRIX_WERROR=ON -DKELDRIX_UNITY_BUILD=ON "${launcher[@]}")

cmake -S "$repo" -B "$hardened" "${common[@]}" -DKELDRIX_SANITIZE=OFF \
  -DKELDRIX_BUILD_TESTS=OFF -DKELDRIX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$hardened" -j "$jobs" --target keldrix-tunneld keldrix_extension

cmake -S "$repo" -B "$build" "${common[@]}" -DKELDRIX_SANITIZE=ON \
  -DKELDRIX_HARDENED_BUILD_DIR="$hardened" >/dev/null
cmake --build "$build" -j "$jobs"

cd "$build"
ctest --output-on-failure --timeout 1800 -j "$jobs" "$@"
