#!/usr/bin/env bash
# kivviewer's manual page is written by hand; it must list exactly the options `kivviewer --help`
# lists.
# Usage: check-manpage-options.sh KIVVIEWER MANPAGE
set -euo pipefail
viewer=$1 page=$2
options() { grep -oE -- '(^ +|, )--?[A-Za-z][A-Za-z0-9-]*' | grep -oE -- '--?[A-Za-z0-9-]+' | LC_ALL=C sort -u; }
from_help=$("$viewer" --help | sed -n '/^Options:/,/^$/p' | options)
from_page=$(LC_ALL=C MANWIDTH=200 man -l "$page" | sed -n '/^OPTIONS/,/^[A-Z]/p' | grep -E '^ {7}-' | options)
if [ "$from_help" != "$from_page" ]; then
  echo "FAIL: kivviewer --help and $page list different options"
  diff <(echo "$from_help") <(echo "$from_page") | sed 's/^</  only in --help:/; s/^>/  only in the page:/' | grep only
  exit 1
fi
echo "PASS: $page lists the options of kivviewer --help:" $from_help
