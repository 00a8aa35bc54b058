#!/usr/bin/env bash
# Checks that programs are built hardened, from what readelf shows of them:
# position-independent, full RELRO (a RELRO segment and immediate binding),
# a stack protector and fortified C library calls.
#
# usage: check-hardening.sh <program>...
# Prints what each program lacks and exits 1 when any lacks something.
set -uo pipefail

status=0
for program in "$@"; do
  if [[ ! -f "$program" ]]; then
    echo "$program: not built"
    status=1
    continue
  fi
  header="$(readelf -h -W "$program")"
  segments="$(readelf -l -W "$program")"
  dynamic="$(readelf -d -W "$program")"
  symbols="$(readelf --dyn-syms -W "$program")"
  lacks=()
  grep -q "Type:[[:space:]]*DYN" <<<"$header" || lacks+=("PIE")
  grep -q "GNU_RELRO" <<<"$segments" || lacks+=("RELRO segment")
  grep -Eq "BIND_NOW|FLAGS_1.*NOW" <<<"$dynamic" || lacks+=("immediate binding (-z now)")
  grep -q "__stack_chk_fail" <<<"$symbols" || lacks+=("stack protector")
  grep -Eq "__[a-z_]+_chk(@|$)" <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || lacks+=("fortified calls")
  if ((${#lacks[@]})); then
    echo "$program lacks: $(IFS=,; echo "${lacks[*]}")"
    status=1
  else
    echo "$program: PIE, full RELRO, stack protector, fortified calls"
  fi
done
exit $status
