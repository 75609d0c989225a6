#!/usr/bin/env bash
# Installs the Debian packages Corvane needs. Idempotent and quiet when everything is there;
# refreshes the package index only when something is missing.
#
#   tools/setup.sh            what building and running the viewer needs
#   tools/setup.sh --tests    that, and what the tests need: GoogleTest, a virtual display and
#                             its tools, and the Windows cross-build
#   tools/setup.sh --comparison  that, and VTK with a virtual display, for comparing pictures
#                             with VTK's ray caster (docs/quality.md); neither the build nor the
#                             tests need it
set -euo pipefail

viewer_packages=(
    cmake g++ make pkg-config
    freeglut3-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri
    libboost-dev zlib1g-dev libpng-dev nlohmann-json3-dev
    # corvane render: a GL context without a display (EGL), and H.264 movies (FFmpeg's libraries).
    libegl-dev libegl-mesa0 libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
    # OME-Zarr stores: their codecs.
    libzstd-dev libblosc-dev
    # Reading scans (corvane SCAN, corvane-import); ITK's CMake files look for GDCM's tools.
    libinsighttoolkit5-dev libgdcm-tools
    # The Python module corvane (left out of the build without them).
    python3-dev python3-numpy pybind11-dev
)
test_packages=(
    libgtest-dev python3-pytest
    xvfb xauth xdotool imagemagick x11-apps gzip
    g++-mingw-w64-x86-64-posix wine64
)
comparison_packages=(libvtk9-dev xvfb xauth)

packages=("${viewer_packages[@]}")
case "${1:-}" in
    "") ;;
    --tests) packages+=("${test_packages[@]}") ;;
    --comparison) packages+=("${comparison_packages[@]}") ;;
    *) echo "usage: tools/setup.sh [--tests|--comparison]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
        missing+=("$package")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Corvane needs these Debian packages, which are not installed:" >&2
    echo "    ${missing[*]}" >&2
    echo "Install them as root and run this again:" >&2
    echo "    sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
