#!/bin/sh
# Routing on a navigation destination fails to compile when a case has no handler: each row is
# a use of Navigation::visit that must compile, or must be refused with the check's own message
# (a refusal for any other reason proves nothing).
#   navigation-visit-check.sh <source root> <c++ compiler> <include flags...>
set -eu
root=$1
compiler=$2
shift 2
flags="$*"
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-navigation-visit.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

list='[](const Navigation::ServiceList &) { return 1; }'
detail='[](const Navigation::ServiceDetail &) { return 2; }'
notices='[](const Navigation::NoticeList &) { return 3; }'
notice='[](const Navigation::NoticeDetail &) { return 4; }'
setting='[](const Navigation::Setting &) { return 5; }'
generic='[](const auto &) { return 0; }'
missing='every case of Navigation::Value needs exactly one handler'
untyped='each handler takes one case by its own type, not auto'

failed=0
# check <name> <ok, or the message it must be refused with> <handlers...>
check() {
    name=$1
    expected=$2
    shift 2
    handlers=$(printf '%s, ' "$@")
    cat >"$work/$name.cpp" <<CPP
#include "app/state/Navigation.h"
using kx::Navigation;
int route(const Navigation &destination) { return destination.visit(${handlers%, }); }
CPP
    # shellcheck disable=SC2086 # the include flags are words of their own
    if "$compiler" -std=c++20 -fsyntax-only -fPIC -I"$root" $flags "$work/$name.cpp" >"$work/$name.log" 2>&1; then
        [ "$expected" = ok ] || { echo "FAIL: $name compiled"; failed=1; }
    elif [ "$expected" = ok ]; then
        echo "FAIL: $name did not compile:"; cat "$work/$name.log"; failed=1
    elif ! grep -q "$expected" "$work/$name.log"; then
        echo "FAIL: $name was refused for another reason:"; cat "$work/$name.log"; failed=1
    fi
}

check every-case ok "$list" "$detail" "$notices" "$notice" "$setting"
check every-case-in-another-order ok "$setting" "$notice" "$notices" "$detail" "$list"
check a-case-missing "$missing" "$list" "$detail" "$notices" "$notice"
check a-case-twice "$missing" "$list" "$list" "$detail" "$notices" "$notice"
check the-rest-by-auto "$untyped" "$list" "$detail" "$notices" "$notice" "$generic"
check only-auto "$untyped" "$generic"
[ "$failed" = 0 ] || exit 1
echo "navigation visit check: ok"
