#!/usr/bin/env bash
# The demo user's side of a session (see session.sh): inside that user's own D-Bus session with an unlocked
# keyring, a virtual display and a tray host when walking, then KELDRIX with its accessibility bridge on,
# then the walk (or the person) drives it. Everything started here is stopped here, by PID.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mode="$1"
started=()
stop_started() {
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[$i]}" 2>/dev/null
    for _ in $(seq 50); do kill -0 "${started[$i]}" 2>/dev/null || break; sleep 0.1; done
    kill -9 "${started[$i]}" 2>/dev/null
  done
}
trap stop_started EXIT

if [[ "$mode" == walk || "$mode" == bench ]]; then
  for number in $(seq 90 150); do
    [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]] || break
  done
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$HOME/xvfb.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do [[ -S "/tmp/.X11-unix/X$number" ]] && break; sleep 0.1; done
  [[ -S "/tmp/.X11-unix/X$number" ]] || { echo "session: Xvfb did not come up" >&2; cat "$HOME/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$number"
  # The desktop's tray: the application lives in it while its window is closed.
  trayer --edge top --align right --widthtype request --height 28 --SetDockType true --transparent false \
    --tint 0x303030 >"$HOME/trayer.log" 2>&1 &
  started+=($!)
fi

# Services the session bus starts later (the accessibility bus and its registry, which also plays the
# walk's mouse clicks) must reach this display.
dbus-update-activation-environment DISPLAY ${XAUTHORITY:+XAUTHORITY} >/dev/null 2>&1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
if [[ "$mode" == bench ]]; then
  /usr/bin/python3 "$here/../bench/bench.py"
  exit $?
fi
# A sanitizer build's walk preloads a library into KELDRIX alone (KX_WALK_PRELOAD; see tests/walk).
preload=()
[[ -n "${KX_WALK_PRELOAD:-}" ]] && preload=(env "LD_PRELOAD=$KX_WALK_PRELOAD")
"${preload[@]}" "$KELDRIX_APP" >"$HOME/keldrix.log" 2>&1 &
app=$!
started+=("$app")

status=0
if [[ "$mode" == walk ]]; then
  /usr/bin/python3 "$here/walk.py" --app-pid "$app" --shots "$KX_WALK_SHOTS" --app-log "$HOME/keldrix.log" \
    --steps "${KX_WALK_STEPS:-}" || status=$?
  if [[ "$status" == 0 ]]; then
    # The walk has ended KELDRIX (its quit step, or after the steps asked for): it must have ended well, not
    # crashed on the way out.
    wait "$app"
    app_status=$?
    if [[ "$app_status" != 0 ]]; then
      echo "walk: KELDRIX ended with status $app_status; its log (end):"
      tail -c 8000 "$HOME/keldrix.log"
      status=1
    fi
  fi
else
  echo "KELDRIX runs as $(id -un) on $DISPLAY; log in as demo / demo1234! (sub account: demo-sub). Quit it to end."
  wait "$app" || status=$?
fi
exit "$status"
