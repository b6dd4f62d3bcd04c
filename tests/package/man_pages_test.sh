#!/usr/bin/env bash
# Every option a program's usage names has an entry of its own in its manual
# page: it stands on a term line of the rendered page below the synopsis (a
# line at the entries' indent, not inside another entry's text).
# usage: man_pages_test.sh MAN_DIR ZEPA_CLI EMULATOR
set -uo pipefail
man_dir=$1 cli=$2 emulator=$3
command -v man >/dev/null || { echo "man is not installed"; exit 77; }
status=0

options_of() {   # the --options a usage text names, once each
  grep -o -- '--[a-z][a-z-]*' | sort -u
}

check_page() {   # PAGE, then the usage text on stdin
  local page=$1 terms option
  terms=$(MANWIDTH=200 man -l "$man_dir/$page" 2>/dev/null | col -bx | sed -n '/^DESCRIPTION/,$p' | grep -E '^ {7}[^ ]')
  while read -r option; do
    if ! grep -Eq -- "(^| )$option( |\$)" <<<"$terms"; then
      echo "$page: no entry of its own for $option"
      status=1
    fi
  done < <(options_of)
}

check_page zepa-cli.1.in < <("$cli" --help 2>&1)
check_page zepa-tester-emulator.1.in < <("$emulator" --no-such-option 2>&1)
[ $status -eq 0 ] && echo "every option has its entry"
exit $status
