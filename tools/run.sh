#!/usr/bin/env bash
# Sets everything up, builds the viewer, writes the default head phantom to data/VisMale.raw when no
# volume is there and no scan is named, and starts the viewer from the repository root, which
# holds glsl/ and data/. Arguments go to the viewer (GLUT reads its own options from them); a scan
# named relative to where this was called is found there.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

# Options whose next argument is a value, not a scan.
takes_value=" --window --series --raw --type --spacing --crop -display -geometry "
arguments=()
scan_named=0
previous=""
for argument in "$@"; do
    if [[ $argument != -* && $takes_value != *" $previous "* ]]; then
        scan_named=1
        [[ $argument != /* ]] && argument="$caller/$argument"
    fi
    arguments+=("$argument")
    previous=$argument
done

tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target corvane corvane_phantom

if [ "$scan_named" -eq 0 ] && [ ! -e data/VisMale.raw ]; then
    echo "No volume in data/VisMale.raw: writing the default head phantom there."
    build/tools/phantom/corvane_phantom data/VisMale.raw
fi

if [ -z "${DISPLAY:-}" ] && [[ " $* " != *" --help "* ]]; then
    echo "No display to open the window on (DISPLAY is not set); on a machine without one, run: xvfb-run -a -s \"-screen 0 1280x1024x24\" tools/run.sh" >&2
    exit 1
fi

exec build/src/corvane/main/corvane "${arguments[@]+"${arguments[@]}"}"
