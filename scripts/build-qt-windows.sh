#!/usr/bin/env bash
# Builds Qt (qtbase: Core, Gui, Widgets, PrintSupport and the Windows platform plugin) as shared
# libraries for 64-bit Windows from Debian's own source package, with Debian's mingw-w64 (posix
# threads) and Debian's Qt host tools, and installs it into a cache folder outside the repository:
#   ${KIV_QT_WINDOWS_CACHE:-$HOME/.cache/kivviewer}/qt-VERSION-mingw-HASH
# HASH covers the build options, the toolchain file and the compiler, so a change builds anew.
# A complete install (its stamp file is written last) is reused as it is.
# Usage: scripts/build-qt-windows.sh [--prefix]   (--prefix: print the folder only, build nothing)
# Environment: KIV_QT_WINDOWS_CACHE (the cache folder), KIV_QT_JOBS (parallel jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
toolchain=$root/cmake/mingw-w64-x86_64-shared.cmake
cache=${KIV_QT_WINDOWS_CACHE:-$HOME/.cache/kivviewer}

# Only what the viewer needs. OpenGL stays on: the Windows platform plugin does not compile
# without it (it configures as dynamic OpenGL, loaded at run time).
options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
)

prefix_of() { # VERSION: the install folder for these options
  local hash
  hash=$( { printf '%s\n' "${options[@]}"; cat "$toolchain" "$root/cmake/mingw-w64-x86_64.cmake"
            x86_64-w64-mingw32-g++-posix -dumpversion 2>/dev/null || true; } | sha256sum | cut -c1-12)
  echo "$cache/qt-$1-mingw-$hash"
}

host_version() { dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true; }
if [ "${1:-}" = --prefix ]; then
  v=$(host_version)
  [ -n "$v" ] || { echo "qt6-base-dev-tools is not installed" >&2; exit 1; }
  v=${v#*:}
  prefix_of "${v%%+*}"
  exit 0
fi

bash scripts/deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 dpkg-dev
debian_version=$(host_version)          # e.g. 6.4.2+dfsg-10: the source must match the host tools
upstream=${debian_version#*:}
upstream=${upstream%%+*}
upstream=${upstream%%-*}
prefix=$(prefix_of "$upstream")
stamp=$prefix/.kivviewer-complete
if [ -f "$stamp" ]; then
  echo "Qt $upstream for Windows: $prefix (cached)"
  exit 0
fi
mkdir -p "$cache"
exec 9> "$cache/.lock"
if ! flock -n 9; then # another build of the same cache: wait for it, then find it complete
  echo "Waiting for another build of Qt for Windows to finish (lock $cache/.lock)"
  flock 9
fi
if [ -f "$stamp" ]; then
  echo "Qt $upstream for Windows: $prefix (cached)"
  exit 0
fi
start=$SECONDS

# The source package: a deb-src entry for the archive the binaries come from, added when missing.
root_cmd=()
[ "$(id -u)" -eq 0 ] || root_cmd=(sudo)
if ! grep -Eqs '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
     /etc/apt/sources.list.d/*.sources; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${root_cmd[@]}" tee /etc/apt/sources.list.d/debian-src.sources > /dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${root_cmd[@]}" tee /etc/apt/sources.list.d/debian-src.list > /dev/null
  fi
  "${root_cmd[@]}" apt-get update -qq
fi

work=$prefix.work # kept after a failed run, so that running again goes on where it stopped
mkdir -p "$work"
source_dir=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
if [ -z "$source_dir" ] || [ ! -f "$source_dir/CMakeLists.txt" ]; then
  rm -rf "$work"/qt6-base*
  (cd "$work" && { apt-get source -qq "qt6-base=$debian_version" || apt-get source -qq qt6-base; })
  source_dir=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
fi
echo "Building Qt $upstream for Windows from $source_dir into $prefix"

# The build goes on where a stopped one left off, as long as the toolchain file it was configured
# with is still there (a copy of the repository's, which may move or go).
built_with=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$work/build/CMakeCache.txt" 2> /dev/null || true)
[ -z "$built_with" ] || [ -f "$built_with" ] || rm -rf "$work/build"
mkdir -p "$work/toolchain"
for file in mingw-w64-x86_64.cmake mingw-w64-x86_64-shared.cmake; do # unchanged: no new configure
  cmp -s "cmake/$file" "$work/toolchain/$file" || cp "cmake/$file" "$work/toolchain/$file"
done
[ -f "$work/build/CMakeCache.txt" ] ||
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain/mingw-w64-x86_64-shared.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "${options[@]}" > "$work/configure.log"
nice -n 10 cmake --build "$work/build" -j "${KIV_QT_JOBS:-2}"
cmake --install "$work/build" > /dev/null
echo "Qt $upstream, built $(date -u +%FT%TZ) in $((SECONDS - start)) s" > "$stamp"
rm -rf "$work"
echo "Qt $upstream for Windows: $prefix (built in $((SECONDS - start)) s)"
