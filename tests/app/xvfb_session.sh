# Sourced by the tests that drive the real program on a virtual X server:
# runs the sourcing test again inside one, gives it a private home, runtime
# and settings folder (no other run's instance or settings are seen), and the
# helpers they share. Processes put in `pids` are ended when the test ends.

if [ "${ZEPA_IN_XVFB:-}" != 1 ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  ZEPA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

unset QT_QPA_PLATFORM ZEPA_TEST_LOG ZEPA_EXIT_WHEN_SHOWN
# In sanitizer builds: the xcb platform's keyboard library copies X atom names,
# which have a length and no terminating zero, with strndup; the strict string
# check takes that for an overflow.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
work=$(mktemp -d /tmp/zepa-xvfb.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run"
export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config

fail() { echo "FAIL: $*" >&2; exit 1; }

# The visible window of process $1 whose title matches $2.
window_of() { timeout 15 xdotool search --all --sync --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -1; }

wait_for_focus() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
