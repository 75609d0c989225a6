#!/usr/bin/env bash
# Draws the CT bunny and the head phantom with `corvane render` and with VTK's CPU ray caster
# (corvane_vtk_peer) at the same table, view, step and size, prints the SSIM of each pair, and
# writes the part of three pairs that shows the volume side by side (ours left, VTK's right) into
# docs/ (quality-NAME.png).
# See docs/quality.md.
#
#   bench/quality.sh [BUNNY.raw.gz]      (default ../shared/volumes/ct_bunny.raw.gz)
#
# Needs the build in build/ (or $BUILD) with VTK found (tools/setup.sh --comparison) and runs
# the peer under xvfb-run when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD:-$root/build}
bunny=${1:-$root/../shared/volumes/ct_bunny.raw.gz}
[[ $bunny != /* ]] && bunny="$root/$bunny"
peer=$build/bench/corvane_vtk_peer
if [ ! -x "$peer" ]; then
    echo "quality.sh: no $peer: install VTK (tools/setup.sh --comparison) and build corvane_vtk_peer" >&2
    exit 1
fi
cmake --build "$build" --target corvane corvane_phantom corvane_ssim corvane_vtk_peer >/dev/null

with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    fi
}

# corvane render draws the volume file of its working directory: one directory per volume.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bunny/data" "$work/phantom/data"
gzip -dc "$bunny" >"$work/bunny/data/VisMale.raw"
"$build/tools/phantom/corvane_phantom" "$work/phantom/data/VisMale.raw" >/dev/null
ln -s "$root/glsl" "$work/bunny/glsl"
ln -s "$root/glsl" "$work/phantom/glsl"

# name, volume, table, whether to keep the pair in docs/ (keep or -), then view options
compare() {
    local name=$1 volume=$2 table=$3 keep=$4
    shift 4
    (cd "$work/$volume" && "$build/src/corvane/main/corvane" render --table "$table" "$@" \
        --output "$work/$name-ours.png")
    with_display "$peer" --volume "$work/$volume/data/VisMale.raw" --table "$table" "$@" \
        --output "$work/$name-vtk.png"
    local pair=()
    [ "$keep" = keep ] && pair=(--side-by-side "docs/quality-$name.png")
    printf '%-24s %s\n' "$name" "$("$build/bench/corvane_ssim" "$work/$name-ours.png" \
        "$work/$name-vtk.png" "${pair[@]}")"
}

compare bunny-skin bunny 2 keep
compare bunny-skin-azimuth-40 bunny 2 -  --azimuth 40
compare bunny-bone bunny 3 keep
compare bunny-bone-azimuth-40 bunny 3 - --azimuth 40
compare bunny-skin-over-bone bunny 4 -
compare bunny-soft-tissue bunny 5 -
compare phantom-skin phantom 2 -
compare phantom-bone-close phantom 3 keep --zoom 2 --elevation 15
