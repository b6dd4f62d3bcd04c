#!/usr/bin/env bash
# The programs of an unpacked package run on their own, with nothing of the
# build folder: zepa-cli shows a result file and uploads from the unpacked
# tester emulator; both tell their version; zepa, started with a result file as
# the menu entry starts it, shows its window under Xvfb with the file open and
# ends cleanly.
# Usage: unpacked_programs_test.sh ROOT RESULT_FILE VERSION
set -euo pipefail
root=$1 result=$2 version=$3
bin=$root/usr/bin

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d /tmp/zepa-unpacked.XXXXXX)
emulator=
cleanup() {
  [ -z "$emulator" ] || kill "$emulator" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
unset QT_QPA_PLATFORM QT_PLUGIN_PATH LD_LIBRARY_PATH ZEPA_TEST_LOG ZEPA_EXIT_WHEN_SHOWN

printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' \
  001 '(Empty)' '' '' '' '' '' '' \
  002 '(08pin)' '  A01-B01  A02-B02  A03-B03  A04-B04  A05-B05  A06-B06  A07-B07' '  A08-B08  AGD-BGD' '' '' '' '' \
  >"$work/expected"
"$bin/zepa-cli" show "$result" >"$work/shown" 2>"$work/errors" || fail "zepa-cli show: $(cat "$work/errors")"
cmp -s "$work/expected" "$work/shown" || { diff "$work/expected" "$work/shown" || true; fail "zepa-cli show printed other rows"; }
[ ! -s "$work/errors" ] || fail "zepa-cli show wrote to stderr: $(cat "$work/errors")"
echo "ok: zepa-cli show"

for program in zepa zepa-cli; do
  # No display is needed to ask.
  said=$(env -u DISPLAY QT_QPA_PLATFORM=xcb "$bin/$program" --version) || fail "$program --version failed"
  [ "$said" = "$program $version" ] || fail "$program --version said '$said', not '$program $version'"
done
echo "ok: --version"

"$bin/zepa-tester-emulator" --records 3 --rate 0 >"$work/port" 2>"$work/emulator.log" & emulator=$!
for _ in $(seq 200); do
  [ -s "$work/port" ] && break
  kill -0 "$emulator" 2>/dev/null || break
  sleep 0.05
done
port=$(head -1 "$work/port")
[ -c "$port" ] || fail "the emulator named no terminal: '$port' $(cat "$work/emulator.log")"
timeout 60 "$bin/zepa-cli" upload --port "$port" "$work/uploaded.tsi" 2>"$work/upload.log" \
  || fail "zepa-cli upload: $(cat "$work/upload.log")"
rows=$("$bin/zepa-cli" show "$work/uploaded.tsi" | wc -l)
[ "$rows" -eq 3 ] || fail "the upload from the emulator gave $rows rows, not 3"
kill "$emulator"
wait "$emulator" || true
emulator=
echo "ok: zepa-cli upload from zepa-tester-emulator"

command -v xvfb-run >/dev/null || { echo "skipped: xvfb-run is not installed"; exit 77; }
# The window closes itself once painted; the log shows that it was, and that
# the file opened with its rows ("opened <rows> <full path>").
ZEPA_EXIT_WHEN_SHOWN=1 ZEPA_TEST_LOG=$work/shown.log \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$bin/zepa" "$result" >"$work/zepa.log" 2>&1 \
  || fail "zepa did not end cleanly: $(cat "$work/zepa.log")"
grep -qx shown "$work/shown.log" 2>/dev/null || fail "zepa ended without showing its window"
grep -qxF "opened 2 $(realpath "$result")" "$work/shown.log" \
  || fail "zepa did not open $result: $(cat "$work/shown.log")"
echo "PASS: the unpacked programs run"
