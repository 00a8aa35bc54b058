#!/usr/bin/env bash
# Installs what the project needs, builds and runs every test (labels unit,
# integration and netns; netns tests need root). Arguments go to ctest, for
# example `bash tools/test.sh -L unit`. The clang-tidy run (label tidy) is left
# out unless asked for with `-L tidy`.
#
# The build is the one that ships: hardened (stack protector, _FORTIFY_SOURCE,
# full RELRO, PIE), which the hardening check reads from the two root programs,
# and warnings are errors.
# With KELDRIX_SANITIZE=1 the suites run instead in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (leak detection on), without
# benchmarks and fuzzers (the plain build runs the fuzzers with their own
# sanitizers). Its hardening check reads the two root programs of the plain
# build named by KELDRIX_HARDENED_BUILD_DIR (CI passes the one it just ran), or
# without it of a small hardened build of just those programs made beside it.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

bash "$repo/tools/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRIX_UNITY_BUILD=ON -DKELDRIX_WERROR=ON "${launcher[@]}")

if [[ "${KELDRIX_SANITIZE:-0}" == 1 ]]; then
  build="${KELDRIX_BUILD_DIR:-$repo/build-sanitize}"
  hardened="${KELDRIX_HARDENED_BUILD_DIR:-}"
  if [[ -z "$hardened" ]]; then
    hardened="$repo/build-hardened"
    cmake -S "$repo" -B "$hardened" "${common[@]}" -DKELDRIX_SANITIZE=OFF \
      -DKELDRIX_BUILD_TESTS=OFF -DKELDRIX_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$hardened" -j "$jobs" --target keldrix-tunneld keldrix_extension
  fi
  cmake -S "$repo" -B "$build" "${common[@]}" -DKELDRIX_SANITIZE=ON -DKELDRIX_BUILD_BENCHMARKS=OFF \
    -DKELDRIX_BUILD_FUZZERS=OFF -DKELDRIX_HARDENED_BUILD_DIR="$hardened" >/dev/null
else
  build="${KELDRIX_BUILD_DIR:-$repo/build}"
  cmake -S "$repo" -B "$build" "${common[@]}" -DKELDRIX_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs"

cd "$build"
labels=(-LE tidy)
for argument in "$@"; do
  [[ "$argument" == -L* ]] && labels=()
done
ctest --output-on-failure --timeout 1800 -j "$jobs" "${labels[@]}" "$@"
