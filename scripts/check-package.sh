#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh made: lintian reports no error and no warning; as
# root, also the round trip a user makes: apt-get installs it, the installed tools work, and
# apt-get remove --purge leaves none of its files behind.
# Usage: scripts/check-package.sh [DEB]   (default: the one build/kivviewer_*.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh lintian
if (($#)); then
  deb=$1
else
  debs=(build/kivviewer_*.deb)
  [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: want exactly one build/kivviewer_*.deb, found: ${debs[*]}"; exit 1; }
  deb=${debs[0]}
fi
deb=$(realpath "$deb")
echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"

echo "== lintian (warnings meant as they are: packaging/lintian-overrides)"
status=0
report=$(lintian --fail-on error,warning --info "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[ "$status" -eq 0 ] || { echo "FAIL: lintian reports errors or warnings"; exit 1; }
echo "ok   lintian: no errors, no warnings"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing and removing the package needs root (CI runs as root); lintian passed"
  exit 0
fi
package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
# Only the exact status: "not-installed" and "config-files" contain the word too.
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qx 'install ok installed'; then
  echo "SKIP: $package is already installed on this machine; the install round trip would replace and then remove the user's copy"
  exit 0
fi
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq -y "$@"; }
purge() { apt remove --purge "$package" >/dev/null; }
trap 'purge || true' EXIT

echo "== apt-get install $(basename "$deb")"
apt install "$deb" >/dev/null
mapfile -t files < <(dpkg-query -L "$package" | while read -r f; do [ -d "$f" ] || echo "$f"; done)
fail=0
check() { # NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected '$2', got '$3'"; fail=1; fi
}
check "kivviewer-cli version /usr/bin/kivviewer" "${version%-*}" "$(kivviewer-cli version /usr/bin/kivviewer 2>&1)"
check "desktop entry valid" "" "$(desktop-file-validate /usr/share/applications/example.yorn.KivViewer.desktop 2>&1)"
check "man -w kivviewer-cli" /usr/share/man/man1/kivviewer-cli.1.gz "$(man -w kivviewer-cli 2>&1)"
picture=$(mktemp --suffix=.png)
check "render the bundled example, stderr" "" \
  "$(kivviewer-cli render /usr/share/doc/kivviewer/examples/gearbox-housing.csv --out "$picture" 2>&1 >/dev/null)"
check "render wrote a PNG" "PNG" "$(head -c 4 "$picture" | tail -c 3)"
rm -f "$picture"

echo "== apt-get remove --purge $package"
purge
trap - EXIT
check "$package no longer known to dpkg" "" "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -x 'install ok installed' || true)"
left=()
for f in "${files[@]}"; do [ ! -e "$f" ] || left+=("$f"); done
check "files left after purge (of ${#files[@]})" "" "${left[*]}"
exit "$fail"
