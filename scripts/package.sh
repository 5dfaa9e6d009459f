#!/usr/bin/env bash
# Builds the Debian package build/kivviewer_VERSION-1_ARCH.deb from a Release build in build/.
# scripts/check-package.sh checks it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh dpkg-dev file
umask 022 # the package's directories get the modes Debian expects
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# What the install rules (packaging/CMakeLists.txt) take from the build.
cmake --build build -j "$(nproc)" --target kivviewer kivviewer-cli kiv-docs
(cd build && cpack -G DEB)
