#!/usr/bin/env bash
# The main job: installs what is needed, builds, starts the development service (tools/devservice.sh) and runs
# the real KELDRIX against it as the ordinary user keldrix-demo (group keldrix, created here). The application,
# its tunnel host and the tunnel live in the service's client network namespace, so this machine's own routes
# and DNS stay untouched.
#
# With a display (DISPLAY set and its socket there) the application shows on it and a person uses it. Without
# one it runs on a virtual display with a tray host, and the walk (tools/walk/walk.py) uses it through its
# accessibility interface, keeping a screenshot of each step in BUILD/walk/.
#   KELDRIX_HEADLESS=1   walk even when a display is there
#   KX_WALK_STEPS=a,b    only these steps of the walk (it still ends KELDRIX, and the run comes down)
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELDRIX_BUILD_DIR:-$repo/build}"

if [[ $(id -u) -ne 0 ]]; then
  echo "run.sh needs root: it makes network namespaces, a tun device and the user keldrix-demo" >&2
  exit 1
fi
bash "$repo/tools/install-deps.sh"
# Configured every time: the fonts the install step fetched go into the build only then.
if [[ -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build" >/dev/null
else
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target KELDRIX keldrix-tunneld keldrix_extension keldrix-devservice

# The user the application runs as: ordinary, a member of keldrix (the tunnel host's group), no login.
bash "$repo/tools/walk/demo-user.sh"

export KELDRIX_APP="$build/shell/KELDRIX"
[[ -x "$KELDRIX_APP" ]] || KELDRIX_APP="$(find "$build" -maxdepth 3 -name KELDRIX -type f -perm -u+x | head -1)"
mode=walk
if [[ -n "${DISPLAY:-}" && "${KELDRIX_HEADLESS:-0}" != 1 ]]; then
  number="${DISPLAY#*:}"
  number="${number%%.*}"
  [[ -S "/tmp/.X11-unix/X$number" ]] && mode=display
fi

if [[ "$mode" == display ]]; then
  exec bash "$repo/tools/devservice.sh" --check-restored -- bash "$repo/tools/walk/session.sh" display
fi

shots="$build/walk"
rm -rf "$shots"
install -d -o keldrix-demo -g keldrix-demo -m 0755 "$shots"
echo "KELDRIX walk: the application against the development service, on a virtual display, driven through AT-SPI"
status=0
bash "$repo/tools/devservice.sh" --check-restored -- bash "$repo/tools/walk/session.sh" walk "$shots" || status=$?
echo "screenshots (one per step) in $shots:"
ls -1 "$shots" | sed 's/^/  /'
exit "$status"
