#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: exactly the expected files,
# a desktop entry and metadata the distributions' validators accept, manual pages man formats
# without a warning.
# Usage: check-install.sh CMAKE BUILD_DIR SCRATCH_PREFIX EXPECTED_LIST
set -euo pipefail
cmake=$1 build=$2 prefix=$3 expected=$4
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh installs it)"; exit 1; }
done

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
if ! diff -u "$expected" <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); then
  echo "FAIL: the installed files (+) differ from $expected (-)"
  exit 1
fi

status=0
for entry in "$prefix"/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || true
  [ -z "$out" ] || { echo "FAIL: desktop-file-validate $entry:"; echo "$out"; status=1; }
done
for meta in "$prefix"/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$meta" || { echo "FAIL: appstreamcli validate $meta"; status=1; }
done
for page in "$prefix"/share/man/man1/*.1.gz; do
  # From the manual's root, where a page's ".so man1/other.1" is found, as man finds it.
  out=$(cd "$prefix/share/man" && LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || true
  [ -z "$out" ] || { echo "FAIL: man --warnings $page:"; echo "$out"; status=1; }
done
[ "$status" -ne 0 ] || echo "PASS: $(wc -l <"$expected") files installed as listed; desktop entry, metadata and manual pages valid"
exit "$status"
