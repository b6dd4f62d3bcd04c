#!/usr/bin/env bash
# The AppStream data of an unpacked package: appstreamcli finds no fault, the
# newest release is this version, and the menu entry, programs and file type
# it names are the package's own.
# Usage: appstream_test.sh ROOT VERSION
set -euo pipefail
root=$1 version=$2
command -v appstreamcli >/dev/null || { echo "skipped: appstreamcli is not installed"; exit 77; }

fail() { echo "FAIL: $*" >&2; exit 1; }

infos=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#infos[@]} -eq 1 ] && [ -f "${infos[0]}" ] || fail "not one metainfo file in usr/share/metainfo"
info=${infos[0]}

report=$(appstreamcli validate --no-net --no-color "$info" 2>&1) || fail "appstreamcli validate: $report"

# The first release listed is the newest.
newest=$(grep -o '<release [^>]*version="[^"]*"' "$info" | head -1 | sed 's/.*version="//; s/"$//')
[ "$newest" = "$version" ] || fail "newest release is '$newest', the program is $version"

launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$info")
[ -f "$root/usr/share/applications/$launchable" ] || fail "launchable $launchable is not in usr/share/applications"
grep -q '<screenshot ' "$info" || fail "no screenshot"

for binary in $(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$info"); do
  [ -x "$root/usr/bin/$binary" ] || fail "provides $binary, which is not in usr/bin"
done
for type in $(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$info"); do
  grep -q "^MimeType=.*$type;" "$root/usr/share/applications/$launchable" \
    || fail "provides $type, which the menu entry does not open"
done
echo "PASS: $(basename "$info"), release $newest"
