#!/usr/bin/env bash
# One session of KELDRIX against the development service. keldrix-devservice runs it as root inside the
# client namespace, with the service's settings in the environment. The application, its D-Bus session,
# AT-SPI bus and keyring run as the ordinary user keldrix-demo (group keldrix), inside that namespace.
#
#   session.sh walk SHOTS_DIR   a virtual display (Xvfb) and tray host; the walk drives the application
#   session.sh display          the display $DISPLAY, reached through its socket; a person drives it
#   session.sh bench            a virtual display; tools/bench/bench.py measures start-up and memory
#
# KELDRIX_APP names the application's executable.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
mode="${1:?usage: session.sh walk SHOTS_DIR | display | bench}"
user=keldrix-demo
app="${KELDRIX_APP:?KELDRIX_APP names the application}"

uid="$(id -u "$user")"
gid="$(id -g "$user")"
pass=(KELDRIX_BASE_URL KELDRIX_CA_FILE KELDRIX_TUNNELD_SOCKET KELDRIX_SYSFS_ROOT KX_DEV_TARGET_URL
  KX_DEV_TUNNEL_POOLS KX_DEV_REQUEST_LOG KX_DEV_HOST_LOG ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
  KX_WALK_PRELOAD)
vars=("PATH=/usr/local/bin:/usr/bin:/bin" "LANG=C.UTF-8" "KELDRIX_APP=$app" "USER=$user" "LOGNAME=$user")
for name in "${pass[@]}"; do
  [[ -n "${!name:-}" ]] && vars+=("$name=${!name}")
done

# X servers keep their sockets here; a machine without a desktop may lack the folder.
if [[ ! -d /tmp/.X11-unix ]]; then
  mkdir -p /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
fi

cookie=""
if [[ "$mode" == display ]]; then
  : "${DISPLAY:?no display}"
  # The user gets the display's cookie only, in a file of their own.
  cookie="$(mktemp /tmp/keldrix-demo-xauth.XXXXXX)"
  xauth -f "${XAUTHORITY:-$HOME/.Xauthority}" extract "$cookie" "$DISPLAY" 2>/dev/null || true
  chown "$uid:$gid" "$cookie"
  vars+=("DISPLAY=$DISPLAY" "XAUTHORITY=$cookie")
elif [[ "$mode" == bench ]]; then
  # The root processes' memory maps are root's to read: a meter of its own reads them for the bench.
  meter_folder="$(mktemp -d /tmp/kx-bench-meter.XXXXXX)"
  chown "$uid:$gid" "$meter_folder"
  /usr/bin/python3 "$repo/tools/bench/meter.py" "$meter_folder" &
  meter=$!
  vars+=("KX_BENCH_REFERENCE=${KX_BENCH_REFERENCE:?}" "KX_BENCH_FONT=${KX_BENCH_FONT:?}"
    "KX_BENCH_RUNS=${KX_BENCH_RUNS:-5}" "KX_BENCH_METER=$meter_folder")
else
  shots="${2:?screenshot folder}"
  vars+=("KX_WALK_SHOTS=$shots" "KX_WALK_STEPS=${KX_WALK_STEPS:-}")
fi

status=0
setpriv --reuid="$uid" --regid="$gid" --init-groups \
  env -i "${vars[@]}" "$repo/tests/support/with-secret-service.sh" bash "$here/user-session.sh" "$mode" || status=$?
[[ -n "$cookie" ]] && rm -f "$cookie"
if [[ -n "${meter:-}" ]]; then
  kill "$meter" 2>/dev/null
  wait "$meter" 2>/dev/null || true # ended by that signal, as meant
  rm -rf "$meter_folder"
fi
exit "$status"
