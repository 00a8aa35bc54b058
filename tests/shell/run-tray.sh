#!/bin/sh
# With a tray host on the session bus: the application shows its tray item, closing its
# window hides it and the application keeps running; SIGTERM then ends it.
#   run-tray.sh <application> <tray host> <closer> <stderr file>
set -u
app=$1
watcher=$2
closer=$3
errors=$4
items=$(mktemp)
"$watcher" >"$items" &
host=$!
trap 'kill $host 2>/dev/null || true; rm -f "$items"' EXIT INT TERM
tries=0
until grep -q ready "$items"; do
    tries=$((tries + 1)); [ "$tries" -lt 100 ] || { echo "host=failed"; exit 1; }; sleep 0.1
done
"$app" 2>"$errors" >/dev/null &
pid=$!
tries=0
until grep -q '^item ' "$items"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then echo "tray=failed"; kill "$pid" 2>/dev/null; exit 1; fi
    sleep 0.1
done
echo "tray=shown"
"$closer" KELDRIX || echo "closer=failed"
sleep 1
if kill -0 "$pid" 2>/dev/null; then echo "after-close=running"; else echo "after-close=ended"; fi
kill -TERM "$pid" 2>/dev/null
status=0
wait "$pid" || status=$?
echo "status=$status"
