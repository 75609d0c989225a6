"""The Python module's figures beside corvane render's (not a test; prints what it measures):

    PYTHONPATH=build/python python3 bench/python_bench.py [--build build]

- Renderer.render() per frame against the same frames drawn by corvane render's path in C++
  (corvane_frame_time), at 800 x 600;
- Scan(array) of a 512 x 512 x 400 int16 scan plus its first picture, against corvane render of
  the same scan from a file, command to picture;
- the heap in use once the textures exist: whether the array is held twice.
"""

import argparse
import ctypes
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

os.environ.pop("DISPLAY", None)
import corvane  # noqa: E402

SHAPE = (400, 512, 512)
SPACING = (0.6, 0.45, 0.45)
SIZE = (800, 600)
FRAMES = 36
ROUNDS = 3


def head_scan():
    """A CT-like head in Hounsfield units: air, a skull shell, soft tissue inside, int16. Made
    slice by slice, so that no temporary larger than a slice stays in the process's memory."""
    y, x = np.ogrid[0:SHAPE[1], 0:SHAPE[2]]
    in_plane = ((y - 256) / 230.0) ** 2 + ((x - 256) / 200.0) ** 2
    scan = np.full(SHAPE, -1000, np.int16)
    for z, plane in enumerate(scan):
        radius = ((z - 200) / 190.0) ** 2 + in_plane
        plane[radius < 1.0] = 900
        plane[radius < 0.85] = 40
        plane[radius < 0.3] = 60
    return scan


class HeapFigures(ctypes.Structure):
    """glibc's mallinfo2: the heap's bytes in use, beside what it keeps free (BulkHeap keeps
    everything freed, so the resident size tells nothing of what is held)."""
    _fields_ = [(name, ctypes.c_size_t) for name in
                "arena ordblks smblks hblks hblkhd usmblks fsmblks uordblks fordblks keepcost"
                .split()]


def heap_in_use_mib():
    library = ctypes.CDLL("libc.so.6")
    library.mallinfo2.restype = HeapFigures
    figures = library.mallinfo2()
    return (figures.uordblks + figures.hblkhd) / 2**20


def timed(function):
    start = time.perf_counter()
    result = function()
    return result, (time.perf_counter() - start) * 1000.0


def probe(scan_file):
    """In a process of its own, so that the figures hold the array and the module alone: the
    first picture from the array, then the memory with the renderer's textures."""
    array = head_scan()
    with_array = heap_in_use_mib()
    picture, module_ms = timed(lambda: corvane.render(
        corvane.Scan(array, spacing=SPACING, ct=True), size=SIZE))
    scan = corvane.Scan(array, spacing=SPACING, ct=True)
    renderer = corvane.Renderer(scan, size=SIZE)
    with_textures = heap_in_use_mib()
    times = [timed(lambda: renderer.render(azimuth=360.0 * index / FRAMES))[1]
             for index in range(FRAMES)]
    del renderer
    print(f"module first {module_ms:.1f} ms, per frame {statistics.median(times):.2f} ms, "
          f"array {array.nbytes / 2**20:.0f} MiB, heap in use {with_array:.0f} MiB with the "
          f"array, {with_textures:.0f} MiB with a Renderer's textures, {heap_in_use_mib():.0f} "
          f"MiB once it is gone; scan.array is the array: {np.shares_memory(scan.array, array)}")
    del picture


def figure(text, name):
    return float(text.split(name + " ")[1].split(" ")[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--probe", help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.probe:
        probe(options.probe)
        return
    build = pathlib.Path(options.build).resolve()
    program = build / "src" / "corvane" / "main" / "corvane"
    frame_time = build / "bench" / "corvane_frame_time"
    environment = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    size_text = f"{SIZE[0]}x{SIZE[1]}"

    array = head_scan()
    print(f"scan: {SHAPE[2]} x {SHAPE[1]} x {SHAPE[0]} int16 (CT), {array.nbytes / 2**20:.0f} "
          f"MiB; pictures {SIZE[0]} x {SIZE[1]}; load {os.getloadavg()[0]:.2f}")
    with tempfile.TemporaryDirectory(prefix="corvane-bench-") as folder:
        scan_file = pathlib.Path(folder) / "head.mha"
        corvane.Scan(array, spacing=SPACING, ct=True)._scan.write_metaimage(str(scan_file))
        del array

        def run(command, **options):
            return subprocess.run([str(part) for part in command], check=True,
                                  capture_output=True, text=True, env=environment,
                                  cwd=corvane._resources.DIRECTORY, **options).stdout

        # Rounds in turn, the best of each kept: the machine is shared, and a round that
        # another build slowed says nothing of either side.
        commands, cpp_frames, module_firsts, module_frames = [], [], [], []
        for _ in range(ROUNDS):
            said, command_ms = timed(lambda: run([program, "render", scan_file, "--ct", "--size",
                                                  size_text, "--force", "--output",
                                                  pathlib.Path(folder) / "still.png"]))
            commands.append(command_ms)
            cpp = run([frame_time, SIZE[0], SIZE[1], FRAMES, scan_file, "--ct"]).strip()
            cpp_frames.append(figure(cpp.split("\n")[-1], "frame"))
            module = run([sys.executable, __file__, "--probe", scan_file]).strip().split("\n")[-1]
            module_firsts.append(figure(module, "first"))
            module_frames.append(figure(module, "frame"))
        textures = next(line for line in said.split("\n") if "with the textures" in line)
        textures = textures.split("; ")[-1].replace("with the textures", "bytes per voxel")
        command_ms, cpp_frame = min(commands), min(cpp_frames)
        module_first, module_frame = min(module_firsts), min(module_frames)
        print(f"rounds: {ROUNDS}; load after them {os.getloadavg()[0]:.2f}")
        print(f"first picture: Scan(array) + render() {module_first:.0f} ms; corvane render of "
              f"the same scan from a MetaImage file, command to PNG, {command_ms:.0f} ms "
              f"(ratio {module_first / command_ms:.2f})")
        print(f"per frame: Renderer.render() {module_frame:.1f} ms; the same frames in C++ "
              f"(StillPicture::Draw) {cpp_frame:.1f} ms (ratio {module_frame / cpp_frame:.2f})")
        print(f"memory: array {module.split('array ', 1)[1]}; the textures take {textures}")


if __name__ == "__main__":
    main()
