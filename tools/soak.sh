#!/usr/bin/env bash
# Soak run: the viewer on a private Xvfb for a set time, under random left and middle drags and
# menu choices sent with xdotool. Reports the frames drawn, whether the viewer crashed, and its
# resident memory after a warm-up and at the end. Fails on a crash, on no frames, or when the
# resident memory grew by more than the allowed slack.
#
#   tools/soak.sh [--seconds N] [--build DIR]
#   tools/soak.sh --seconds N --viewer PATH --phantom PATH --frame-counter PATH
#
# With --build (default: build) the three programs are taken from that build directory, which
# must have been built (cmake --build build). The volume is the default head phantom.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
build="$root/build"
viewer=""
phantom=""
counter=""
# Growth allowed between the warm-up and the end, for allocator noise. The heap lies on 2 MiB huge
# pages (BulkHeap), so resident memory moves in 2 MiB steps, and under load the frame budget draws
# reduced frames at sizes the warm-up did not see, each a texture of its own: under two busy cores
# the 20-second run ended two pages and a few KiB up (4104-4112 KiB) in four of ten runs, the build
# before this limit's change included. With another test drawing beside it from the start, it
# ended four pages and a few hundred KiB up (8668 KiB). Five pages: 10 MiB. A leak shows in the
# long run by hand.
slack_kb=10240

while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --viewer) viewer=$2; shift 2 ;;
        --phantom) phantom=$2; shift 2 ;;
        --frame-counter) counter=$2; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
viewer=${viewer:-$build/src/corvane/main/corvane}
phantom=${phantom:-$build/tools/phantom/corvane_phantom}
counter=${counter:-$build/tests/e2e/libcorvane_frame_counter.so}
for program in "$viewer" "$phantom" "$counter"; do
    if [ ! -e "$program" ]; then
        echo "missing $program: build first (cmake --build $build)" >&2
        exit 2
    fi
done
viewer=$(realpath "$viewer")
phantom=$(realpath "$phantom")
counter=$(realpath "$counter")

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-soak.XXXXXX")
xvfb_pid=""
viewer_pid=""
cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null && wait "$viewer_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap 'cleanup || true' EXIT

cp -r "$root/glsl" "$work/glsl"
"$phantom" "$work/data/VisMale.raw" >/dev/null

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.1
done
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# Under AddressSanitizer freed memory waits in a quarantine of up to 256 MiB, which the resident
# figure would count as growth; without it the limit measures the program. The frame counter is
# preloaded ahead of the sanitizer's runtime, which it would otherwise refuse. A build without the
# sanitizer ignores the variable; options the caller set come later and win.
asan_options="quarantine_size_mb=0:thread_local_quarantine_size_kb=0:verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
(cd "$work" && ASAN_OPTIONS="$asan_options" CORVANE_FRAME_COUNT_FILE="$work/frames" \
    LD_PRELOAD="$counter" exec "$viewer") \
    >"$work/viewer.out" 2>"$work/viewer.err" &
viewer_pid=$!

frames() {
    local count
    count=$({ tr -d '[:space:]' <"$work/frames"; } 2>/dev/null || true)
    echo "${count:-0}"
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$viewer_pid/status"; }
alive() { kill -0 "$viewer_pid" 2>/dev/null; }

# Waits until count more frames have been drawn (at most two minutes); fails if the viewer died.
wait_frames() {
    local target=$(($(frames) + $1))
    local deadline=$((SECONDS + 120))
    while [ "$(frames)" -lt "$target" ]; do
        alive || return 1
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# freeglut's menu opens at the pointer; an entry is 25 pixels tall below a 2-pixel border. It
# notices the entry under the pointer only while its loop turns, hence the waits for frames.
choose_menu_entry() {
    local x=$((50 + RANDOM % 300)) y=$((50 + RANDOM % 200))
    xdotool mousemove "$x" "$y" mousedown 3
    wait_frames 2
    xdotool mousemove $((x + 40)) $((y + 14 + 25 * $1))
    wait_frames 2
    xdotool mouseup 3
}

drag() {
    local x=$((200 + RANDOM % 400)) y=$((150 + RANDOM % 300))
    xdotool mousemove "$x" "$y" mousedown "$1" mousemove $((x + $2)) $((y + $3)) mouseup "$1"
}

random_action() {
    case $((RANDOM % 4)) in
        0) choose_menu_entry $((RANDOM % 8)) ;;
        1) drag 1 $((RANDOM % 81 - 40)) $((RANDOM % 21 - 10)) ;;
        2) drag 2 $((RANDOM % 17 - 8)) $((RANDOM % 17 - 8)) ;;
        3) xdotool mousemove $((RANDOM % 800)) $((RANDOM % 600)) ;;
    esac
}

report() {
    echo "soak: $1"
    echo "  seconds:        $seconds"
    echo "  frames drawn:   ${frames_total:-0}"
    echo "  actions:        ${actions:-0}"
    echo "  crashes:        $2"
    echo "  resident start: ${rss_start:-?} kB (after warm-up)"
    echo "  resident end:   ${rss_end:-?} kB (min ${rss_min:-?}, max ${rss_max:-?})"
    if [ -s "$work/viewer.err" ]; then
        echo "  viewer errors:"
        sed 's/^/    /' "$work/viewer.err"
    fi
}

# Warm-up: first frames, every kind of action once, and a few seconds of frames, so one-time
# allocations (the menu's window, GL objects created on first use, the reduced frames of a moving
# view and the full one after it, the driver's working set for the culling's faces) are in the
# starting figure.
if ! wait_frames 2; then
    report "the viewer did not draw its first frames" 1
    exit 1
fi
choose_menu_entry 7 && drag 1 30 0 && drag 2 0 -8 && wait_frames 1 && sleep 3 &&
    wait_frames 2 || true
if ! alive; then
    report "the viewer died during the warm-up" 1
    exit 1
fi

frames_start=$(frames)
rss_start=$(rss_kb)
rss_min=$rss_start
rss_max=$rss_start
actions=0
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ] && alive; do
    random_action || true
    actions=$((actions + 1))
    if alive; then
        rss=$(rss_kb)
        [ "$rss" -lt "$rss_min" ] && rss_min=$rss
        [ "$rss" -gt "$rss_max" ] && rss_max=$rss
    fi
    sleep 0.$((RANDOM % 5))
done

if ! alive; then
    wait "$viewer_pid" && status=0 || status=$?
    viewer_pid=""
    frames_total=$(frames)
    report "the viewer ended during the run (exit status $status)" 1
    exit 1
fi
wait_frames 1 || true
rss_end=$(rss_kb)
frames_total=$(($(frames) - frames_start))
if [ "$frames_total" -lt 2 ]; then
    report "too few frames during the run" 0
    exit 1
fi
if [ "$rss_end" -gt $((rss_start + slack_kb)) ]; then
    report "resident memory grew by $((rss_end - rss_start)) kB (allowed $slack_kb kB)" 0
    exit 1
fi
report "passed" 0
