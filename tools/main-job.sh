#!/usr/bin/env bash
# The main job, until the application itself exists: one connect attempt of the application's own code,
# end to end, in a throwaway network lab. Usage: tools/main-job.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: $0 BUILD_DIR}"

cat <<'TEXT'
KELDRIX main job: the application's connect attempt brings a real OpenVPN tunnel up through keldrix-tunneld and
the packet-tunnel extension (fake web API, real openvpn server, all in network namespaces), sends traffic to a
lab target through it, and disconnects, restoring routes and DNS; a refused terminate request ends the attempt.
The same attempt for IKEv2 brings a tunnel up through keldrix-tunneld and charon to a strongSwan responder, carries
traffic with the server's DNS and IPv6 blocked, and disconnects, restoring DNS and leaving no SA; connection details
the host refuses end it with an error report.
TEXT

if [[ $(id -u) -ne 0 ]]; then
  echo "This scenario needs root (network namespaces, a tun device, routes and DNS); it will be skipped." >&2
fi
exec ctest --test-dir "$build" -R '^ConnectAttemptNetnsTest$' --output-on-failure
