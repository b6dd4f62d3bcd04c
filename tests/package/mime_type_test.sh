#!/usr/bin/env bash
# The result-file type of an unpacked package, as a desktop sees it: its XML
# goes through update-mime-database into a scratch folder, and xdg-mime (through
# GLib, as on a GNOME desktop) names the type of result files by their name and,
# without the extension, by their first bytes; a file that only looks alike is
# not taken for one unless its name says so.
# Usage: mime_type_test.sh ROOT RESULT_FILE
set -euo pipefail
root=$1 result=$2
for tool in update-mime-database xdg-mime gio; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

fail() { echo "FAIL: $*" >&2; exit 1; }

xmls=("$root"/usr/share/mime/packages/*.xml)
[ ${#xmls[@]} -eq 1 ] && [ -f "${xmls[0]}" ] || fail "not one type definition in usr/share/mime/packages"
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "${xmls[0]}")
[ -n "$type" ] || fail "no mime-type in ${xmls[0]}"

work=$(mktemp -d /tmp/zepa-mime.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/mime/packages" "$work/home" "$work/files"
cp "${xmls[0]}" "$work/data/mime/packages/"
# The system's own types stay in view, so a clash with one of them shows.
export XDG_DATA_DIRS=$work/data:/usr/share XDG_DATA_HOME=$work/home XDG_CURRENT_DESKTOP=GNOME
report=$(update-mime-database "$work/data/mime" 2>&1) || fail "update-mime-database: $report"
[ -z "$report" ] || fail "update-mime-database: $report"

cp "$result" "$work/files/cable.tsi"
cp "$result" "$work/files/cable results"
# One byte off the magic: a lower-case q.
{ printf 'q'; tail -c +2 "$result"; } >"$work/files/look-alike"
cp "$work/files/look-alike" "$work/files/damaged.tsi"

failures=0
expect() {
  local name=$1 wanted=$2 found
  found=$(xdg-mime query filetype "$work/files/$name" 2>&1) || true
  if [ "$wanted" = "$type" ] && [ "$found" != "$type" ]; then
    echo "FAIL: '$name' is '$found', not $type" >&2; failures=$((failures + 1))
  elif [ "$wanted" != "$type" ] && [ "$found" = "$type" ]; then
    echo "FAIL: '$name' is taken for $type" >&2; failures=$((failures + 1))
  else
    echo "ok: '$name' is $found"
  fi
}
expect "cable.tsi" "$type"
expect "cable results" "$type"
expect "look-alike" "other"
# The name alone: a damaged file still opens in the program, which says what is wrong.
expect "damaged.tsi" "$type"
[ "$failures" -eq 0 ] || exit 1
echo "PASS: $type"
