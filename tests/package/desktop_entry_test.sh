#!/usr/bin/env bash
# The menu entry of an unpacked package: desktop-file-validate finds nothing to
# say, and everything it names is in the package: the program it starts (with
# the file it is given), its icon at every size of the theme, its file type.
# Usage: desktop_entry_test.sh ROOT
set -euo pipefail
root=$1
command -v desktop-file-validate >/dev/null || { echo "skipped: desktop-file-validate is not installed"; exit 77; }

fail() { echo "FAIL: $*" >&2; exit 1; }

entries=("$root"/usr/share/applications/*.desktop)
[ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || fail "not one menu entry in usr/share/applications"
entry=${entries[0]}
value_of() { sed -n "s/^$1=//p" "$entry"; }

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

read -r program argument <<<"$(value_of Exec)"
[ -x "$root/usr/bin/$program" ] || fail "Exec starts $program, which is not in usr/bin"
[ "$argument" = "%f" ] || fail "Exec passes '$argument', not the one file it is given (%f)"

icon=$(value_of Icon)
[ -n "$icon" ] || fail "no Icon"
theme=$root/usr/share/icons/hicolor
grep -q '<svg' "$theme/scalable/apps/$icon.svg" 2>/dev/null || fail "no scalable icon $icon.svg"
for size in 16 22 24 32 48 64 128 256; do
  png=$theme/${size}x${size}/apps/$icon.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  kind=$(file -b "$png")
  [[ $kind == "PNG image data, $size x $size,"* ]] || fail "the ${size}x${size} icon is: $kind"
done

types=$(value_of MimeType)
[ -n "$types" ] || fail "no MimeType"
IFS=';' read -r -a type_list <<<"$types"
for type in "${type_list[@]}"; do
  grep -qs "<mime-type type=\"$type\"" "$root"/usr/share/mime/packages/*.xml \
    || fail "MimeType $type is not defined in usr/share/mime/packages"
done
echo "PASS: $(basename "$entry") starts $program, icon $icon, types $types"
