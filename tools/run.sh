#!/usr/bin/env bash
# Sets everything up, builds the viewer, writes the default head phantom to data/VisMale.raw when no
# volume is there, and starts the viewer from the repository root, which holds glsl/ and data/.
# Arguments go to the viewer (GLUT reads its own options from them).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target corvane corvane_phantom

if [ ! -e data/VisMale.raw ]; then
    echo "No volume in data/VisMale.raw: writing the default head phantom there."
    build/tools/phantom/corvane_phantom data/VisMale.raw
fi

if [ -z "${DISPLAY:-}" ]; then
    echo "No display to open the window on (DISPLAY is not set); on a machine without one, run: xvfb-run -a -s \"-screen 0 1280x1024x24\" tools/run.sh" >&2
    exit 1
fi

exec build/src/corvane/main/corvane "$@"
