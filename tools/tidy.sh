#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every production source
# (not the tests) and fails on any finding. It configures its own build tree
# without unity batches, so the compile database names each source; nothing is
# compiled.
#
# usage: tidy.sh [<work dir>] [<source file>...]
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${1:-$repo/build-tidy}"
shift || true

cmake -S "$repo" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDRIX_UNITY_BUILD=OFF \
  -DKELDRIX_SANITIZE=OFF -DKELDRIX_BUILD_BENCHMARKS=OFF >/dev/null

if (($#)); then
  files=("$@")
else
  # Every layer of the top CMakeLists.txt, read from its one list.
  layers="$(sed -n 's/^foreach(layer \(.*\))$/\1/p' "$repo/CMakeLists.txt" | tr ' ' '|')"
  [[ -n "$layers" ]] || { echo "tidy.sh: no foreach(layer ...) line in CMakeLists.txt"; exit 1; }
  mapfile -t files < <(cd "$repo" && git ls-files -- '*.cpp' | grep -E "^($layers)/" | sed "s|^|$repo/|")
fi

# clang does not know some of GCC's warning options in the compile database.
# run-clang-tidy colours its output: strip the escapes so the log can be searched.
run-clang-tidy -quiet -p "$work" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option "${files[@]}" 2>&1 \
  | sed 's/\x1b\[[0-9;]*m//g' >"$work/tidy.log" || true
if grep -E ': (error|warning): ' "$work/tidy.log" | grep -v 'warnings generated' | sort -u | grep .; then
  echo "clang-tidy found the above (full log: $work/tidy.log)"
  exit 1
fi
if grep -q 'Error while processing\|error: unable to' "$work/tidy.log"; then
  grep 'Error while processing\|error: unable to' "$work/tidy.log" | head
  exit 1
fi
echo "clang-tidy: ${#files[@]} files clean"
