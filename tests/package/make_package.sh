#!/usr/bin/env bash
# Makes the Debian package from a build folder and unpacks it as dpkg would
# install it: WORK/zepa_*.deb and WORK/root/usr/...
# Usage: make_package.sh CPACK BUILD_FOLDER WORK
set -euo pipefail
cpack=$1 build=$2 work=$3

# Nothing of an earlier run may pass for this one's package.
rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package" >&2
  exit 1
fi
debs=("$work"/zepa_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single zepa_*.deb in $work" >&2; exit 1; }
dpkg-deb -x "${debs[0]}" "$work/root"
echo "made ${debs[0]##*/}"
