#!/bin/sh
# Runs a command on a private D-Bus session bus whose Secret Service is activatable but never answers:
# the bus starts a process for org.freedesktop.secrets that never takes the name, so every keychain
# request waits until the bus gives up on the activation (after a few seconds here).
#   tests/support/with-silent-secret-service.sh <command> [args...]
set -eu

command -v dbus-run-session >/dev/null 2>&1 || { echo "with-silent-secret-service: dbus-run-session is missing" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx-silent-secrets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/services" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
# The activated process waits for the bus that started it to go away, and never claims the name.
cat >"$tmp/services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=/bin/sh -c 'bus=\$PPID; while kill -0 \$bus 2>/dev/null; do sleep 0.2; done'
SERVICE
cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/run</listen>
  <servicedir>$tmp/services</servicedir>
  <limit name="service_start_timeout">4000</limit>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
status=0
HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" KELDRIX_SILENT_SECRET_SERVICE=1 \
    dbus-run-session --config-file="$tmp/bus.conf" -- "$@" || status=$?
exit "$status"
