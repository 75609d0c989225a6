#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the full build (GL tests under Xvfb when there is
# no display) and a second build of the logic tests with AddressSanitizer and UBSan.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
jobs=$(nproc)

with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    fi
}

failed=0

echo "== Build and run all tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && with_display ctest --output-on-failure -j "$jobs") || failed=1

echo "== Logic tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_WERROR=ON \
    >/dev/null
cmake --build build-sanitize -j "$jobs" --target logic_tests
(cd build-sanitize && ctest --output-on-failure -L logic -j "$jobs") || failed=1

exit "$failed"
