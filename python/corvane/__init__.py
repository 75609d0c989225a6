"""Corvane's volume renderer from Python: the readers, tables, options and renderer of
`corvane render`, drawing without a display (Mesa's EGL), and the interactive viewer.

    import corvane
    scan = corvane.open("head.nii.gz")              # or corvane.Scan(array, spacing=...)
    picture = corvane.render(scan, table="bone", azimuth=30)
    picture.save("head.png")

Arrays are indexed [z, y, x]; spacing, origin and direction are given in that order too.
Errors carry the command line's one-line messages: FileNotFoundError for a file that is not
there, ValueError for anything else the caller gave, RuntimeError for what the machine lacks
(an OpenGL context, a display for show).
"""

import os
import subprocess
import sys
import tempfile

import numpy as np

from . import _corvane, _resources
from ._corvane import Table

__all__ = ["Picture", "Renderer", "Scan", "Table", "open", "render", "show", "TABLES"]

_corvane._set_resource_directory(_resources.DIRECTORY)

# The tables' names, as the overlay says them, and their keys (--table 1 to 6).
TABLES = {name: key for key, name in enumerate(_corvane._table_names(), start=1)}


class Picture(np.ndarray):
    """A picture: uint8 (height, width, 4), RGBA, top row first. Notebooks show it."""

    def _repr_png_(self):
        return _corvane._encode_png(np.asarray(self))

    def save(self, path, overwrite=False):
        """Writes a PNG file; an existing file is replaced only with overwrite."""
        _refuse_existing(path, overwrite)
        _corvane._write_file(os.fspath(path), self._repr_png_(), overwrite)


def _refuse_existing(path, overwrite):
    """Before the work: what the user has stays unless overwrite says otherwise."""
    if not overwrite and os.path.lexists(path):
        raise FileExistsError(f"{os.fspath(path)} exists already; use overwrite=True to "
                              "replace it")


def _number(value):
    return repr(float(value))


def _triple(name, value):
    values = tuple(float(item) for item in value)
    if len(values) != 3:
        raise ValueError(f"{name}: three numbers, in the array's axis order (z, y, x)")
    return values


def _window_text(window):
    if window is None or isinstance(window, str):
        return window or ""
    low, high = window
    return f"{_number(low)},{_number(high)}"


def _missing_file_error(error, *paths):
    """The reader's own message, as FileNotFoundError when a file named is not there."""
    for path in paths:
        if isinstance(path, (str, os.PathLike)) and not os.path.exists(path):
            return FileNotFoundError(str(error))
    return error


class Scan:
    """A scan: Scan(array, spacing=, origin=, direction=, ct=) over a NumPy array [z, y, x] of
    uint8, int16, uint16 or float32 (used without a copy when C-contiguous), or corvane.open().
    spacing and origin are in millimetres in the array's axis order (z, y, x); direction[a] is the
    unit vector along which array axis a grows, its components in the same order, in the
    patient's LPS frame (x toward the left, y toward the back, z toward the head). ct: the values
    are Hounsfield units."""

    def __init__(self, array, spacing=(1.0, 1.0, 1.0), origin=(0.0, 0.0, 0.0), direction=None,
                 ct=False):
        if isinstance(array, _corvane._Scan):
            self._scan = array
            return
        matrix = np.eye(3) if direction is None else np.asarray(direction, dtype=float)
        if matrix.shape != (3, 3):
            raise ValueError("direction: a 3 x 3 matrix, one row per array axis (z, y, x)")
        self._scan = _corvane._Scan.from_array(
            np.asarray(array), _triple("spacing", spacing), _triple("origin", origin),
            [tuple(row) for row in matrix], bool(ct))

    @property
    def array(self):
        """The voxels as a NumPy view, [z, y, x]."""
        return self._scan.array

    @property
    def spacing(self):
        return tuple(self._scan.spacing)

    @property
    def origin(self):
        return tuple(self._scan.origin)

    @property
    def direction(self):
        return np.array(self._scan.direction)

    @property
    def ct(self):
        return self._scan.ct

    @property
    def shape(self):
        return self.array.shape

    def __repr__(self):
        array = self.array
        return (f"corvane.Scan({self._scan.kind}, shape={array.shape}, dtype={array.dtype}, "
                f"spacing={self.spacing}, ct={self.ct})")


def _scan_arguments(path, window=None, ct=False, series=None, raw=None, type=None, spacing=None):
    """corvane-import's options; raw is the array's shape (z, y, x), spacing in that order."""
    arguments = []
    if window is not None:
        arguments += ["--window", _window_text(window)]
    if ct:
        arguments.append("--ct")
    if series is not None:
        arguments += ["--series", str(series)]
    if raw is not None:
        depth, height, width = (int(side) for side in raw)
        arguments += ["--raw", f"{width}x{height}x{depth}"]
    if type is not None:
        arguments += ["--type", np.dtype(type).name if not isinstance(type, str) else type]
    if spacing is not None:
        along_z, along_y, along_x = _triple("spacing", spacing)
        arguments += ["--spacing", f"{along_x!r},{along_y!r},{along_z!r}"]
    return arguments + ["--", os.fspath(path)]


def open(path, window=None, ct=False, series=None, raw=None, type=None, spacing=None):
    """Reads a scan as `corvane render PATH` does: a DICOM folder or file, an OME-Zarr folder
    (its finest level), a NIfTI, NRRD or MetaImage file, or a raw file (raw=shape (z, y, x),
    type=, spacing=). window= and ct= mean --window and --ct."""
    arguments = _scan_arguments(path, window, ct, series, raw, type, spacing)
    try:
        return Scan(_corvane._Scan.open(arguments))
    except ValueError as error:
        raise _missing_file_error(error, path) from None


def _as_scan(source, scan_options):
    if isinstance(source, Scan):
        if scan_options:
            raise TypeError("scan options apply to a path or an array, not to a Scan")
        return source
    if isinstance(source, np.ndarray):
        return Scan(source, **scan_options)
    return open(source, **scan_options)


def _view_arguments(size=None, table=None, azimuth=None, elevation=None, zoom=None, crop=None,
                    layout=None, view=None, clock=None):
    """The view options as the command line gives them, and a Table given as an object."""
    arguments = []
    points = None
    if size is not None:
        width, height = size
        arguments += ["--size", f"{int(width)}x{int(height)}"]
    if isinstance(table, Table):
        points = table
    elif isinstance(table, str) and table in TABLES:
        arguments += ["--table", str(TABLES[table])]
    elif table is not None:
        arguments += ["--table", os.fspath(table) if not isinstance(table, int) else str(table)]
    for option, value in (("--azimuth", azimuth), ("--elevation", elevation), ("--zoom", zoom),
                          ("--clock", clock)):
        if value is not None:
            arguments += [option, _number(value)]
    if crop is not None:
        if not isinstance(crop, str):
            crop = ",".join(f"{_number(low)}:{_number(high)}" for low, high in crop)
        arguments += ["--crop", crop]
    if layout is not None:
        arguments += ["--layout", str(layout)]
    if view is not None:
        arguments += ["--view", os.fspath(view)]
    return arguments, points


def _model_normal(scan, clip):
    """A normal in the array's axes (z, y, x) as the renderer's model space has it: the
    viewer's axes run toward the patient's right, back and feet."""
    if clip is None:
        return None
    along_array = np.asarray(_triple("clip", clip))
    lps_zyx = along_array @ scan.direction
    lps = lps_zyx[::-1]
    return (float(-lps[0]), float(lps[1]), float(-lps[2]))


class Renderer:
    """A scan's textures, kept: render() draws again without uploading anything. size=(width,
    height) is every picture's; window= (low, high) or "bone", "soft", "brain" is where the
    tables start, as --window says; memory= (such as "4G") what the textures may take."""

    def __init__(self, scan, size=(800, 600), window=None, memory=None, **scan_options):
        self._scan = _as_scan(scan, scan_options)
        arguments, _ = _view_arguments(size=size)
        self._renderer = _corvane._Renderer(self._scan._scan, arguments, None, None,
                                            _window_text(window), memory or "")

    @property
    def size(self):
        return (self._renderer.width, self._renderer.height)

    @property
    def scan(self):
        return self._scan

    def _draw(self, turn, table=None, window=None, clip=None, overlay=False, **view):
        arguments, points = _view_arguments(table=table, **view)
        try:
            frame = self._renderer.draw(arguments, points, _model_normal(self._scan, clip),
                                        _window_text(window), turn, bool(overlay))
        except ValueError as error:
            raise _missing_file_error(error, view.get("view"),
                                      None if isinstance(table, (int, Table)) or table in TABLES
                                      else table) from None
        return frame.view(Picture)

    def render(self, table=None, window=None, azimuth=None, elevation=None, zoom=None, crop=None,
               clip=None, layout=None, view=None, clock=None, overlay=False, size=None):
        """A picture of the scan: table= a key 1 to 6, a name of TABLES, a table file or a
        Table; window= (low, high) in the scan's units; azimuth=, elevation= degrees from the
        start view; zoom= 1/3 to 20; crop= ((x0, x1), (y0, y1), (z0, z1)) fractions from the
        patient's right to left, front to back, head to feet, or --crop's text; clip= a normal
        (z, y, x) in the array's axes: a plane through the middle hides the side it points away
        from; layout= "single", "quad", "axial", "coronal", "sagittal"; view= a saved view file;
        clock= seconds of the animated table; overlay= the statistics lines and table's name."""
        return self._draw(0.0, table=table, window=window, clip=clip, overlay=overlay,
                          azimuth=azimuth, elevation=elevation, zoom=zoom, crop=crop,
                          layout=layout, view=view, clock=clock, size=size)

    def movie(self, path, frames, overwrite=False, **view):
        """An H.264 MP4 at 30 frames per second, as corvane render writes it: frames=N turns the
        view (render's keywords) once around in N frames, as --turntable N does; or frames is a
        sequence of pictures, or of dicts of render's keywords."""
        _refuse_existing(path, overwrite)
        width, height = self.size
        movie = _corvane._Movie(width, height)
        if isinstance(frames, int):
            if frames < 1:
                raise ValueError(f"frames {frames}: not a whole number from 1 on")
            for index in range(frames):
                movie.add(self._draw(_corvane._Renderer.turntable_degrees(index, frames), **view))
        else:
            for frame in frames:
                movie.add(self.render(**frame) if isinstance(frame, dict) else np.asarray(frame))
        movie.finish(os.fspath(path), overwrite)


def render(source, size=None, window=None, memory=None, table=None, azimuth=None,
           elevation=None, zoom=None, crop=None, clip=None, layout=None, view=None, clock=None,
           overlay=False, **scan_options):
    """One picture, as `corvane render` draws it: source is a Scan, a path (with open()'s
    options) or an array (with Scan's). size=(width, height): as --size, else the view file's,
    else (800, 600). The view's keywords are Renderer.render's."""
    scan = _as_scan(source, scan_options)
    try:
        width, height = _corvane._check_view(_view_arguments(size=size, view=view)[0])
    except ValueError as error:
        raise _missing_file_error(error, view) from None
    renderer = Renderer(scan, size=(width, height), window=window, memory=memory)
    return renderer.render(table=table, azimuth=azimuth, elevation=elevation, zoom=zoom,
                           crop=crop, clip=clip, layout=layout, view=view, clock=clock,
                           overlay=overlay)


def _program_command():
    """This Python running the program corvane from this package, in a process of its own."""
    package_parent = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        [package_parent] + ([environment["PYTHONPATH"]] if environment.get("PYTHONPATH") else []))
    code = "import sys, corvane; sys.exit(corvane._corvane._program(['corvane'] + sys.argv[1:]))"
    return [sys.executable, "-c", code], environment


def show(source, size=None, window=None, memory=None, table=None, azimuth=None, elevation=None,
         zoom=None, crop=None, layout=None, view=None, clock=None, **scan_options):
    """Opens the viewer on the display and returns when its window is closed. The viewer runs
    in a process of its own (GLUT's main loop never returns): a path goes to it as it is; a Scan
    or an array through a temporary MetaImage file, removed after."""
    arguments, points = _view_arguments(size=size, azimuth=azimuth, elevation=elevation,
                                        zoom=zoom, crop=crop, layout=layout, view=view,
                                        clock=clock, table=None if isinstance(table, Table)
                                        else table)
    with tempfile.TemporaryDirectory(prefix="corvane-") as folder:
        if points is not None:
            table_file = os.path.join(folder, "table.json")
            _corvane._write_file(table_file, points.text.encode(), False)
            arguments += ["--table", table_file]
        if memory is not None:
            arguments += ["--memory", str(memory)]
        if isinstance(source, (str, os.PathLike)):
            scan_arguments = _scan_arguments(source, window, **scan_options)
        else:
            scan = _as_scan(source, scan_options)
            scan_file = os.path.join(folder, "scan.mha")
            scan._scan.write_metaimage(scan_file)
            scan_arguments = _scan_arguments(scan_file, window or scan._scan.window or None,
                                             ct=scan.ct)
        # The scan last, after "--": options first, as the command line takes them.
        command, environment = _program_command()
        finished = subprocess.run(command + arguments + scan_arguments, env=environment,
                                  stderr=subprocess.PIPE, text=True)
    if finished.returncode != 0:
        lines = finished.stderr.strip().splitlines() or ["the viewer failed"]
        message = lines[-1].removeprefix("corvane: ")
        raise _missing_file_error(RuntimeError(message), source, view)
    sys.stderr.write(finished.stderr)
