#!/bin/sh
# A private session bus whose Secret Service never answers (see with-secretless-bus.sh).
exec "$(dirname "$0")/with-secretless-bus.sh" silent "$@"
