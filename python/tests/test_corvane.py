"""The module corvane against the program corvane: the same pictures from arrays and files, the
same messages, the array's axes kept. Runs without a display (ctest unsets DISPLAY)."""

import os
import pathlib
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

os.environ.pop("DISPLAY", None)
import corvane  # noqa: E402

SIZE = (96, 72)
# ITK's direction (columns are the index axes x, y, z), symmetric so that a MetaImage's
# TransformMatrix reads the same in either order: x and y swapped, z reversed.
SWAPPED_ITK_DIRECTION = np.array([[0.0, 1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, -1.0]])


def program():
    """The program corvane of this build (ctest names it), else the build tree's."""
    given = os.environ.get("CORVANE_PROGRAM")
    if given:
        return given
    build = pathlib.Path(corvane.__file__).resolve().parents[2]
    return str(build / "src" / "corvane" / "main" / "corvane")


def array_direction(itk_direction):
    """direction[a]: array axis a (ITK axis 2 - a) as a vector, components (z, y, x)."""
    return np.array([itk_direction[::-1, 2 - axis] for axis in range(3)])


def write_metaimage(path, array, spacing_zyx, origin_zyx=(0.0, 0.0, 0.0),
                    itk_direction=np.eye(3)):
    """A MetaImage file written here, field by field, so that the module's own conversions
    are not what the file is checked against."""
    types = {"uint8": "MET_UCHAR", "int16": "MET_SHORT", "uint16": "MET_USHORT",
             "float32": "MET_FLOAT"}
    depth, height, width = array.shape
    header = [
        "ObjectType = Image",
        "NDims = 3",
        "BinaryData = True",
        "BinaryDataByteOrderMSB = False",
        "TransformMatrix = " + " ".join(repr(float(v)) for v in itk_direction.flatten()),
        "Offset = " + " ".join(repr(float(v)) for v in origin_zyx[::-1]),
        "ElementSpacing = " + " ".join(repr(float(v)) for v in spacing_zyx[::-1]),
        f"DimSize = {width} {height} {depth}",
        f"ElementType = {types[array.dtype.name]}",
        "ElementDataFile = LOCAL",
    ]
    data = np.ascontiguousarray(array).astype(array.dtype.newbyteorder("<")).tobytes()
    pathlib.Path(path).write_bytes(("\n".join(header) + "\n").encode() + data)


def phantom(dtype):
    """Two balls of different values in an asymmetric box, [z, y, x]: one low in z and toward
    small x, one high in z."""
    z, y, x = np.mgrid[0:24, 0:28, 0:36].astype(np.float32)
    values = np.zeros(z.shape, np.float32)
    values[(z - 7) ** 2 + (y - 14) ** 2 + (x - 10) ** 2 < 36] = 900.0
    values[(z - 17) ** 2 + (y - 12) ** 2 + (x - 24) ** 2 < 25] = 400.0
    if np.dtype(dtype).kind == "f":
        return values.astype(dtype)
    return (values / (4.0 if np.dtype(dtype).itemsize == 1 else 1.0)).astype(dtype)


def run_program(arguments, **options):
    """The program from the source tree, where it finds its shaders, named corvane as the
    module's viewer process names it (GLUT's messages say the name)."""
    return subprocess.run(["corvane", *arguments], executable=program(), capture_output=True,
                          text=True, cwd=corvane._resources.DIRECTORY, **options)


def cli_png(tmp_path, scan_file, *options):
    output = tmp_path / "cli.png"
    run_program(["render", str(scan_file), "--output", str(output), "--size",
                 f"{SIZE[0]}x{SIZE[1]}", *options], check=True)
    return output.read_bytes()


def cli_message(*arguments):
    finished = run_program(arguments)
    assert finished.returncode != 0
    return finished.stderr.strip().splitlines()[-1].removeprefix("corvane: ")


@pytest.mark.parametrize("dtype, spacing, origin, itk_direction, options", [
    ("int16", (3.0, 2.0, 0.5), (0.0, 0.0, 0.0), np.eye(3), dict(table=3, azimuth=30.0)),
    ("uint8", (1.0, 1.5, 2.5), (5.0, -3.0, 12.0), SWAPPED_ITK_DIRECTION,
     dict(elevation=40.0, zoom=1.5)),
    ("float32", (2.0, 0.75, 1.0), (0.0, 10.0, 0.0), np.eye(3), dict(table=6, azimuth=-60.0)),
    ("uint16", (0.8, 0.8, 2.0), (0.0, 0.0, 0.0), SWAPPED_ITK_DIRECTION,
     dict(table=4, crop=((0.0, 0.6), (0.0, 1.0), (0.2, 1.0)))),
])
def test_picture_from_array_equals_the_programs_from_a_file(tmp_path, dtype, spacing, origin,
                                                            itk_direction, options):
    array = phantom(dtype)
    scan_file = tmp_path / "scan.mha"
    write_metaimage(scan_file, array, spacing, origin, itk_direction)
    cli_options = []
    for key, value in options.items():
        if key == "crop":
            value = ",".join(f"{low}:{high}" for low, high in value)
        cli_options += [f"--{key}", str(value)]

    scan = corvane.Scan(array, spacing=spacing, origin=origin,
                        direction=array_direction(itk_direction))
    picture = corvane.render(scan, size=SIZE, **options)

    assert picture.shape == (SIZE[1], SIZE[0], 4) and picture.dtype == np.uint8
    assert picture._repr_png_() == cli_png(tmp_path, scan_file, *cli_options)
    # Not an empty picture that any scan would give.
    assert len(np.unique(picture[..., :3].reshape(-1, 3), axis=0)) > 10


def test_axes_spacing_and_geometry_of_an_asymmetric_scan(tmp_path):
    depth, height, width = 5, 7, 11
    array = (np.arange(depth * height * width, dtype=np.int16) * 3 - 200).reshape(
        depth, height, width)
    spacing, origin = (3.0, 2.0, 0.5), (-4.0, 6.5, 100.0)
    scan_file = tmp_path / "asymmetric.mha"
    write_metaimage(scan_file, array, spacing, origin, SWAPPED_ITK_DIRECTION)

    read = corvane.open(scan_file)
    made = corvane.Scan(array, spacing=spacing, origin=origin,
                        direction=array_direction(SWAPPED_ITK_DIRECTION))
    again = corvane.Scan(read.array, spacing=read.spacing, origin=read.origin,
                         direction=read.direction, ct=read.ct)

    for scan in (read, made, again):
        assert scan.array.shape == (depth, height, width)
        assert scan.array.dtype == np.int16
        np.testing.assert_array_equal(scan.array, array)
        assert scan.spacing == spacing
        assert scan.origin == origin
        np.testing.assert_array_equal(scan.direction, array_direction(SWAPPED_ITK_DIRECTION))
    assert read.array[4, 6, 10] == array[4, 6, 10] and read.array[0, 0, 1] == array[0, 0, 1]
    assert np.shares_memory(made.array, array)
    assert np.shares_memory(again.array, read.array)
    assert corvane.render(again, size=SIZE)._repr_png_() == cli_png(tmp_path, scan_file)


def test_arrays_of_other_layouts_are_copied_once():
    array = phantom("int16")
    strided = array[:, :, ::2]
    scan = corvane.Scan(strided)
    assert not np.shares_memory(scan.array, array)
    np.testing.assert_array_equal(scan.array, strided)
    swapped = corvane.Scan(array.astype(">i2"))
    np.testing.assert_array_equal(swapped.array, array)


def test_a_loop_of_twelve_frames_draws_without_uploading_again(tmp_path):
    scan = corvane.Scan(phantom("int16"), spacing=(3.0, 2.0, 0.5))
    renderer = corvane.Renderer(scan, size=SIZE)
    frames = [renderer.render(azimuth=30.0 * index, table="bone") for index in range(12)]

    assert all(frame.shape == (SIZE[1], SIZE[0], 4) for frame in frames)
    assert len({frame.tobytes() for frame in frames}) == 12
    # Each picture starts from the scan as it came in: nothing of one view stays for the next.
    assert frames[0]._repr_png_() == corvane.render(scan, size=SIZE, table="bone")._repr_png_()
    windowed = renderer.render(window=(300.0, 600.0), table="bone")
    assert windowed.tobytes() != frames[0].tobytes()
    assert renderer.render(table="bone").tobytes() == frames[0].tobytes()

    movie = tmp_path / "turn.mp4"
    renderer.movie(movie, 12, table="bone")
    assert movie.read_bytes()[4:8] == b"ftyp"
    with pytest.raises(FileExistsError):
        renderer.movie(movie, frames)
    renderer.movie(movie, frames, overwrite=True)
    assert movie.stat().st_size > 0


def test_drawing_lets_other_threads_run_and_any_thread_draw():
    z, y, x = np.ogrid[0:160, 0:160, 0:160]
    ball = (((z - 80) ** 2 + (y - 80) ** 2 + (x - 80) ** 2) < 4900).astype(np.uint8) * 200
    renderer = corvane.Renderer(ball, size=(640, 480))
    on_main_thread = renderer.render(table="bone")
    frames = 3
    drawn = []
    worker = threading.Thread(
        target=lambda: drawn.extend(renderer.render(table="bone") for _ in range(frames)))
    stamps = [time.perf_counter()]
    worker.start()
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    assert len(drawn) == frames
    assert all(frame.tobytes() == on_main_thread.tobytes() for frame in drawn)
    # With the GIL held through a draw, this thread would stand still for a whole frame.
    frame_seconds = (stamps[-1] - stamps[0]) / frames
    assert max(np.diff(stamps)) < 0.5 * frame_seconds


def test_clip_normal_is_given_in_the_arrays_axes():
    # Only the half of low z holds anything.
    array = phantom("int16")
    array[12:] = 0
    renderer = corvane.Renderer(corvane.Scan(array, spacing=(1.0, 1.0, 1.0)), size=SIZE)
    background = renderer.render(crop=((0.0, 1.0), (0.0, 1.0), (0.0, 0.01))).tobytes()
    assert renderer.render(clip=(1.0, 0.0, 0.0)).tobytes() == background
    assert renderer.render(clip=(-1.0, 0.0, 0.0)).tobytes() != background


def test_picture_saves_a_png_and_keeps_existing_files(tmp_path):
    picture = corvane.render(phantom("uint8"), size=SIZE, spacing=(1.0, 2.0, 1.0))
    path = tmp_path / "picture.png"
    picture.save(path)
    assert path.read_bytes() == picture._repr_png_()
    with pytest.raises(FileExistsError, match="exists already"):
        picture.save(path)


@pytest.mark.parametrize("call, exception, cli_arguments", [
    (lambda scan, tmp: corvane.open(tmp / "missing.nii"), FileNotFoundError,
     ["render", "{tmp}/missing.nii", "--output", "{tmp}/x.png"]),
    (lambda scan, tmp: corvane.render(scan, table=9), ValueError,
     ["render", "--table", "9", "--output", "{tmp}/x.png"]),
    (lambda scan, tmp: corvane.render(scan, zoom=25), ValueError,
     ["render", "--zoom", "25.0", "--output", "{tmp}/x.png"]),
    (lambda scan, tmp: corvane.render(scan, layout="sideways"), ValueError,
     ["render", "--layout", "sideways", "--output", "{tmp}/x.png"]),
    (lambda scan, tmp: corvane.render(scan, table=tmp / "missing.json"), FileNotFoundError,
     ["render", "--table", "{tmp}/missing.json", "--output", "{tmp}/x.png"]),
    (lambda scan, tmp: corvane.render(scan, view=tmp / "missing-view.json"), FileNotFoundError,
     ["render", "--view", "{tmp}/missing-view.json", "--output", "{tmp}/x.png"]),
    (lambda scan, tmp: corvane.render(scan, window="lung"), ValueError,
     ["render", "{tmp}/scan.mha", "--window", "lung", "--output", "{tmp}/x.png"]),
])
def test_errors_carry_the_command_lines_message(tmp_path, call, exception, cli_arguments):
    array = phantom("int16")
    write_metaimage(tmp_path / "scan.mha", array, (1.0, 1.0, 1.0))
    scan = corvane.Scan(array)
    with pytest.raises(exception) as raised:
        call(scan, tmp_path)
    expected = cli_message(*(argument.format(tmp=tmp_path) for argument in cli_arguments))
    assert str(raised.value) == expected


@pytest.mark.parametrize("array, options, message", [
    (np.zeros((4, 4), np.int16), {}, "not 2D"),
    (np.zeros((4, 4, 4), np.float64), {}, "not float64"),
    (np.zeros((4, 4, 4), np.int16), dict(spacing=(1.0, -1.0, 1.0)), "spacing"),
    (np.zeros((4, 4, 4), np.int16), dict(origin=(0.0, float("nan"), 0.0)), "origin"),
    (np.zeros((4, 4, 4), np.int16), dict(direction=np.ones((3, 3))), "right angles"),
])
def test_arrays_that_make_no_scan(array, options, message):
    with pytest.raises(ValueError, match=message):
        corvane.Scan(array, **options)


def test_renderer_keeps_its_size():
    renderer = corvane.Renderer(phantom("uint8"), size=SIZE)
    with pytest.raises(ValueError, match="this renderer draws 96x72"):
        renderer.render(size=(100, 100))


def test_without_gl_a_runtime_error_says_what_is_missing(tmp_path):
    """EGL with no vendor library at all: the program and the module say the same."""
    environment = dict(os.environ, __EGL_VENDOR_LIBRARY_FILENAMES=str(tmp_path / "none.json"))
    code = ("import numpy, corvane\n"
            "try:\n"
            "    corvane.render(numpy.zeros((4, 4, 4), numpy.uint8))\n"
            "except RuntimeError as error:\n"
            "    print(error)\n")
    module = subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True,
                            text=True, check=True)
    program_run = run_program(["render", "--output", str(tmp_path / "x.png")], env=environment)
    message = module.stdout.strip()
    assert message.startswith("cannot draw without a display")
    assert program_run.stderr.strip().endswith(message)


def test_show_without_a_display_says_so_as_the_viewer_does(tmp_path):
    """In a fresh process, so that nothing read before has readied the temporary file's
    format."""
    array = phantom("uint8")
    np.save(tmp_path / "array.npy", array)
    code = ("import sys, numpy, corvane\n"
            "try:\n"
            "    corvane.show(numpy.load(sys.argv[1]))\n"
            "except RuntimeError as error:\n"
            "    print(error)\n")
    module = subprocess.run([sys.executable, "-c", code, str(tmp_path / "array.npy")],
                            capture_output=True, text=True, check=True)
    scan_file = tmp_path / "scan.mha"
    write_metaimage(scan_file, array, (1.0, 1.0, 1.0))
    assert module.stdout.strip() == cli_message(str(scan_file))
