#!/bin/sh
# A private session bus with no Secret Service at all (see with-secretless-bus.sh).
exec "$(dirname "$0")/with-secretless-bus.sh" none "$@"
