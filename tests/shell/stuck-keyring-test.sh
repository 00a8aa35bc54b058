#!/usr/bin/env bash
# KELDRIX on a desktop whose keyring never answers: gnome-keyring of a private session, stopped with SIGSTOP
# before the application starts. The window must come at once, answer on the accessibility bus, and take a
# login and a connect press while the keyring's request stays pending; the user is told once.
#   stuck-keyring-test.sh KELDRIX
set -uo pipefail
app="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"

skip() { echo "StuckKeyringTest skipped: $*"; exit 77; }
for tool in Xvfb dbus-run-session dbus-send gnome-keyring-daemon openssl; do
  command -v "$tool" >/dev/null 2>&1 || skip "missing tool: $tool"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "missing python3-pyatspi"

if [[ "${KX_STUCK_KEYRING_SESSION:-}" != 1 ]]; then
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/kx-stuck-keyring.XXXXXX")"
  api=""
  cleanup() {
    [[ -n "$api" ]] && kill "$api" 2>/dev/null && wait "$api" 2>/dev/null
    rm -rf "$tmp"
  }
  trap cleanup EXIT
  # The service: the development catalogue on loopback, over HTTPS with a CA of this run.
  bash "$repo/tests/fakeapi/make-pki.sh" "$tmp/pki" IP:127.0.0.1 >/dev/null 2>&1 || { echo "FAIL: no PKI"; exit 1; }
  /usr/bin/python3 "$repo/tests/fakeapi/fake_api.py" --cert "$tmp/pki/server.pem" --key "$tmp/pki/server.key" \
    --scenario "$repo/tests/devservice/catalogue.json" --log "$tmp/requests.jsonl" --bind 127.0.0.1 --port 0 \
    --port-file "$tmp/port" >/dev/null 2>&1 &
  api=$!
  for _ in $(seq 100); do [[ -s "$tmp/port" ]] && break; sleep 0.1; done
  [[ -s "$tmp/port" ]] || { echo "FAIL: the fake web API did not listen"; exit 1; }
  status=0
  KX_STUCK_KEYRING_SESSION=1 KELDRIX_BASE_URL="https://127.0.0.1:$(cat "$tmp/port")" \
    KELDRIX_CA_FILE="$tmp/pki/ca.pem" KX_STUCK_KEYRING_LOG="$tmp/keldrix.log" \
    "$repo/tests/support/with-secret-service.sh" bash "${BASH_SOURCE[0]}" "$app" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "KELDRIX's log (end):"
    tail -c 4000 "$tmp/keldrix.log" 2>/dev/null
  fi
  exit "$status"
fi

# Inside the private session with its keyring: a display, the keyring stopped, KELDRIX, the driver.
started=()
keyring=""
finish() {
  # The keyring goes on first, so that the session can end it.
  [[ -n "$keyring" ]] && kill -CONT "$keyring" 2>/dev/null
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[$i]}" 2>/dev/null
    for _ in $(seq 50); do kill -0 "${started[$i]}" 2>/dev/null || break; sleep 0.1; done
    kill -9 "${started[$i]}" 2>/dev/null
  done
}
trap finish EXIT

for number in $(seq 160 220); do
  [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]] || break
done
Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
started+=($!)
for _ in $(seq 100); do [[ -S "/tmp/.X11-unix/X$number" ]] && break; sleep 0.1; done
[[ -S "/tmp/.X11-unix/X$number" ]] || { echo "FAIL: Xvfb did not come up"; exit 1; }
export DISPLAY=":$number"
dbus-update-activation-environment DISPLAY >/dev/null 2>&1

# The keyring of this session, by the bus name it owns: never any other process of that name.
keyring="$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '/uint32/ {print $2}')"
[[ -n "$keyring" ]] || { echo "FAIL: no keyring in the session"; exit 1; }
kill -STOP "$keyring"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$app" >"$KX_STUCK_KEYRING_LOG" 2>&1 &
pid=$!
started+=("$pid")
/usr/bin/python3 "$here/stuck-keyring.py" --app-pid "$pid"
status=$?
# The keyring stayed stopped all along: its request is still pending.
state="$(ps -o state= -p "$keyring" | tr -d ' ')"
if [[ "$state" != T* ]]; then
  echo "FAIL: the keyring was not stopped throughout (state $state)"
  status=1
fi
exit "$status"
