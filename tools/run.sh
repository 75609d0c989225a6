#!/usr/bin/env bash
# Sets everything up, builds the viewer, writes the default head phantom to data/VisMale.raw when no
# volume is there and no scan is named, and starts the viewer from the repository root, which
# holds glsl/ and data/. Arguments go to the viewer (GLUT reads its own options from them); a scan
# named relative to where this was called is found there.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

# Options whose next argument is a value, not a scan; of them, those whose value is a path.
takes_value=" --window --slice-window --layout --series --raw --type --spacing --memory -display -geometry --crop --size
    --table --clock --azimuth --elevation --zoom --view --output --output-dir --turntable "
takes_path=" --view --output --output-dir "
arguments=()
scan_named=0
previous=""
for argument in "$@"; do
    if [[ ${#arguments[@]} -eq 0 && $argument == render ]]; then
        :
    elif [[ $argument != -* && $takes_value != *" $previous "* ]]; then
        scan_named=1
        [[ $argument != /* ]] && argument="$caller/$argument"
    elif [[ $takes_path == *" $previous "* && $argument != /* ]]; then
        argument="$caller/$argument"
    fi
    arguments+=("$argument")
    previous=$argument
done

tools/setup.sh
# Configured once; the build reconfigures by itself when a CMake file changes, and builds only
# what changed, so that a second launch costs about what the program does.
if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc)" --target corvane corvane_phantom >/dev/null

if [ "$scan_named" -eq 0 ] && [ ! -e data/VisMale.raw ]; then
    echo "No volume in data/VisMale.raw: writing the default head phantom there."
    build/tools/phantom/corvane_phantom data/VisMale.raw
fi

if [ -z "${DISPLAY:-}" ] && [[ " $* " != *" --help "* && ${1:-} != render ]]; then
    echo "No display to open the window on (DISPLAY is not set); on a machine without one, run: xvfb-run -a -s \"-screen 0 1280x1024x24\" tools/run.sh" >&2
    exit 1
fi

exec build/src/corvane/main/corvane "${arguments[@]+"${arguments[@]}"}"
