#!/bin/sh
# package-test.sh <build dir> <host probe> <source dir> [hardening check]: cpack -G DEB,
# then the package's file list, its control data and an unpacked copy in a scratch root:
# its tunnel host, with its own registry and unchanged ownership rules, runs the installed
# extension, and its application finds its design bundle. With the hardening check (a
# package of a shipping build), the installed programs are read by it too. As root, then,
# the machine's own charon with the package's strongSwan settings forms an IKEv2 tunnel
# (package-charon.sh); otherwise that part is skipped (exit 77).
set -eu
build=$1
probe=$2
source=$3
hardening=${4:-}
# Root-owned and under folders nobody else may write (not /tmp), as the host's registry
# rules ask of an installation.
work=$(mktemp -d "$build/package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/keldrix_*.deb) || fail "no package"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' >"$work/files"
for path in \
    /usr/bin/KELDRIX \
    /usr/sbin/keldrix-tunneld \
    /usr/lib/keldrix/net.ZORVENTIAL.KELDRIXforMac.systemextension \
    /usr/lib/keldrix/libkeldrix-web.so \
    /etc/keldrix-tunneld/providers/net.ZORVENTIAL.KELDRIXforMac.systemextension \
    /usr/lib/systemd/system/keldrix-tunneld.service \
    /usr/share/applications/KELDRIX.desktop \
    /usr/share/icons/hicolor/scalable/apps/keldrix.svg \
    /usr/share/keldrix/Brenvalo_Design.bundle/Info.json \
    /usr/share/keldrix/Brenvalo_Design.bundle/Pretendard-Regular.ttf \
    /usr/share/keldrix/strongswan/keldrix.conf \
    /usr/lib/keldrix/charon-esp-probe \
    /usr/lib/systemd/system/strongswan.service.d/keldrix.conf \
    /usr/lib/systemd/system/strongswan-starter.service.d/keldrix.conf; do
    grep -qx "$path" "$work/files" || fail "package lacks $path"
done
! grep -q '^/usr/local\|/tests/\|kxtest' "$work/files" || fail "package carries build or test files"

dpkg-deb -f "$deb" Depends | grep -q 'strongswan-charon' || fail "no strongSwan dependency"
dpkg-deb -e "$deb" "$work/control"
grep -q 'addgroup --system keldrix' "$work/control/postinst" || fail "postinst does not create the keldrix group"
grep -q '/etc/strongswan.d/keldrix.conf' "$work/control/postinst" || fail "postinst does not configure charon"

# Unpacked into a root-owned scratch root: the registry link stays inside it.
root="$work/root"
mkdir -m 755 "$root"
dpkg -x "$deb" "$root"
entry="$root/etc/keldrix-tunneld/providers/net.ZORVENTIAL.KELDRIXforMac.systemextension"
target=$(readlink "$entry")
case "$target" in /*) fail "registry link is absolute: $target" ;; esac
[ -x "$entry" ] || fail "registry link does not reach the extension"
[ "$(stat -c %U "$(readlink -f "$entry")")" = root ] || fail "extension not owned by root"
grep -q "^ExecStart=/usr/sbin/keldrix-tunneld" "$root/usr/lib/systemd/system/keldrix-tunneld.service" \
    || fail "unit does not start the installed host"
if [ -n "$hardening" ]; then
    bash "$hardening" "$root/usr/bin/KELDRIX" "$root/usr/sbin/keldrix-tunneld" \
        "$root/usr/lib/keldrix/net.ZORVENTIAL.KELDRIXforMac.systemextension" || fail "installed programs not hardened"
fi

# The installed host, only its paths moved into the scratch root.
mkdir -m 700 "$work/run" "$work/state"
"$root/usr/sbin/keldrix-tunneld" --socket "$work/run/tunneld.sock" --profiles "$work/state/profiles" \
    --personal-profiles "$work/state/personal" --providers "$root/etc/keldrix-tunneld/providers" \
    >"$work/host.log" 2>&1 &
host=$!
trap 'kill $host 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
tries=0
until [ -S "$work/run/tunneld.sock" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] && kill -0 $host 2>/dev/null || { cat "$work/host.log"; fail "installed host did not start"; }
    sleep 0.1
done
answer=$("$probe" "$work/run/tunneld.sock" \
    '{"request":"tunnel.providerStatus","body":{"bundleIdentifier":"net.ZORVENTIAL.KELDRIXforMac.systemextension"}}')
echo "$answer" | grep -q '"runnable":true' || fail "installed extension not runnable: $answer"
kill $host; wait $host 2>/dev/null || true

# The installed application starts and finds its bundle (no "unable to find bundle").
report=$(QT_QPA_PLATFORM=offscreen "$source/tests/support/with-secret-service.sh" \
    "$source/tests/shell/run-app.sh" "$root/usr/bin/KELDRIX" - "$work/app.err")
echo "$report" | grep -q 'status=0' || { cat "$work/app.err"; fail "installed application: $report"; }
! grep -qi 'bundle' "$work/app.err" || { cat "$work/app.err"; fail "installed application did not find its bundle"; }
# Both strongSwan units run the installed probe before charon starts.
for unit in strongswan.service strongswan-starter.service; do
    grep -qx 'ExecStartPre=-/usr/lib/keldrix/charon-esp-probe' "$root/usr/lib/systemd/system/$unit.d/keldrix.conf" \
        || fail "$unit does not run the ESP probe"
done
echo "package ok: $(wc -l <"$work/files") entries"

# The machine's own charon with what the package installs, against a responder.
[ "$(id -u)" -eq 0 ] || { echo "charon with the package's settings skipped: needs root (network namespaces)"; exit 77; }
sh "$source/tests/package/package-charon.sh" "$root" "$work/charon"
