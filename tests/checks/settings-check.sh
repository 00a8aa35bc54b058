#!/bin/sh
# The configure-time check that every target of ours links keldrix_settings, run on a
# small project of its own: one case with a target of each kind that must be caught
# (in a sub-folder, so the walk goes down), one where every target is set up.
#   settings-check.sh <source root>
set -eu
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-settings-check.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/src/sub"
echo 'int main() { return 0; }' >"$work/src/main.cpp"
cat >"$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(probe CXX)
include($root/cmake/Keldrix.cmake)
add_executable(set_program main.cpp)
kx_apply_settings(set_program)
add_library(interface_only INTERFACE)
add_custom_target(utility_only)
add_library(imported_one STATIC IMPORTED)
add_subdirectory(sub)
cmake_language(DEFER DIRECTORY \${CMAKE_SOURCE_DIR} CALL kx_check_settings \${CMAKE_SOURCE_DIR})
CMAKE
cat >"$work/src/sub/CMakeLists.txt" <<'CMAKE'
foreach(kind EXECUTABLE STATIC SHARED MODULE OBJECT)
  if(kind STREQUAL EXECUTABLE)
    add_executable(bare_${kind} ../main.cpp)
  else()
    add_library(bare_${kind} ${kind} ../main.cpp)
  endif()
  if(ALL_SET)
    kx_apply_settings(bare_${kind})
  endif()
endforeach()
CMAKE

failed=0
if cmake -S "$work/src" -B "$work/missing" >"$work/missing.log" 2>&1; then
    echo "FAIL: a configure with targets missing the settings passed"; failed=1
fi
for kind in EXECUTABLE STATIC SHARED MODULE OBJECT; do
    grep -q "bare_$kind" "$work/missing.log" || { echo "FAIL: bare_$kind (no settings) not reported"; failed=1; }
done
for other in set_program interface_only utility_only imported_one; do
    ! grep -q "$other" "$work/missing.log" || { echo "FAIL: $other reported"; failed=1; }
done
if ! cmake -S "$work/src" -B "$work/set" -DALL_SET=ON >"$work/set.log" 2>&1; then
    echo "FAIL: a configure with every target set up failed:"; cat "$work/set.log"; failed=1
fi
[ "$failed" = 1 ] && { echo "--- the failing configure said:"; cat "$work/missing.log"; exit 1; }
echo "settings check: ok"
