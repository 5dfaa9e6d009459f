#!/usr/bin/env bash
# Cross-builds the Qt-free kivviewer-cli for 64-bit Windows (build-windows/bin/kivviewer-cli.exe),
# runs it under wine on every fixture and on the reader's generated cases, and compares dump, stats
# and paint output, plot and view --points, the files export writes, error output and exit code, byte for byte, with the Linux build's
# (build/bin/kivviewer-cli). Then checks the version resource it carries and reads back. Last, the
# window for Windows and its installer under wine (scripts/test-windows-window.sh; KIV_WINDOW_CHECK=0
# leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
jobs=$(nproc)
root=$PWD

# The Linux side: the reference outputs and the writer of the generated cases.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target kivviewer-cli kiv-write-cases

# The Windows side, and a Windows program without a version resource for the version check.
[ -f build-windows/CMakeCache.txt ] || cmake --preset windows-cross-mingw # KIV_WITH_QT=OFF, cmake/mingw-w64-x86_64.cmake
cmake --build build-windows -j "$jobs" --target kivviewer-cli
echo 'int main(void) { return 0; }' > build-windows/plain.c
x86_64-w64-mingw32-gcc-posix -O2 -o build-windows/plain.exe build-windows/plain.c

export WINEPREFIX="$root/build-windows/wineprefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the wine prefix (first run only)"
  wine wineboot --init >/dev/null 2>&1 || true
  wineserver --wait
fi
wineserver --persistent=120 || true # one server for every run below (or the one already there)

# The files: every fixture, the bundled example, the generated cases, and a name beyond ASCII.
cases=build-windows/cases
out=build-windows/compare
rm -rf "$cases" "$out"
mkdir -p "$cases" "$out/linux" "$out/windows"
while IFS= read -r f; do
  cp "$f" "$cases/fixture-$(echo "${f#tests/fixtures/}" | tr / -)"
done < <(find tests/fixtures -name '*.csv' | sort)
cp examples/report.csv "$cases/fixture-example-report.csv"
build/tests/kiv-write-cases "$cases" 24
cp "$cases/fixture-golden-report-ansi-input.csv" "$cases/Prüfbericht-äöü€.csv"

# Every command once per file; fixtures get a spread of cells, generated files a few.
widths=(60 150 175 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80)
paint() { # FILE ROW COL [options]: the cell's rectangle from the default widths, row height 18
  local file=$1 row=$2 col=$3 left=0
  shift 3
  for ((c = 0; c < col; c++)); do left=$((left + widths[c] + 1)); done
  echo "paint|$file|--row|$row|--col|$col|--rect|$left,$((row * 19)),$((left + widths[col])),$((row * 19 + 18))|--char-width|7${*:+|}$(IFS='|'; echo "$*")"
}
commands=()
for path in "$cases"/*.csv; do
  file=$(basename "$path")
  commands+=("dump|$file" "stats|$file")
  if [[ $file == fixture-* || $file == Prüf* ]]; then
    for row in 1 9 10 14; do
      for col in 0 2 27; do commands+=("$(paint "$file" $row $col)"); done
    done
    commands+=("$(paint "$file" 10 3 --indicator --left-col 2)" "$(paint "$file" 2 6 --client-width 300)")
    commands+=("$(paint "$file" 2 6 --frozen 3 --left-col 5)")
    commands+=("dump|$file|--filter|P*" "dump|$file|--filter|TXT")
    # Export: the file it writes is compared as well (@export is this command's file in compare/).
    commands+=("export|$file|--format|csv|--out|@export" "export|$file|--format|tsv|--out|@export"
               "export|$file|--format|csv|--filter|P*|--columns|TYPE,X,k2|--no-bom|--no-titles|--out|@export"
               "export|$file|--format|csv|--out|$file")
    commands+=("plot|$file|--points" "plot|$file|--x|X|--y|Y,Z,RAD|--size|640x480|--points")
    commands+=("plot|$file|--filter|P*|--x|Z|--y|X|--points" "plot|$file|--x|NOPE|--points" "plot|$file|--size|0x9|--points")
    commands+=("view|$file|--points" "view|$file|--projection|top|--size|640x480|--points")
    commands+=("view|$file|--filter|P*|--projection|side|--points" "view|$file|--projection|nope|--points")
  else
    commands+=("plot|$file|--x|X|--y|Z|--points")
    commands+=("view|$file|--projection|front|--points")
    commands+=("$(paint "$file" $((${#commands[@]} % 12)) $((${#commands[@]} % 7)))")
  fi
done
# The version resource: this program's own, a program without one, and no file at all. Then what a
# build without Qt refuses.
commands+=("version|@self" "version|--build|@self" "version|@plain" "version|@missing")
commands+=("paint|fixture-app-window.csv|--row|1|--col|1|--rect|0,0,60,18" "render|fixture-app-window.csv|--out|x.png")

# Runs command N with the Linux build in $cases, and writes the batch lines for the Windows build.
win_dir='Z:'$(echo "$root/$cases" | tr / '\\')
win_cli='Z:'$(echo "$root/build-windows/bin/kivviewer-cli.exe" | tr / '\\')
batches=$jobs
for ((b = 0; b < batches; b++)); do printf '@echo off\r\ncd /d "%s"\r\n' "$win_dir" > "$out/run$b.bat"; done
for n in "${!commands[@]}"; do
  IFS='|' read -r -a args <<< "${commands[$n]}"
  linux_args=() win_args=""
  for a in "${args[@]}"; do
    case $a in
      @self) linux_args+=("$root/build/bin/kivviewer-cli"); win_a=$win_cli ;;
      @plain) linux_args+=("$root/build-windows/plain.exe"); win_a='Z:'$(echo "$root/build-windows/plain.exe" | tr / '\\') ;;
      @missing) linux_args+=("missing.exe"); win_a="missing.exe" ;;
      @export) linux_args+=("../compare/linux/$n.file"); win_a="..\\compare\\windows\\$n.file" ;;
      *) linux_args+=("$a"); win_a=$a ;;
    esac
    win_args+=" \"$win_a\""
  done
  (cd "$cases" && set +e && "$root/build/bin/kivviewer-cli" "${linux_args[@]}" > "$root/$out/linux/$n.out" 2> "$root/$out/linux/$n.err"
   echo $? > "$root/$out/linux/$n.rc")
  [[ ${commands[$n]} == *Prüf* ]] && continue # cmd reads batch files in the OEM code page: run below
  printf '"%s"%s > "..\\compare\\windows\\%s.out" 2> "..\\compare\\windows\\%s.err"\r\n> "..\\compare\\windows\\%s.rc" echo %%ERRORLEVEL%%\r\n' \
    "$win_cli" "$win_args" "$n" "$n" "$n" >> "$out/run$((n % batches)).bat"
done
for ((b = 0; b < batches; b++)); do wine cmd /c "$(echo "$root/$out/run$b.bat" | sed 's|^|Z:|; s|/|\\|g')" > /dev/null & done
wait
run_directly() { # N: command N through wine's own command line, not through a batch file
  local n=$1 i args
  IFS='|' read -r -a args <<< "${commands[$n]}"
  for i in "${!args[@]}"; do
    case ${args[$i]} in
      @export) args[$i]="..\\compare\\windows\\$n.file" ;;
      @self) args[$i]=$win_cli ;;
      @plain) args[$i]='Z:'$(echo "$root/build-windows/plain.exe" | tr / '\\') ;;
      @missing) args[$i]=missing.exe ;;
    esac
  done
  (cd "$cases" && set +e && LC_ALL=C.UTF-8 wine "$root/build-windows/bin/kivviewer-cli.exe" "${args[@]}" \
     > "$root/$out/windows/$n.out" 2> "$root/$out/windows/$n.err"; echo $? > "$root/$out/windows/$n.rc")
}
for n in "${!commands[@]}"; do # a name beyond ASCII goes through wine's own command line
  [[ ${commands[$n]} == *Prüf* ]] && run_directly "$n"
done
# Under load, wine's cmd now and then fails to start a program at all ("Can't recognize ..."): the
# program never ran, so such a run is made again directly.
restarted=0
for n in "${!commands[@]}"; do
  if grep -qs "^Can't recognize '" "$out/windows/$n.err"; then
    run_directly "$n"
    restarted=$((restarted + 1))
  fi
done
for f in "$out"/windows/*.rc; do tr -d ' \r' < "$f" > "$f.tmp" && mv "$f.tmp" "$f"; done

# The comparison. The last six commands differ by design (an ELF record and a version resource; no
# Qt on Windows): they are checked against what each must print instead.
failures=0
expect() { # N STDOUT EXITCODE STDERR-PATTERN (empty: no stderr): the Windows run of command N
  local n=$1
  if [ "$(cat "$out/windows/$n.out")" != "$2" ] || [ "$(cat "$out/windows/$n.rc")" != "$3" ] ||
     { [ -n "$4" ] && ! grep -Eq "$4" "$out/windows/$n.err"; } || { [ -z "$4" ] && [ -s "$out/windows/$n.err" ]; }; then
    echo "DIFFERS: ${commands[$n]}: exit $(cat "$out/windows/$n.rc"), out '$(cat "$out/windows/$n.out")', err '$(cat "$out/windows/$n.err")'"
    failures=$((failures + 1))
  fi
}
compared=0
for n in "${!commands[@]}"; do
  ((n >= ${#commands[@]} - 6)) && continue
  compared=$((compared + 1))
  for part in out err rc file; do
    [[ $part == file && ! -e $out/linux/$n.file && ! -e $out/windows/$n.file ]] && continue
    if ! cmp -s "$out/linux/$n.$part" "$out/windows/$n.$part"; then
      echo "DIFFERS ($part): ${commands[$n]}"
      diff <(od -c "$out/linux/$n.$part") <(od -c "$out/windows/$n.$part") | head -8 || true
      failures=$((failures + 1))
      break
    fi
  done
done
base=$((${#commands[@]} - 6))
expect $((base + 0)) "3.0.1" 0 ''
expect $((base + 1)) "3.0.1.5" 0 ''
expect $((base + 2)) "" 1 '^Systemfehler\.  Code: [1-9][0-9]*\.'
expect $((base + 3)) "" 1 '^Systemfehler\.  Code: 2\.'
expect $((base + 4)) "" 2 '^kivviewer-cli paint: this build cannot measure the grid font: give --char-width K'
expect $((base + 5)) "" 2 '^kivviewer-cli render: this build has no window to draw'
echo "Version resource: $(cat "$out/windows/$((base + 1)).out"); without one: $(head -c 60 "$out/windows/$((base + 2)).err" | tr '\r\n' '  ')"

files=$(find "$cases" -name '*.csv' | wc -l)
echo "Windows check: $files files, $compared runs compared with the Linux build, $failures differing, $restarted started again after wine failed to start them, $((SECONDS - start)) s"
[ "$failures" -eq 0 ] || exit 1

# The window: built for Windows with its own Qt (built once, 20-40 minutes, then cached outside the
# repository), run under wine and driven like a user would.
if [ "${KIV_WINDOW_CHECK:-1}" = 1 ]; then
  bash scripts/test-windows-window.sh
else
  echo "Window check under wine skipped (KIV_WINDOW_CHECK=0)"
fi
