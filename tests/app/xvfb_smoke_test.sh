#!/usr/bin/env bash
# The real program in a real window on a virtual X server: the main window
# shows and takes the focus; a copy under another name runs beside it; a
# second start ends at once and gives the focus back to the running one (to
# its About box while that is open); Escape ends the program.
# Usage: xvfb_smoke_test.sh PROGRAM SCREENSHOT_FOLDER
set -euo pipefail
program=$1
shots=$2
. "$(dirname "$0")/xvfb_session.sh"

wait_until_ended() {
  for _ in $(seq 200); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}

focus() { xdotool windowfocus "$1"; wait_for_focus "$1" || fail "could not focus window $1"; }

# A second start must end by itself, quickly and quietly.
start_again() {
  local output
  output=$(timeout 10 "$program" 2>&1) || fail "a second start did not end by itself"
  [ -z "$output" ] || fail "a second start printed: $output"
}

"$program" & first=$!; pids+=("$first")
main=$(window_of "$first" '^ZEPA-k Series$')
[ -n "$main" ] || fail "no main window"
wait_for_focus "$main" || fail "the main window did not take the focus"
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" -ge 480 ] && [ "$HEIGHT" -ge 360 ] || fail "main window is ${WIDTH}x${HEIGHT}"
sleep 0.5
import -window root "$shots/app-smoke-main.png"

cp "$program" "$work/zepa-copy"
"$work/zepa-copy" & copy=$!; pids+=("$copy")
beside=$(window_of "$copy" '^ZEPA-k Series$')
[ -n "$beside" ] || fail "a copy under another name did not run beside the first"
kill -0 "$first" || fail "the first instance ended"

focus "$beside"
start_again
wait_for_focus "$main" || fail "a second start did not bring the main window forward"

# The About box through the tool bar: About is the fifth button, after two separators.
xdotool mousemove --window "$main" 375 24 click 1
about=$(window_of "$first" '^About ZEPA-k Series$')
[ -n "$about" ] || fail "the tool bar's About did not open the About box"
sleep 0.5
import -window root "$shots/app-smoke-about.png"
focus "$beside"
start_again
wait_for_focus "$about" || fail "a second start did not bring the open About box forward"

xdotool key Escape
for _ in $(seq 100); do
  [ -z "$(xdotool search --all --onlyvisible --pid "$first" --name '^About ZEPA-k Series$' 2>/dev/null)" ] && break
  sleep 0.05
done
kill -0 "$first" || fail "Escape in the About box ended the program"
focus "$main"
xdotool key Escape
wait_until_ended "$first" || fail "Escape did not end the program"
focus "$beside"
xdotool key Escape
wait_until_ended "$copy" || fail "Escape did not end the copy"
echo "PASS; screenshots in $shots"
