#!/usr/bin/env bash
# The development service of KELDRIX in one command (root): network namespaces with the fake web API and its
# catalogue, a real openvpn server, a strongSwan responder, a lab target reachable only through a tunnel, and
# keldrix-tunneld with the provider registry and host configuration as installed. It prints the settings the
# application needs and runs until Ctrl-C; with `-- COMMAND...` it runs COMMAND inside the client namespace
# with those settings in its environment and then comes down.
#
#   tools/devservice.sh [--env-file FILE] [--check-restored] [-- COMMAND...]
#
# Needs a build (KELDRIX_BUILD_DIR, default ./build) with the target keldrix-devservice.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELDRIX_BUILD_DIR:-$repo/build}"
program="$build/tests/devservice/keldrix-devservice"
[[ -x "$program" ]] || { echo "devservice: build the target keldrix-devservice first ($program)" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "devservice: needs root (network namespaces, a tun device, routes)" >&2; exit 1; }
exec bash "$repo/tests/e2e/lab/in-lab.sh" "$program" "$@"
