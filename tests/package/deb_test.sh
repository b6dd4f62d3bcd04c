#!/usr/bin/env bash
# The package file itself: its control fields (the version, a maintainer, the
# libraries computed from the programs) and lintian, which must report no error.
# Usage: deb_test.sh WORK VERSION
set -euo pipefail
work=$1 version=$2
command -v lintian >/dev/null || { echo "skipped: lintian is not installed"; exit 77; }

fail() { echo "FAIL: $*" >&2; exit 1; }

debs=("$work"/zepa_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no package in $work"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zepa ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the program is $version"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# dpkg-shlibdeps names the libraries the programs are linked with.
depends=$(field Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6serialport6 libnettle8; do
  grep -Fqx "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done

report=$(lintian --tag-display-limit 0 "$deb" 2>&1) || true
echo "$report"
errors=$(grep -c '^E: ' <<<"$report" || true)
[ "$errors" -eq 0 ] || fail "lintian reports $errors error(s)"
echo "PASS: $(basename "$deb"), Depends: $depends"
