#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test through CTest,
# once in a plain build (build/) and once with AddressSanitizer + UndefinedBehaviorSanitizer,
# the core, session and thread-starting widget tests also with ThreadSanitizer;
# then makes the Debian package from the plain build and checks it (installing it only as root).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

rm -rf build build-asan build-tsan
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON -DKIV_WERROR=ON
cmake --build build-asan -j "$jobs"
# The sanitizer build's tests look for leaks too (their options: KIV_SANITIZE in CMakeLists.txt).
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Every thread the project starts, under ThreadSanitizer: the core and session tests, and the widget
# tests labelled "threads" (export, print, copy, the panes, readers against changes). Only the
# targets run are built.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=thread -DKIV_WERROR=ON
tsan_labels='core|session|threads'
mapfile -t tsan_tests < <(ctest --test-dir build-tsan -N -L "$tsan_labels" -E '^tst_differential$' |
                           sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-tsan -j "$jobs" --target "${tsan_tests[@]}"
# tst_differential compares thousands of generated files: too slow under the sanitizer, and its
# loads run the same threads as the other load tests here.
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L "$tsan_labels" -E '^tst_differential$'

# The package last: a failing test above is worth more than a package check.
bash scripts/package.sh
bash scripts/check-package.sh
