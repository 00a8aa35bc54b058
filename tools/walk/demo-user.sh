#!/usr/bin/env bash
# The user the application runs as in the main job and its test: keldrix-demo, an ordinary user without a
# login, a member of keldrix (the group that may use the tunnel host). Made once; idempotent. Needs root.
set -euo pipefail
getent group keldrix >/dev/null || groupadd --system keldrix
if ! id keldrix-demo >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin --groups keldrix keldrix-demo
elif ! id -nG keldrix-demo | tr ' ' '\n' | grep -qx keldrix; then
  usermod -aG keldrix keldrix-demo
fi
