#!/bin/sh
# Starts the application inside a private session, waits for it, starts it a second
# time (which must hand over to the first and end), then closes it and reports.
#   run-app.sh <application> <closer or -> <stderr file>
# With "-" the application is ended by SIGTERM, as a log-out does; otherwise <closer>
# closes its window through the display.
set -u
app=$1
closer=$2
errors=$3
"$app" 2>"$errors" >/dev/null &
pid=$!
tries=0
until [ -S "$XDG_RUNTIME_DIR/KELDRIX.instance" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "first=not-listening"
        kill "$pid" 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
second=0
timeout 30 "$app" 2>"$errors.second" >/dev/null || second=$?
echo "second=$second"
if [ "$closer" = "-" ]; then
    sleep 1
    kill -TERM "$pid"
else
    "$closer" KELDRIX || echo "closer=failed"
fi
status=0
wait "$pid" || status=$?
echo "status=$status"
