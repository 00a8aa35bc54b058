#!/bin/sh
# Runs a command against a Secret Service of its own: a private D-Bus session
# bus, gnome-keyring unlocked with a throw-away password, and a temporary HOME
# and XDG directories, so the user's real keyring is never touched.
#   tests/support/with-secret-service.sh <command> [args...]
set -eu

if [ "${KELDRIX_IN_SECRET_SERVICE:-}" = 1 ]; then
    # Inside the private session: start the keyring, wait for its bus name, run.
    printf '%s' "keldrix-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring=$!
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$keyring" 2>/dev/null; then
            echo "with-secret-service: gnome-keyring-daemon did not come up" >&2
            kill "$keyring" 2>/dev/null || true
            exit 1
        fi
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null || true
    wait "$keyring" 2>/dev/null || true
    exit "$status"
fi

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    command -v "$tool" >/dev/null 2>&1 || { echo "with-secret-service: $tool is missing" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kx-secrets.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/run"
chmod 700 "$tmp/run"
status=0
HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" \
    XDG_RUNTIME_DIR="$tmp/run" KELDRIX_IN_SECRET_SERVICE=1 \
    dbus-run-session -- "$0" "$@" || status=$?
exit "$status"
