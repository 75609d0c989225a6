/*
 * Moves scans between Python's arrays and ITK's images without copying voxels where the layout
 * allows it. Open fills the scan from a file, while FromArray checks the geometry, brings the
 * array to a type and layout ITK can share, and lays an image over its memory. Each crossing
 * between the two sides reverses the axis order, and the getters undo exactly what ImageOver does.
 * The lifetime of the voxels is shared state: either the scan holds the NumPy array, or a view
 * from Array holds the ITK image.
 */
#include "ArrayScan.h"

#include "corvane/scan/ProgressReporter.h"
#include "corvane/scan/ScanReader.h"
#include "corvane/scan/SpacingLimits.h"

#include <itkImageFileWriter.h>
#include <itkMetaImageIO.h>
#include <itkObject.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Corvane {

namespace {

namespace py = pybind11;

const int Axes = 3;
// How far from a unit vector, or from a right angle, an axis of a direction may be.
const double DirectionTolerance = 1e-4;

// Python's axis a is ITK's axis Axes - 1 - a.
int Reversed(int axis) {
    // Its own inverse, so the same call serves both ways: 0 and 2 change places and 1 stays.
    return Axes - 1 - axis;
}

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Takes the dot product of each pair of axes, and of each axis with itself, which must be 1. An
// axis of length 1.001 gives 1.002 and is refused. Handedness is not tested, so mirrored axes
// pass.
void RequireOrthonormal(const ArrayScan::Matrix& direction) {
    for (int first = 0; first < Axes; ++first) {
        for (int second = first; second < Axes; ++second) {
            double dot = 0.0;
            for (int component = 0; component < Axes; ++component) {
                dot += direction[first][component] * direction[second][component];
            }
            const double expected = first == second ? 1.0 : 0.0;
            // Written as a negated comparison so that a NaN component, for which every comparison
            // is false, is refused as well.
            if (!(std::fabs(dot - expected) <= DirectionTolerance)) {
                throw std::invalid_argument(
                    "direction: the axes must be unit vectors at right angles to each other");
            }
        }
    }
}

// Value must be the array's element type, and the array must be C-contiguous: only the pointer is
// handed over, so nothing converts or checks the elements. The caller must keep the array alive as
// long as the image.
template <typename Value>
ScanVoxels ImageOver(const py::array& array, const ArrayScan::Triple& spacing,
                     const ArrayScan::Triple& origin, const ArrayScan::Matrix& direction) {
    using Image = ScanVoxels::ImageOf<Value>;
    typename Image::SizeType size;
    typename Image::SpacingType itkSpacing;
    typename Image::PointType itkOrigin;
    typename Image::DirectionType itkDirection;
    for (int axis = 0; axis < Axes; ++axis) {
        // An array of shape (40, 512, 256) becomes an image of 256 x 512 x 40.
        size[Reversed(axis)] = static_cast<itk::SizeValueType>(array.shape(axis));
        itkSpacing[Reversed(axis)] = spacing[axis];
        itkOrigin[Reversed(axis)] = origin[axis];
        // ITK's columns are its axes; Python's rows are its axes, components reversed too.
        for (int component = 0; component < Axes; ++component) {
            // Transposed and reversed at once: Python's first axis, given as (z, y, x), fills
            // ITK's last column from the bottom up.
            itkDirection[Reversed(component)][Reversed(axis)] = direction[axis][component];
        }
    }
    const typename Image::Pointer image = Image::New();
    image->SetRegions(size);
    image->SetSpacing(itkSpacing);
    image->SetOrigin(itkOrigin);
    image->SetDirection(itkDirection);
    // The array's own memory: the scan never writes its voxels, and keeps the array alive.
    Value* buffer = static_cast<Value*>(const_cast<void*>(array.data()));
    // The false leaves ownership with the array; ITK would otherwise free memory that NumPy
    // allocated. The size counts elements, not bytes.
    image->GetPixelContainer()->SetImportPointer(buffer, static_cast<std::size_t>(array.size()),
                                                 false);
    return ScanVoxels(image);
}

// The array as one of the scan types, C-contiguous in native order: itself when it is already.
py::array Contiguous(const py::array& array, std::string& typeName) {
    const py::dtype type = array.dtype();
    const char kind = type.kind();
    const auto itemSize = type.itemsize();
    // Kind and item size do not depend on byte order, so a big-endian int16 is accepted here and
    // converted below. Types such as bool, int8 and float64 fall through to the error.
    if ((kind == 'u' && (itemSize == 1 || itemSize == 2)) || (kind == 'i' && itemSize == 2) ||
        (kind == 'f' && itemSize == 4)) {
        typeName = kind == 'f' ? "float32"
                               : (kind == 'i' ? "int16" : (itemSize == 1 ? "uint8" : "uint16"));
        const py::dtype native(typeName);
        // NumPy returns the same data when type and layout already fit and makes a converted copy
        // otherwise.
        return py::array::ensure(
            py::module_::import("numpy").attr("ascontiguousarray")(array, native));
    }
    throw std::invalid_argument("an array of uint8, int16, uint16 or float32, not " +
                                std::string(py::str(py::handle(type))));
}

py::capsule Keeper(const itk::ImageBase<3>* image) {
    // One reference of ITK's own for as long as Python holds the view.
    image->Register();
    return py::capsule(image,
                       [](void* held) { static_cast<itk::ImageBase<3>*>(held)->UnRegister(); });
}

} // namespace

ArrayScan ArrayScan::Open(const std::vector<std::string>& arguments) {
    ArrayScan scan;
    // Parsed before anything is read, so a wrong option fails without touching the file.
    scan.m_options = ImportOptions::Parse(arguments);
    // This switch is global to ITK and stays off for the rest of the process.
    itk::Object::GlobalWarningDisplayOff();
    ProgressReporter progress(ProgressReporter::StandardErrorIsTerminal());
    ScanReader reader(progress);
    scan.m_scan = reader.Read(scan.m_options);
    return scan;
}

// The geometry is checked before Contiguous runs, so bad arguments never cost a copy of the
// voxels. The options keep their defaults, since no command line was parsed.
ArrayScan ArrayScan::FromArray(const py::array& array, const Triple& spacing, const Triple& origin,
                               const Matrix& direction, bool ct) {
    if (array.ndim() != Axes) {
        throw std::invalid_argument("a scan is a 3D array [z, y, x], not " +
                                    std::to_string(array.ndim()) + "D");
    }
    if (array.size() == 0) {
        throw std::invalid_argument("the array holds no voxels");
    }
    // The limits are checked in ITK's order, x first, hence the reverse iterators; the message
    // keeps the order the caller gave.
    const std::string problem =
        SpacingLimits::Problem(std::vector<double>(spacing.rbegin(), spacing.rend()));
    if (!problem.empty()) {
        throw std::invalid_argument("spacing (" + NumberText(spacing[0]) + ", " +
                                    NumberText(spacing[1]) + ", " + NumberText(spacing[2]) +
                                    "): " + problem);
    }
    for (double coordinate : origin) {
        if (!std::isfinite(coordinate)) {
            throw std::invalid_argument("origin: not a finite point");
        }
    }
    RequireOrthonormal(direction);
    std::string typeName;
    const py::array voxels = Contiguous(array, typeName);
    ArrayScan scan;
    if (typeName == "uint8") {
        scan.m_scan.voxels = ImageOver<std::uint8_t>(voxels, spacing, origin, direction);
    } else if (typeName == "int16") {
        scan.m_scan.voxels = ImageOver<std::int16_t>(voxels, spacing, origin, direction);
    } else if (typeName == "uint16") {
        scan.m_scan.voxels = ImageOver<std::uint16_t>(voxels, spacing, origin, direction);
    } else {
        // Contiguous yields only four type names, so float32 is what remains.
        scan.m_scan.voxels = ImageOver<float>(voxels, spacing, origin, direction);
    }
    scan.m_scan.isCt = ct;
    scan.m_scan.kind = "NumPy array";
    // Keeps the array the image really points into, which is the converted copy when one was made
    // and not the caller's array.
    scan.m_owner = voxels;
    return scan;
}

py::array ArrayScan::Array() const {
    return m_scan.voxels.Visit([this](const auto& image) -> py::array {
        using Value = typename std::remove_reference_t<decltype(image)>::PixelType;
        const auto size = image.GetLargestPossibleRegion().GetSize();
        const std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(size[2]),
                                                static_cast<py::ssize_t>(size[1]),
                                                static_cast<py::ssize_t>(size[0])};
        // With a base object NumPy makes a view instead of copying. A scan from Python names its
        // own array as the base; one from a file has no owner, so the ITK image itself is held.
        const py::object base = m_owner ? m_owner : py::object(Keeper(&image));
        return py::array_t<Value>(shape, image.GetBufferPointer(), base);
    });
}

ArrayScan::Triple ArrayScan::Spacing() const {
    const auto spacing = m_scan.voxels.Base()->GetSpacing();
    // ITK's (0.5, 0.5, 2) comes out as (2, 0.5, 0.5).
    return {spacing[2], spacing[1], spacing[0]};
}

ArrayScan::Triple ArrayScan::Origin() const {
    const auto origin = m_scan.voxels.Base()->GetOrigin();
    return {origin[2], origin[1], origin[0]};
}

ArrayScan::Matrix ArrayScan::Direction() const {
    const auto& itkDirection = m_scan.voxels.Base()->GetDirection();
    Matrix direction{};
    for (int axis = 0; axis < Axes; ++axis) {
        for (int component = 0; component < Axes; ++component) {
            // The same index pairs as in ImageOver with the sides exchanged, so a direction given
            // to FromArray comes back unchanged.
            direction[axis][component] = itkDirection[Reversed(component)][Reversed(axis)];
        }
    }
    return direction;
}

void ArrayScan::WriteMetaImage(const std::string& path) const {
    // Visit supplies the image with its real pixel type, which the writer needs as a template
    // argument, without const or reference.
    m_scan.voxels.Visit([&path](const auto& image) {
        using Image = std::remove_cv_t<std::remove_reference_t<decltype(image)>>;
        const typename itk::ImageFileWriter<Image>::Pointer writer =
            itk::ImageFileWriter<Image>::New();
        // Named, not looked up: the reader registers its formats only when it first reads.
        writer->SetImageIO(itk::MetaImageIO::New());
        writer->SetInput(&image);
        writer->SetFileName(path);
        // The calls above only connect the pipeline; the file is written here.
        writer->Update();
    });
}

} // namespace Corvane
