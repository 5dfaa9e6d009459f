#!/usr/bin/env bash
# Builds Kiv Viewer for 64-bit Windows on Debian 12, in one go:
#   1. Qt for Windows, once (scripts/build-qt-windows.sh; cached outside the repository),
#   2. the picture tool of the Linux build (build/src/app/kiv-make-images: a cross-build cannot run
#      its own),
#   3. the viewer, cross-built with mingw-w64 (preset windows-cross-mingw-qt, into build-windows-qt),
#   4. build-windows-qt/kivviewer-VERSION-windows-x64/ (the folder: programs, Qt DLLs and plugins,
#      the compiler's runtime DLLs, the example, the README), its zip
#      build-windows-qt/kivviewer-VERSION-windows-x64.zip and the installer
#      build-windows-qt/kivviewer-VERSION-setup.exe (NSIS, packaging/windows/kivviewer.nsi).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
jobs=${KIV_JOBS:-$(nproc)}

bash scripts/build-qt-windows.sh
bash scripts/deps.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis
KIV_QT_WINDOWS_PREFIX=$(bash scripts/build-qt-windows.sh --prefix)
export KIV_QT_WINDOWS_PREFIX

[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target kiv-make-images

built_with=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' build-windows-qt/CMakeCache.txt 2>/dev/null || true)
if [ "$built_with" != "$KIV_QT_WINDOWS_PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  cmake --preset windows-cross-mingw-qt --fresh > /dev/null # first time, or another Qt
fi
cross_start=$SECONDS
cmake --build build-windows-qt -j "$jobs"
echo "Viewer cross-built in $((SECONDS - cross_start)) s"

full=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows-qt/CMakeCache.txt) # 3.0.1.5
version=$(echo "$full" | cut -d. -f1-3)                                              # 3.0.1
name=kivviewer-$version-windows-x64
out=$PWD/build-windows-qt
rm -rf "${out:?}/$name" "$out/$name.zip"
cmake --install build-windows-qt --prefix "$out/$name" --strip > /dev/null
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name")

# The installer lists every file of the folder, so that uninstalling removes exactly those.
files=$out/installer-files.nsh
{
  echo '!macro InstallFiles'
  while IFS= read -r dir; do
    rel=${dir#.}
    echo "  SetOutPath \"\$INSTDIR${rel//\//\\}\""
    find "$out/$name/$dir" -maxdepth 1 -type f | sort | sed 's/^/  File "/; s/$/"/'
  done < <(cd "$out/$name" && find . -type d | sort)
  echo '  SetOutPath "$INSTDIR"'
  echo '!macroend'
  echo '!macro UninstallFiles'
  (cd "$out/$name" && find . -type f | sort) | while IFS= read -r f; do
    rel=${f#.}
    echo "  Delete \"\$INSTDIR${rel//\//\\}\""
  done
  (cd "$out/$name" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r d; do
    rel=${d#.}
    echo "  RMDir \"\$INSTDIR${rel//\//\\}\""
  done
  echo '!macroend'
} > "$files"
makensis -V2 -DVERSION="$version" -DVERSION_FULL="$full" -DFILES="$files" \
  -DICON="$out/src/app/images/icon.ico" -DOUTFILE="$out/kivviewer-$version-setup.exe" \
  packaging/windows/kivviewer.nsi
echo "Windows build: $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) KiB)," \
     "$out/kivviewer-$version-setup.exe ($(du -k "$out/kivviewer-$version-setup.exe" | cut -f1) KiB), $((SECONDS - start)) s"
