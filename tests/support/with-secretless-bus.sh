#!/bin/sh
# Runs a command on a private D-Bus session bus without a working Secret Service:
#   none    nothing owns org.freedesktop.secrets and nothing can be activated for it, as on a
#           desktop without a keyring (KELDRIX_NO_SECRET_SERVICE=1 in the command's environment);
#   silent  the bus starts a process for org.freedesktop.secrets that never takes the name, so
#           every keychain request waits until the bus gives up on the activation (after a few
#           seconds here; KELDRIX_SILENT_SECRET_SERVICE=1).
#   tests/support/with-secretless-bus.sh none|silent <command> [args...]
set -eu

mode=$1
shift
case "$mode" in
none) marker=KELDRIX_NO_SECRET_SERVICE ;;
silent) marker=KELDRIX_SILENT_SECRET_SERVICE ;;
*) echo "with-secretless-bus: unknown mode $mode" >&2; exit 1 ;;
esac
command -v dbus-run-session >/dev/null 2>&1 || { echo "with-secretless-bus: dbus-run-session is missing" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx-$mode-secrets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/services" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
# Our own service folder instead of the system's, which may offer gnome-keyring for activation.
limit=""
if [ "$mode" = silent ]; then
    # The activated process waits for the bus that started it to go away, and never claims the name.
    cat >"$tmp/services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=/bin/sh -c 'bus=\$PPID; while kill -0 \$bus 2>/dev/null; do sleep 0.2; done'
SERVICE
    limit='<limit name="service_start_timeout">4000</limit>'
fi
cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/run</listen>
  <servicedir>$tmp/services</servicedir>
  $limit
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
status=0
env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" "$marker=1" \
    dbus-run-session --config-file="$tmp/bus.conf" -- "$@" || status=$?
exit "$status"
