#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the full build (GL tests under Xvfb when there is
# no display) and a second build of the logic tests with AddressSanitizer and UBSan.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh --tests
jobs=$(nproc)

with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        # -noreset: the server would otherwise reset whenever its last client leaves, and a GL
        # test that connects in that moment fails to open the display.
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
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

echo "== Windows build (mingw-w64): platform tests under wine, window framework compiled"
cmake -S tests/windows -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-windows -j "$jobs"
(
    # A prefix of our own inside the build; no Mono or Gecko prompts; no debug chatter.
    export WINEPREFIX="$PWD/build-windows/wineprefix" WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    wine_program=$(command -v wine || echo /usr/lib/wine/wine64)
    # Creating the prefix is slow the first time; keep it out of the test's own time limit.
    timeout 900 "$wine_program" wineboot --init >/dev/null 2>&1
    cd build-windows
    timeout 300 "$wine_program" platform_windows_tests.exe
) || failed=1

exit "$failed"
