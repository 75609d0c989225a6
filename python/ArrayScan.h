#pragma once

#include "corvane/scan/ImportOptions.h"
#include "corvane/scan/Scan.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <string>
#include <vector>

namespace Corvane {

// A scan as Python holds it: read from a file by the command line's reader, or laid over a NumPy
// array without a copy. Python's side indexes voxels [z, y, x] and gives spacing, origin and the
// axes' directions in that order; ITK's side is [x, y, z] with x fastest, the same bytes.
class ArrayScan {
public:
    using Triple = std::array<double, 3>;
    using Matrix = std::array<Triple, 3>;

    // arguments: the command line's scan options, then "--" and the path.
    static ArrayScan Open(const std::vector<std::string>& arguments);
    // A C-contiguous array of uint8, int16, uint16 or float32 in native byte order is used as it
    // is (and kept alive); any other layout of those types is copied once. Throws
    // std::invalid_argument with one line for anything else. direction[a] is the unit vector in
    // which array axis a grows, its components in the same reversed (z, y, x) order.
    static ArrayScan FromArray(const pybind11::array& array, const Triple& spacing,
                               const Triple& origin, const Matrix& direction, bool ct);

    const Scan& Voxels() const { return m_scan; }
    // The options the scan was read with (window, --ct); their path is the scan's, or empty.
    const ImportOptions& Options() const { return m_options; }
    // A view onto the voxels, [z, y, x], that keeps them alive.
    pybind11::array Array() const;
    Triple Spacing() const;
    Triple Origin() const;
    Matrix Direction() const;
    bool IsCt() const { return m_scan.isCt || m_options.treatAsCt; }
    const std::string& Kind() const { return m_scan.kind; }
    // A MetaImage file of the voxels and their geometry, for the viewer in another process.
    void WriteMetaImage(const std::string& path) const;

private:
    Scan m_scan;
    ImportOptions m_options;
    // The array whose memory the voxels are, when they came from Python.
    pybind11::object m_owner;
};

} // namespace Corvane
