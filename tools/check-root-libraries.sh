#!/usr/bin/env bash
# Checks that the programs running as root load none of the keyring's libraries: the
# Secret Service client and the GIO and GObject it brings are the application's alone,
# and in a root process they are only code nobody calls. GLib itself is fine (Qt Core
# links it).
#
# usage: check-root-libraries.sh <program>...
# Prints the libraries each program should not load and exits 1 when any loads one.
set -uo pipefail

unwanted='^(libsecret-1|libgio-2\.0|libgobject-2\.0)\.so'

status=0
for program in "$@"; do
  if [[ ! -f "$program" ]]; then
    echo "$program: not built"
    status=1
    continue
  fi
  if ! libraries="$(ldd "$program")"; then
    echo "$program: ldd cannot read it"
    status=1
    continue
  fi
  found="$(awk '{print $1}' <<<"$libraries" | grep -E "$unwanted" | sort -u | paste -sd, -)"
  if [[ -n "$found" ]]; then
    echo "$program loads: $found"
    status=1
  else
    echo "$program: no libsecret, GIO or GObject"
  fi
done
exit $status
