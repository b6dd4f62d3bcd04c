#!/usr/bin/env bash
# zepa --port in a real window on a virtual X server, by the keyboard alone:
# Ctrl+U opens the upload dialog on the named device (the tester emulator's
# pseudo-terminal, which discovery could never find), Return dismisses the
# connection message, Tab and Space press "Upload Data", and the emulator
# counts the request and sends its results; Ctrl+Q then asks before the
# upload, saved nowhere, is thrown away.
# Usage: xvfb_port_test.sh PROGRAM EMULATOR SCREENSHOT_FOLDER
set -euo pipefail
program=$1 emulator_program=$2 shots=$3
. "$(dirname "$0")/xvfb_session.sh"
# Without a window manager nobody hands the focus back when a window closes: the user clicks.
focus() { xdotool windowfocus "$1"; wait_for_focus "$1"; }
# The message box of process $1 ("ZEPA-k Series", not the main window $2) once it has the focus.
message_box() {
  for _ in $(seq 200); do
    local focused
    focused=$(xdotool getwindowfocus)
    if [ "$focused" != "$2" ] && [ "$(xdotool getwindowname "$focused" 2>/dev/null)" = "ZEPA-k Series" ]; then
      echo "$focused"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Until no visible window of process $1 is named $2 but window $3 (may be empty).
wait_gone() {
  for _ in $(seq 200); do
    local left
    left=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | grep -vx "${3:-none}" || true)
    [ -z "$left" ] && return 0
    sleep 0.05
  done
  return 1
}

"$emulator_program" --records 5 --rate 0 >"$work/port" 2>"$work/emulator.log" & emulator=$!; pids+=("$emulator")
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -1 "$work/port")
[ -c "$port" ] || fail "the emulator named no terminal: '$port'"

# Archiving off, as a station without an archive: the upload then exists
# nowhere else, and Ctrl+Q must ask before it goes.
mkdir -p "$XDG_CONFIG_HOME/zepak"
printf '[archive]\narchiveUploads=false\n' >"$XDG_CONFIG_HOME/zepak/zepa.conf"
"$program" --port "$port" & zepa=$!; pids+=("$zepa")
main=$(window_of "$zepa" '^ZEPA-k Series$')
[ -n "$main" ] || fail "no main window"
wait_for_focus "$main" || fail "the main window did not take the focus"

sleep 0.3
xdotool key ctrl+u
message_box "$zepa" "$main" >/dev/null || fail "Ctrl+U showed no connection message"
sleep 0.3
import -window root "$shots/app-port-connected.png"
xdotool key Return
wait_gone "$zepa" '^ZEPA-k Series$' "$main" || fail "the connection message stayed"
upload=$(window_of "$zepa" '^Upload Data$')
[ -n "$upload" ] || fail "no upload dialog"
focus "$upload" || fail "the upload dialog did not take the focus"
# From "Refresh Dev" to "Upload Data", and press it; each key once the one
# before has been taken, however busy the machine.
sleep 0.5
xdotool key Tab
sleep 0.5
xdotool key space
message_box "$zepa" "$main" >/dev/null || fail "no message after the upload"
sleep 0.3
xdotool key Return
wait_gone "$zepa" '^ZEPA-k Series$' "$main" || fail "the message stayed"
kill -INT "$emulator"
wait "$emulator" || true
grep -q '^requests: 1,' "$work/emulator.log" || fail "the tester saw no request: $(cat "$work/emulator.log")"

focus "$upload" || fail "the upload dialog did not get the focus back"
sleep 0.3
xdotool key Escape
wait_gone "$zepa" '^Upload Data$' || fail "Escape did not close the upload dialog"
focus "$main" || fail "the main window did not get the focus back"
sleep 0.3
# The upload exists nowhere else: Ctrl+Q asks first, Escape keeps it, Alt+D lets it go.
xdotool key ctrl+q
message_box "$zepa" "$main" >/dev/null || fail "Ctrl+Q did not ask about the upload"
sleep 0.3
import -window root "$shots/app-discard-question.png"
xdotool key Escape
wait_gone "$zepa" '^ZEPA-k Series$' "$main" || fail "Escape did not cancel the question"
kill -0 "$zepa" 2>/dev/null || fail "Cancel ended the program"
focus "$main" || fail "the main window did not get the focus back"
sleep 0.3
xdotool key ctrl+q
message_box "$zepa" "$main" >/dev/null || fail "Ctrl+Q did not ask again"
sleep 0.3
xdotool key alt+d
for _ in $(seq 200); do kill -0 "$zepa" 2>/dev/null || break; sleep 0.05; done
kill -0 "$zepa" 2>/dev/null && fail "Discard did not end the program"
echo "PASS; screenshot in $shots"
