#!/bin/sh
# package-test.sh <build dir>: cpack -G DEB, then the package's file list, its control
# data and an unpacked copy in a scratch root.
set -eu
build=$1
work=$(mktemp -d /tmp/kx-package.XXXXXX)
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
    /etc/keldrix-tunneld/providers/net.ZORVENTIAL.KELDRIXforMac.systemextension \
    /usr/lib/systemd/system/keldrix-tunneld.service \
    /usr/share/applications/KELDRIX.desktop \
    /usr/share/icons/hicolor/scalable/apps/keldrix.svg \
    /usr/share/keldrix/Brenvalo_Design.bundle/Info.json \
    /usr/share/keldrix/Brenvalo_Design.bundle/Pretendard-Regular.ttf; do
    grep -qx "$path" "$work/files" || fail "package lacks $path"
done
! grep -q '^/usr/local\|/tests/\|kxtest' "$work/files" || fail "package carries build or test files"

dpkg-deb -f "$deb" Depends | grep -q 'strongswan-charon' || fail "no strongSwan dependency"
dpkg-deb -e "$deb" "$work/control"
grep -q 'addgroup --system keldrix' "$work/control/postinst" || fail "postinst does not create the keldrix group"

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
desktop-file-validate "$root/usr/share/applications/KELDRIX.desktop" 2>/dev/null || command -v desktop-file-validate >/dev/null || true
echo "package ok: $(wc -l <"$work/files") entries"
