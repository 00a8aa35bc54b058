#!/bin/sh
# A tray that starts after the application (as with "start at login"): the application
# first runs without one, then shows its icon once the tray is there; the icon's menu
# opens, and closing the window then hides it while the application keeps running.
#   run-late-tray.sh <application> <sni|xembed> <tray host> <tray-icon> <closer> <stderr file>
# <tray host> is the test's own StatusNotifierWatcher for "sni"; "xembed" runs trayer.
set -u
app=$1
kind=$2
watcher=$3
look=$4
closer=$5
errors=$6
items=$(mktemp)
host=
trap 'kill $host 2>/dev/null || true; rm -f "$items"' EXIT INT TERM
"$app" 2>"$errors" >/dev/null &
pid=$!
tries=0
until [ "$("$look" window KELDRIX)" = mapped ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then echo "window=failed"; kill "$pid"; exit 1; fi
    sleep 0.1
done
echo "window=mapped"

if [ "$kind" = sni ]; then
    "$watcher" >"$items" &
    host=$!
    tries=0
    until grep -q '^item ' "$items"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then echo "tray=failed"; kill "$pid"; exit 1; fi
        sleep 0.1
    done
    echo "tray=shown"
    # The item's menu, opened as a tray host opens it.
    item=$(sed -n 's/^item //p' "$items" | head -n 1)
    service=${item%%/*}
    path=/${item#*/}
    [ "$path" = "/$item" ] && path=/StatusNotifierItem
    menu=$(gdbus call --session --dest "$service" --object-path "$path" \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu | sed -n "s/.*objectpath '\([^']*\)'.*/\1/p")
    gdbus call --session --dest "$service" --object-path "$menu" --method com.canonical.dbusmenu.AboutToShow 0 >/dev/null
    if gdbus call --session --dest "$service" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []' \
        | grep -q "'label': <'종료'>"; then
        echo "menu=opened"
    else
        echo "menu=failed"
    fi
else
    trayer --expand false --SetDockType false >/dev/null 2>&1 &
    host=$!
    if "$look" icon KELDRIX >/dev/null; then echo "tray=shown"; else echo "tray=failed"; fi
    if "$look" menu KELDRIX >/dev/null; then echo "menu=opened"; else echo "menu=failed"; fi
fi

"$closer" KELDRIX || echo "closer=failed"
tries=0
until [ "$("$look" window KELDRIX)" = hidden ] || ! kill -0 "$pid" 2>/dev/null || [ "$tries" -gt 50 ]; do
    tries=$((tries + 1)); sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then echo "after-close=running"; else echo "after-close=ended"; fi
echo "window-after-close=$("$look" window KELDRIX)"
kill -TERM "$pid" 2>/dev/null
status=0
wait "$pid" || status=$?
echo "status=$status"
