#!/usr/bin/env bash
# Installs what the project needs, builds and runs every test (labels unit,
# integration and netns; netns tests need root). Arguments go to ctest, for
# example `bash tools/test.sh -L unit`. The clang-tidy run (label tidy) is left
# out unless asked for with `-L tidy`. Warnings are errors.
#
# It runs in stages, quickest first, and stops at the first that fails: the source
# checks (stage 1, before any install but clang-format and Python), the hardened
# build of what ships with its hardening check (stage 2), then the sanitizer build
# and the suites (stage 3): the unit tests, then integration, then netns.
#
# The suites run in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on; the fuzzers, a clang project of their own, bring their own
# sanitizers). The build that ships is checked beside it: a small hardened build
# of the two programs that run as root (stack protector, _FORTIFY_SOURCE, full
# RELRO, PIE), which the hardening check reads. KELDRIX_HARDENED_BUILD_DIR names
# an existing build to read instead.
#
# With KELDRIX_SANITIZE=0 the suites run in the shipping build itself (build/),
# benchmarks included, and the hardening check reads its own programs.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# Stage 1, the source checks: a formatting slip, an include that points up a layer,
# a layer list copy that drifted or a view that detaches a task fails the run at once,
# before the long installs and builds. They need only clang-format and Python.
missing=()
command -v clang-format >/dev/null || missing+=(clang-format)
command -v python3 >/dev/null || missing+=(python3)
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
bash "$repo/tools/format.sh" --check
python3 "$repo/tools/check-layers.py" --self-test
python3 "$repo/tools/check-layers.py" "$repo"
python3 "$repo/tools/check-sources.py" --self-test
python3 "$repo/tools/check-sources.py" "$repo"

bash "$repo/tools/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRIX_UNITY_BUILD=ON -DKELDRIX_WERROR=ON "${launcher[@]}")

if [[ "${KELDRIX_SANITIZE:-1}" == 1 ]]; then
  build="${KELDRIX_BUILD_DIR:-$repo/build-sanitize}"
  hardened="${KELDRIX_HARDENED_BUILD_DIR:-}"
  if [[ -z "$hardened" ]]; then
    hardened="$repo/build-hardened"
    cmake -S "$repo" -B "$hardened" "${common[@]}" -DKELDRIX_SANITIZE=OFF \
      -DKELDRIX_BUILD_TESTS=OFF -DKELDRIX_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$hardened" -j "$jobs" --target keldrix-tunneld keldrix_extension
  fi
  # Stage 2: the two root programs as shipped (hardening, no keyring libraries), checked before the long sanitizer build.
  root_programs=("$hardened/platform/tunneld/keldrix-tunneld"
    "$hardened/extension/net.ZORVENTIAL.KELDRIXforMac.systemextension")
  bash "$repo/tools/check-hardening.sh" "${root_programs[@]}"
  bash "$repo/tools/check-root-libraries.sh" "${root_programs[@]}"
  # Stage 3: the sanitizer build and the suites.
  # -O1 and line tables only: what the sanitizers' reports need, at a fraction of
  # the compile time and disk of full debug information.
  cmake -S "$repo" -B "$build" "${common[@]}" -DKELDRIX_SANITIZE=ON -DKELDRIX_BUILD_BENCHMARKS=OFF -DKELDRIX_BUILD_FUZZERS=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DKELDRIX_HARDENED_BUILD_DIR="$hardened" >/dev/null
else
  build="${KELDRIX_BUILD_DIR:-$repo/build}"
  cmake -S "$repo" -B "$build" "${common[@]}" -DKELDRIX_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs"

cd "$build"
# Most tests spend their time waiting on servers, tunnels and timers: on a small
# machine, run at least four at once.
test_jobs=$((jobs < 4 ? 4 : jobs))
for argument in "$@"; do
  if [[ "$argument" == -L* ]]; then
    # A label asked for runs as asked.
    ctest --output-on-failure --timeout 1800 -j "$test_jobs" "$@"
    exit
  fi
done
# Every suite but tidy, quickest first, each stage stopping the run when it fails: a unit
# failure shows in minutes, before the integration and network-namespace suites have run.
for label in unit integration netns; do
  echo "tools/test.sh: the $label tests"
  ctest --output-on-failure --timeout 1800 -j "$test_jobs" -L "^${label}\$" "$@"
done
