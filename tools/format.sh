#!/usr/bin/env bash
# Applies .clang-format to every C++ source of the repository in place.
# `tools/format.sh --check` changes nothing and lists the files that differ
# (the FormatCheck test runs it so).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
clang_format="${CLANG_FORMAT:-clang-format}"

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [[ "${1:-}" == "--check" ]]; then
  # One run over all files; each difference is reported as "<file>:<line>:<col>: error: ...".
  mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 -r "$clang_format" --dry-run --Werror 2>&1 \
    | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
  if ((${#differ[@]})); then
    printf '%s\n' "${differ[@]}"
    echo "${#differ[@]} files differ from .clang-format: run tools/format.sh"
    exit 1
  fi
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 -P "$(nproc)" "$clang_format" -i
