// The module _corvane: corvane render's pieces for the package corvane (corvane/__init__.py),
// which gives them their Python shape.
#include "ArrayScan.h"
#include "FrameConversion.h"
#include "PictureMovie.h"
#include "PictureRenderer.h"

#include "corvane/main/CommandLine.h"
#include "corvane/main/ProgramMain.h"
#include "corvane/main/StillPicture.h"
#include "corvane/platform/BulkHeap.h"
#include "corvane/platform/ResourceFile.h"
#include "corvane/scan/ImportError.h"
#include "corvane/scene/PictureFile.h"
#include "corvane/scene/StillTables.h"
#include "corvane/scene/TableFile.h"
#include "corvane/volume/MemorySize.h"
#include "volumes/VolumeFileWriter.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace Corvane;

namespace {

// Keys run from 0 to 5; _table_names lists one name for each.
const int TableKeys = 6;

// The command line's errors as one line each, as it prints them after "corvane: ".
std::string OneLine(std::string text) {
    // Works on its own copy and replaces each break by one space, so the length stays the same and
    // "\r\n" becomes two spaces.
    for (char& character : text) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return text;
}

VolumeFileWriter::ExistingFile Rule(bool overwrite) {
    return overwrite ? VolumeFileWriter::ExistingFile::Replace
                     : VolumeFileWriter::ExistingFile::Keep;
}

// The view options as the command line reads them, and a table of points given as an object.
ViewRequest ViewOf(const std::vector<std::string>& arguments,
                   const std::optional<PointTable>& points) {
    // Parsing comes first, so the arguments are checked even when a table object is to replace the
    // table they name.
    ViewRequest view = CommandLine::ParseView(arguments);
    if (points) {
        view.points = points;
        // The named table is cleared so that the view carries one table and not two.
        view.table.reset();
    }
    return view;
}

void SetClip(ViewRequest& view, const std::optional<std::array<float, 3>>& clipNormal) {
    // Without a normal the view keeps whatever clipping its arguments gave it.
    if (clipNormal) {
        Vector3 normal((*clipNormal)[0], (*clipNormal)[1], (*clipNormal)[2]);
        // The negated test also refuses a NaN length. It must come before Normalize, which would
        // otherwise divide by zero; (0, 0, 2) passes and becomes (0, 0, 1).
        if (!(normal.Length() > 0.0f)) {
            throw std::invalid_argument("clip: a normal of length 0 makes no plane");
        }
        normal.Normalize();
        view.clipNormal = normal;
    }
}

// The constructor behind _Renderer in Python. View, clip plane and memory size are settled first,
// so a mistake in them is reported before the costly work of building a renderer begins.
std::unique_ptr<PictureRenderer> MakeRenderer(const ArrayScan& scan,
                                              const std::vector<std::string>& viewArguments,
                                              const std::optional<PointTable>& points,
                                              const std::optional<std::array<float, 3>>& clip,
                                              const std::string& window,
                                              const std::string& memory) {
    ViewRequest view = ViewOf(viewArguments, points);
    SetClip(view, clip);
    // An empty text stands for the default budget; anything else has to parse as a size.
    const std::size_t budget =
        memory.empty() ? SceneHandover::TextureMemoryBudget : MemorySize::Parse(memory);
    // Other Python threads can run while the renderer is built. The guard takes the lock back on
    // return and also when an exception leaves, so the translator below, which calls Python, runs
    // with the lock held.
    py::gil_scoped_release released;
    return std::make_unique<PictureRenderer>(scan, view, window, budget);
}

py::array_t<unsigned char> Draw(PictureRenderer& renderer,
                                const std::vector<std::string>& viewArguments,
                                const std::optional<PointTable>& points,
                                const std::optional<std::array<float, 3>>& clip,
                                const std::string& window, float turnDegrees, bool overlay) {
    ViewRequest view = ViewOf(viewArguments, points);
    SetClip(view, clip);
    // Declared outside the block because the pixels are made without Python's lock but turned into
    // an array with it.
    std::vector<unsigned char> rgb;
    {
        // Only the drawing runs unlocked. The block ends before ToPicture, which creates a Python
        // object and so needs the lock again.
        py::gil_scoped_release released;
        // The view is set anew for each picture, before drawing, so no call depends on the view of
        // the one before.
        renderer.SetView(view, window);
        rgb = renderer.Draw(turnDegrees, overlay);
    }
    return FrameConversion::ToPicture(rgb, renderer.Width(), renderer.Height());
}

py::bytes EncodePng(const py::array& picture) {
    int width = 0;
    int height = 0;
    // ToFrame sets width and height from the picture, so it has to run before they are passed to
    // Encode.
    const std::vector<unsigned char> rgb = FrameConversion::ToFrame(picture, width, height);
    const std::vector<unsigned char> png = PictureFile::Encode(width, height, rgb);
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

void WriteFile(const std::string& path, const py::bytes& bytes, bool overwrite) {
    // The conversion takes the full length of the bytes object, zero bytes included.
    const std::string text = bytes;
    VolumeFileWriter::Write(path, std::vector<unsigned char>(text.begin(), text.end()),
                            Rule(overwrite));
}

int RunProgram(const std::vector<std::string>& arguments) {
    // The program wants writable char pointers, so the arguments are copied into strings that live
    // until Run returns. The pointers stay valid because kept is not changed once they are taken.
    std::vector<std::string> kept = arguments;
    std::vector<char*> argv;
    for (std::string& argument : kept) {
        argv.push_back(argument.data());
    }
    // The closing null follows the convention for argv and is not counted: two arguments give a
    // count of 2 and three pointers. The first argument stands where a program name is expected.
    argv.push_back(nullptr);
    // Released for the whole run; the exit code then goes back to Python as a plain integer.
    py::gil_scoped_release released;
    return ProgramMain::Run(static_cast<int>(kept.size()), argv.data());
}

} // namespace

PYBIND11_MODULE(_corvane, module) {
    module.doc() = "corvane render's readers, renderer and tables (see the package corvane)";
    // As in the program: freed memory is kept for the next stage (BulkHeap). Measured on the
    // 512 x 512 x 400 scan: a second Renderer in 0.9 to 2 s with it, 10 to 11 s without.
    BulkHeap::Prepare();

    // Errors keep the command line's one-line texts: what the user gave is a ValueError, what the
    // machine lacks (a GL context, a file it cannot write) a RuntimeError.
    py::register_exception_translator([](std::exception_ptr failure) {
        // The order of the handlers matters: ImportError comes first so that it becomes a
        // ValueError whatever standard class it derives from. Types not listed leave this function
        // again, and pybind11 passes them to its other translators. The temporary strings are no
        // problem, since Python copies the text.
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const ImportError& error) {
            PyErr_SetString(PyExc_ValueError, OneLine(error.what()).c_str());
        } catch (const std::invalid_argument& error) {
            PyErr_SetString(PyExc_ValueError, OneLine(error.what()).c_str());
        } catch (const std::runtime_error& error) {
            // Reached by runtime errors other than ImportError; std::invalid_argument is a logic
            // error and would not match here.
            PyErr_SetString(PyExc_RuntimeError, OneLine(error.what()).c_str());
        } catch (const char* error) {
            // Code that throws a bare string literal has no standard exception class, so it needs
            // a handler of its own.
            PyErr_SetString(PyExc_RuntimeError, OneLine(error).c_str());
        }
    });

    module.def("_set_resource_directory", [](const std::string& directory) {
        ResourceFile::SetInstalledDirectory(directory);
    });
    module.def("_table_names", [] {
        std::vector<std::string> names;
        // The position in the list is the key, so the order must follow the enumeration.
        for (int key = 0; key < TableKeys; ++key) {
            names.push_back(StillTables::Name(static_cast<TransferTable>(key)));
        }
        return names;
    });
    module.def("_check_view", [](const std::vector<std::string>& arguments) {
        // Checks view options without a scan or a renderer: wrong ones throw, and right ones yield
        // the picture's width and height as a pair.
        const ViewRequest view = CommandLine::ParseView(arguments);
        return std::make_pair(view.Width(), view.Height());
    });
    module.def("_encode_png", &EncodePng);
    module.def("_write_file", &WriteFile);
    module.def("_program", &RunProgram);

    // Wraps PointTable in plain tuples. The points property returns the same nested shape that the
    // constructor takes, so a table can be taken apart, changed in Python and built again.
    py::class_<PointTable>(module, "Table",
                           "A table of points in the scan's values: (value, opacity, (r, g, b))")
        .def(py::init(
                 [](const std::string& name,
                    const std::vector<std::tuple<double, float, std::array<float, 3>>>& points) {
                     std::vector<PointTable::Point> made;
                     for (const auto& [value, opacity, colour] : points) {
                         // The braces fill the point in the order value, opacity, colour, which
                         // must match the order of its fields.
                         made.push_back({value, opacity, Vector3(colour[0], colour[1], colour[2])});
                     }
                     return PointTable(name, made);
                 }),
             py::arg("name"), py::arg("points"))
        .def_static(
            "read", [](const std::string& path) { return TableFile::Read(path); },
            "A table file in ParaView's colour-map JSON, as --table reads it")
        .def_property_readonly("name", &PointTable::Name)
        .def_property_readonly("text", &TableFile::ToText, "The table as a table file holds it")
        .def_property_readonly("points",
                               [](const PointTable& table) {
                                   // A new list for every access, so changing it in Python leaves
                                   // the table as it was.
                                   std::vector<std::tuple<double, float, std::array<float, 3>>>
                                       points;
                                   for (const PointTable::Point& point : table.Points()) {
                                       points.emplace_back(point.value, point.opacity,
                                                           std::array<float, 3>{point.colour.x,
                                                                                point.colour.y,
                                                                                point.colour.z});
                                   }
                                   return points;
                               })
        .def("__repr__", [](const PointTable& table) {
            // A table named bone with five points shows as corvane.Table(bone, 5 points).
            return "corvane.Table(" + table.Name() + ", " + std::to_string(table.Points().size()) +
                   " points)";
        });

    // The slow file operations release Python's lock, while from_array and array keep it because
    // they create or convert NumPy objects.
    py::class_<ArrayScan>(module, "_Scan")
        .def_static("open",
                    [](const std::vector<std::string>& arguments) {
                        // Possible because the arguments are already C++ strings and Open leaves
                        // the owning Python object empty.
                        py::gil_scoped_release released;
                        return ArrayScan::Open(arguments);
                    })
        .def_static("from_array", &ArrayScan::FromArray)
        .def_property_readonly("array", &ArrayScan::Array)
        .def_property_readonly("spacing", &ArrayScan::Spacing)
        .def_property_readonly("origin", &ArrayScan::Origin)
        .def_property_readonly("direction", &ArrayScan::Direction)
        .def_property_readonly("ct", &ArrayScan::IsCt)
        .def_property_readonly("kind", &ArrayScan::Kind)
        .def_property_readonly("window",
                               [](const ArrayScan& scan) { return scan.Options().window; })
        .def("write_metaimage", [](const ArrayScan& scan, const std::string& path) {
            // The file is written from the ITK image alone, and the caller's reference keeps the
            // scan alive meanwhile.
            py::gil_scoped_release released;
            scan.WriteMetaImage(path);
        });

    // Built through MakeRenderer, whose unique_ptr passes ownership to the Python object. Draw is
    // bound as a free function, so the renderer arrives as its first argument, as self.
    py::class_<PictureRenderer>(module, "_Renderer")
        .def(py::init(&MakeRenderer))
        .def_property_readonly("width", &PictureRenderer::Width)
        .def_property_readonly("height", &PictureRenderer::Height)
        .def("draw", &Draw)
        .def_static("turntable_degrees", &StillPicture::TurntableDegrees);

    // Unlike draw above, add and finish are bound directly, so Python's lock is held when they are
    // entered.
    py::class_<PictureMovie>(module, "_Movie")
        .def(py::init<int, int>())
        .def("add", &PictureMovie::Add)
        .def("finish", &PictureMovie::Finish);
}
