#!/usr/bin/env bash
# The viewer for Windows under wine. Builds it (scripts/build-windows.sh: Qt for Windows once, the
# viewer, the zip, the installer), starts an X display of its own (Xvfb, openbox) and there:
# - opens the example report and a copy of it under "C:\Prüfung\Ø 12 €.csv": the window's picture
#   must hold the grid's colours as the Linux build renders the same file;
# - opens the plot (F9) and the part view (Ctrl+Shift+V): the picture must change;
# - exports CSV through the window's Export dialog and the Windows save dialog: byte for byte the
#   Linux build's export; and a PDF (read back with pdfinfo);
# - appends a row to the open file: the next export holds it;
# - closes with Ctrl+Q;
# - kivviewer.exe carries its icon and version resources;
# - kivviewer-cli-qt.exe refuses an SVG picture (this Qt has no SVG);
# - installs silently for all users and for the current user and uninstalls: the files, the Start
#   menu entry, the "Open with" entries are there, then nothing of them is left.
# Every wait polls its condition up to a time limit. Called by scripts/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
root=$PWD
jobs=$(nproc)
bash scripts/deps.sh wine wine64 openbox xdotool imagemagick x11-utils poppler-utils
bash scripts/build-windows.sh
cmake --build build -j "$jobs" --target kivviewer-cli kivviewer-cli-qt

full=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows-qt/CMakeCache.txt)
version=$(echo "$full" | cut -d. -f1-3)
dist=$root/build-windows-qt/kivviewer-$version-windows-x64
setup=$root/build-windows-qt/kivviewer-$version-setup.exe
work=$root/build-windows-qt/window-check
rm -rf "$work"
mkdir -p "$work"

export WINEPREFIX="$root/build-windows/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8 # wine reads the names on its command line as UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init > /dev/null 2>&1 || true
  wineserver --wait
fi
wineserver -k 2> /dev/null || true # a server started without a display would serve the window none
drive_c=$WINEPREFIX/drive_c

failures=0
fail() {
  echo "WINDOW CHECK FAILED: $*"
  failures=$((failures + 1))
}
# LIMIT COMMAND...: runs COMMAND every 0.2 s until it succeeds, at most LIMIT seconds.
wait_until() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < limit)) || return 1
    sleep 0.2
  done
}

# The display: Xvfb picks a free number itself; openbox, so that windows can be activated.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
viewer=
cleanup() {
  [ -z "$viewer" ] || kill "$viewer" 2> /dev/null || true
  wineserver -k 2> /dev/null || true
  [ -z "${wm:-}" ] || kill "$wm" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
wait_until 30 test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
openbox > "$work/openbox.log" 2>&1 &
wm=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; }
wait_until 30 wm_running || { echo "openbox did not start"; exit 1; }

windows_path() { echo "Z:$1" | tr / '\\'; } # a Linux path as wine names it
# The first program on a new display brings wine's services up; the viewer's start is timed after it.
wine cmd /c exit > /dev/null 2>&1 || true

window_of() { # TITLE-REGEX: the first visible window of that title, on stdout
  xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1
}
has_window() { [ -n "$(window_of "$1")" ]; }
activate() { # TITLE-REGEX
  local id
  id=$(window_of "$1")
  [ -n "$id" ] && xdotool windowactivate --sync "$id" > /dev/null 2>&1
}
main_window=
stop_viewer() { # what a failed step left open must not cover the next one's window
  [ -z "$viewer" ] || kill "$viewer" 2> /dev/null || true
  wineserver -k 2> /dev/null || true
  viewer=
}
start_viewer() { # WINDOWS-PATH
  wine "$dist/kivviewer.exe" "$1" > "$work/viewer.log" 2>&1 &
  viewer=$!
  if ! wait_until 240 has_window '^Kiv Viewer'; then
    fail "no window for $1 (wine's output: $(tail -c 300 "$work/viewer.log" | tr '\r\n' '  '))"
    stop_viewer
    return 1
  fi
  main_window=$(window_of '^Kiv Viewer')
  xdotool windowsize "$main_window" 1280 720 windowmove "$main_window" 0 0
  activate '^Kiv Viewer'
}
shot() { # FILE: the main window's picture
  import -window "$main_window" "$1" 2> /dev/null
}

# The grid's colours: the most frequent colours of the Linux render, each at least 2 % of it, must
# each cover at least a quarter of that share of the window's picture under wine.
colours() { # PNG: "COUNT RRGGBB" lines, most frequent first
  convert "$1" -alpha off -depth 8 -format %c histogram:info:- |
    sed -nE 's/^ *([0-9]+):.*#([0-9A-Fa-f]{6}).*/\1 \2/p' | sort -rn
}
colours_match() { # REFERENCE-PNG SHOT-PNG
  shot "$2" || return 1
  local total_ref total_shot
  total_ref=$(colours "$1" | awk '{s += $1} END {print s}')
  total_shot=$(colours "$2" | awk '{s += $1} END {print s}')
  colours "$2" > "$2.colours"
  colours "$1" | awk -v tr="$total_ref" -v ts="$total_shot" -v shot="$2.colours" '
    BEGIN { while ((getline line < shot) > 0) { split(line, f, " "); have[f[2]] = f[1] } }
    $1 / tr >= 0.02 { n++; if (have[$2] / ts < $1 / tr / 4) missing++ }
    END { exit (n == 0 || missing > 0) }'
}
pictures_differ() { # A-PNG B-PNG: more than 2 % of the pixels differ
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  differing=${differing%% *}
  [ "${differing%.*}" -gt $((1280 * 720 / 50)) ] 2> /dev/null
}

# Export through the window: Ctrl+E, the Export dialog (TABS Tab presses to its format box, then
# KEY there), the save dialog with the proposed name; waits for the file.
export_file() { # TARGET-LINUX-PATH [FORMAT-KEY]
  rm -f "$1"
  activate '^Kiv Viewer' || return 1
  xdotool key ctrl+e
  # Qt joins a dialog's title to the program's name with " - " on Windows, " — " elsewhere.
  wait_until 30 has_window '^Export($| [-—] )' || return 1
  activate '^Export($| [-—] )' || return 1
  if [ -n "${2:-}" ]; then
    xdotool key Tab Tab Tab "$2"
  fi
  xdotool key Return
  wait_until 30 has_window '^Export to$' || return 1
  activate '^Export to$' || return 1
  xdotool key Return
  wait_until 60 test -s "$1" || return 1
  wait_until 30 has_window_closed '^Export to$'
}
has_window_closed() { ! has_window "$1"; }
stopped() { ! kill -0 "$viewer" 2> /dev/null; }

# The references, from the Linux build.
cp examples/gearbox-housing.csv "$work/report.csv"
build/bin/kivviewer-cli render "$work/report.csv" --out "$work/linux.png" --size 1280x720
build/bin/kivviewer-cli export "$work/report.csv" --format csv --out "$work/linux-export.csv"

check_report() { # LINUX-PATH WINDOWS-PATH NAME: opens, compares, exports, closes
  local file=$1 name=$3 export
  export="${file%.csv}-export.csv"
  start_viewer "$2" || return 0
  wait_until 60 colours_match "$work/linux.png" "$work/$name-grid.png" ||
    fail "$name: the window's colours are not the Linux render's (see $work/$name-grid.png)"
  if export_file "$export"; then
    cmp -s "$work/linux-export.csv" "$export" || fail "$name: the CSV export differs from the Linux build's"
  else
    fail "$name: the CSV export was not written"
  fi
  activate '^Kiv Viewer' && xdotool key ctrl+q
  wait_until 30 stopped || { fail "$name: Ctrl+Q did not close the viewer"; stop_viewer; }
}

# 1. The example report.
check_report "$work/report.csv" "$(windows_path "$work/report.csv")" example
# 2. A name beyond ASCII, on drive C:.
mkdir -p "$drive_c/Prüfung"
cp examples/gearbox-housing.csv "$drive_c/Prüfung/Ø 12 €.csv"
check_report "$drive_c/Prüfung/Ø 12 €.csv" 'C:\Prüfung\Ø 12 €.csv' non-ascii

# 3. Plot, part view, PDF and a growing file, in one session.
if start_viewer "$(windows_path "$work/report.csv")"; then
  wait_until 60 colours_match "$work/linux.png" "$work/panes-grid.png" || fail "panes: the report did not show"
  xdotool key F9
  wait_until 30 eval 'shot "$work/panes-plot.png" && pictures_differ "$work/panes-grid.png" "$work/panes-plot.png"' ||
    fail "F9 showed no plot (see $work/panes-plot.png)"
  activate '^Kiv Viewer'
  xdotool key ctrl+shift+v
  wait_until 30 eval 'shot "$work/panes-part.png" && pictures_differ "$work/panes-plot.png" "$work/panes-part.png"' ||
    fail "Ctrl+Shift+V showed no part view (see $work/panes-part.png)"
  if export_file "$work/report-export.pdf" P; then
    pdfinfo "$work/report-export.pdf" > "$work/pdfinfo.txt" 2>&1 && grep -Eq '^Pages: +[1-9]' "$work/pdfinfo.txt" ||
      fail "the PDF export is no PDF with pages"
  else
    fail "the PDF export was not written"
  fi
  # The appended row shows: the next export holds it, as the Linux build's export of the grown file.
  printf 'PT,APPENDED-1,21.0000,16.0000,0.0040,0.0000,0.0000,1.0000,,,0.0040,,,,,,Scan A\r\n' >> "$work/report.csv"
  build/bin/kivviewer-cli export "$work/report.csv" --format csv --out "$work/linux-appended.csv"
  appended() { export_file "$work/report-export.csv" && cmp -s "$work/linux-appended.csv" "$work/report-export.csv"; }
  wait_until 60 appended || fail "the appended row did not reach the export"
  activate '^Kiv Viewer' && xdotool key ctrl+q
  wait_until 30 stopped || { fail "Ctrl+Q did not close the viewer"; stop_viewer; }
fi

# 4. The viewer's resources: its icon (group icon, type 14) and its version (type 16), at the top of
# the resource tree.
resource_types=$(x86_64-w64-mingw32-objdump -p "$dist/kivviewer.exe" | sed -n '/The .rsrc Resource Directory/,$p' |
                 sed -nE 's/^[0-9a-f]+   Entry: ID: 0x0*([0-9a-f]+),.*/\1/p' | tr '\n' ' ')
[[ " $resource_types" == *" e "* && " $resource_types" == *" 10 "* ]] ||
  fail "kivviewer.exe lacks its icon or version resource (resource types: $resource_types)"

# 5. kivviewer-cli-qt.exe without Qt SVG: SVG refused in words, PNG drawn.
set +e
# A time limit each: a Qt that cannot start waits for a click on its message box.
timeout 120 wine "$dist/kivviewer-cli.exe" plot "$(windows_path "$work/report.csv")" --out "$(windows_path "$work/plot.svg")" \
  > "$work/svg.out" 2> "$work/svg.err"
svg_exit=$?
timeout 120 wine "$dist/kivviewer-cli.exe" plot "$(windows_path "$work/report.csv")" --out "$(windows_path "$work/plot.png")" \
  > "$work/png.out" 2> "$work/png.err"
png_exit=$?
set -e
{ [ "$svg_exit" -eq 2 ] && grep -q 'schreibt kein SVG' "$work/svg.err" && [ ! -e "$work/plot.svg" ]; } ||
  fail "plot --out x.svg: exit $svg_exit, $(cat "$work/svg.err")"
{ [ "$png_exit" -eq 0 ] && [ "$(head -c 4 "$work/plot.png" | tail -c 3)" = PNG ]; } || fail "plot --out x.png: exit $png_exit, $(cat "$work/png.err")"

# 6. The installer: silent install and uninstall, for all users (wine's user is an administrator)
# and for the current user.
expected_files=$( (cd "$dist" && find . -type f; echo ./uninstall.exe) | sort)
# Drive C: but Windows' own folder and the temporary folders: the uninstaller runs from a copy of
# itself in Temp that is removed at the next restart (PendingFileRenameOperations), as on Windows.
drive_listing() { find "$drive_c" -path "$drive_c/windows" -prune -o -print | grep -v '/users/[^/]*/Temp/' | sort; }
reg_has() { wine reg query "$1" /v "$2" > /dev/null 2>&1; }
reg_key() { wine reg query "$1" > /dev/null 2>&1; }
for mode in all current; do
  if [ $mode = all ]; then
    hive=HKLM dir="$drive_c/Program Files/Kiv Viewer" option=
    menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kiv Viewer.lnk"
  else
    hive=HKCU option=/CurrentUser
    dir=$(find "$drive_c/users" -maxdepth 1 -mindepth 1 -type d ! -name Public | head -n 1)
    menu="$dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kiv Viewer.lnk"
    dir="$dir/AppData/Local/Programs/Kiv Viewer"
  fi
  before=$(drive_listing)
  wine "$setup" /S $option > "$work/setup-$mode.log" 2>&1 || fail "$mode users: the installer failed"
  installed=$( (cd "$dir" 2> /dev/null && find . -type f) | sort)
  [ "$installed" = "$expected_files" ] || fail "$mode users: installed files differ: $(diff <(echo "$expected_files") <(echo "$installed") | head -5)"
  [ -f "$menu" ] || fail "$mode users: no Start menu entry"
  reg_has "$hive\\Software\\Classes\\.csv\\OpenWithProgids" KivViewer.Report || fail "$mode users: not in Open with for .csv"
  reg_key "$hive\\Software\\Classes\\Applications\\kivviewer.exe\\shell\\open\\command" || fail "$mode users: no Applications entry"
  reg_has "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KivViewer" UninstallString ||
    fail "$mode users: no uninstall entry"
  wine "$dir/kivviewer-cli.exe" version "$(windows_path "$dir/kivviewer.exe")" > "$work/installed-version.txt" 2>&1 || true
  [ "$(tr -d '\r' < "$work/installed-version.txt")" = "$version" ] || fail "$mode users: the installed viewer's version is '$(cat "$work/installed-version.txt")'"
  # The uninstaller runs from a copy of itself and returns at once: wait for what it removes.
  wine "$dir/uninstall.exe" /S > "$work/uninstall-$mode.log" 2>&1 || fail "$mode users: the uninstaller failed"
  gone() { [ ! -e "$dir" ] && [ ! -e "$menu" ] && [ "$(drive_listing)" = "$before" ]; }
  wait_until 60 gone || fail "$mode users: left behind: $(diff <(echo "$before") <(drive_listing) | head -5)"
  ! reg_key "$hive\\Software\\Classes\\KivViewer.Report" || fail "$mode users: the ProgID is left"
  ! reg_has "$hive\\Software\\Classes\\.csv\\OpenWithProgids" KivViewer.Report || fail "$mode users: the Open with entry is left"
  ! reg_key "$hive\\Software\\Classes\\Applications\\kivviewer.exe" || fail "$mode users: the Applications entry is left"
  ! reg_key "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KivViewer" || fail "$mode users: the uninstall entry is left"
done

echo "Window check under wine: $failures failing, $((SECONDS - start)) s; zip $(du -k "${dist}.zip" | cut -f1) KiB, installer $(du -k "$setup" | cut -f1) KiB"
[ "$failures" -eq 0 ]
