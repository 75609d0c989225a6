/*
 * Compares what a NIfTI-1 header promises with the bytes that are there, and throws ImportError
 * when they disagree. Require reads the header once, works out its byte order and passes a view of
 * it to the checks on voxel sizes, transforms and image size. It then finds the file with the
 * voxels, counts its bytes, and last looks through float voxels for a finite one. The header read
 * and the byte count share one stream, so the count depends on how far that stream has been read.
 */
#include "NiftiFileCheck.h"

#include "CheckedProduct.h"
#include "GzipFile.h"
#include "ImportError.h"
#include "InputFile.h"
#include "NoFiniteValue.h"
#include "SpacingLimits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

// Offsets of the fields read, in the 348-byte NIfTI-1 header.
const std::size_t HeaderBytes = 348;
const std::size_t DimOffset = 40;
const std::size_t DatatypeOffset = 70;
const std::size_t BitpixOffset = 72;
const std::size_t PixdimOffset = 76;
const std::size_t VoxOffsetOffset = 108;
const std::size_t UnitsOffset = 123;
const std::size_t QformCodeOffset = 252;
const std::size_t SformCodeOffset = 254;
const std::size_t QuaternOffset = 256;
const std::size_t SrowOffset = 280;
const std::size_t MagicOffset = 344;
const int MostDimensions = 7;
// NIfTI's datatype codes for float32 and float64 voxels.
const std::int16_t Float32Type = 16;
const std::int16_t Float64Type = 64;

// Reads header fields in either byte order. It keeps a reference, so the byte array must outlive
// the view, and At does no range check: offset plus field size has to stay within the 348 bytes.
class HeaderBytesView {
public:
    HeaderBytesView(const std::array<unsigned char, HeaderBytes>& bytes, bool swapped)
        : m_bytes(bytes), m_swapped(swapped) {}

    template <typename Value> Value At(std::size_t offset) const {
        std::array<unsigned char, sizeof(Value)> raw{};
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), sizeof(Value),
                    raw.begin());
        if (m_swapped) {
            std::reverse(raw.begin(), raw.end());
        }
        // Copied byte by byte because the field need not be aligned for Value inside the array.
        Value value{};
        std::memcpy(&value, raw.data(), sizeof value);
        return value;
    }

private:
    const std::array<unsigned char, HeaderBytes>& m_bytes;
    bool m_swapped;
};

// Bytes that follow the first alreadyRead ones. For a compressed file the size on disk says
// nothing about the unpacked length, so the stream itself is run to its end and cannot be read
// from afterwards.
std::uint64_t RemainingBytes(GzipFile& file, const std::filesystem::path& path,
                             std::uint64_t alreadyRead) {
    if (!file.IsCompressed()) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // file_size returns the largest possible number on failure, so the error has to be looked
        // at before the subtraction; a file shorter than alreadyRead would wrap around.
        return error || size < alreadyRead ? 0 : size - alreadyRead;
    }
    return file.SkipRest();
}

// The name with its suffix cut off: "scan.hdr" without ".hdr" gives "scan". An empty result means
// the suffix was not there, or that nothing stood before it.
std::string EndsWithout(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() &&
                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0
               ? name.substr(0, name.size() - suffix.size())
               : std::string();
}

// The .img (or .img.gz) beside a .hdr, as the NIfTI library looks for it.
std::filesystem::path ImageFileBeside(const std::filesystem::path& header) {
    const std::string name = header.string();
    std::string stem = EndsWithout(name, ".hdr.gz");
    if (stem.empty()) {
        stem = EndsWithout(name, ".hdr");
    }
    if (stem.empty()) {
        return header;
    }
    for (const char* extension : {".img", ".img.gz"}) {
        std::error_code error;
        if (std::filesystem::exists(stem + extension, error)) {
            return stem + extension;
        }
    }
    // Neither file exists: the plain .img is returned all the same, so that a later error has a
    // path to name.
    return stem + ".img";
}

// The low three bits hold the spatial unit and the bits above them the time unit, hence the mask.
// 1 is metres and 3 is micrometres; millimetres and an unknown unit both count as 1.
double UnitInMillimetres(unsigned char units) {
    switch (units & 0x07) {
    case 1:
        return 1000.0;
    case 3:
        return 0.001;
    default:
        return 1.0;
    }
}

std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

void RequireSpacing(const HeaderBytesView& header, int dimensions, const std::string& source) {
    const double unit = UnitInMillimetres(header.At<unsigned char>(UnitsOffset));
    std::vector<double> steps;
    std::string stepsText;
    // pixdim[0] is not a voxel size, so the axes start at 1, and those after the third are not
    // lengths. A pixdim of 500 in micrometres becomes a step of 0.5 mm; the sign is dropped.
    for (int axis = 1; axis <= std::min(dimensions, 3); ++axis) {
        const double step =
            std::fabs(static_cast<double>(header.At<float>(PixdimOffset + 4u * axis))) * unit;
        steps.push_back(step);
        stepsText += (stepsText.empty() ? "" : " x ") + Number(step);
    }
    const std::string problem = SpacingLimits::Problem(steps);
    if (!problem.empty()) {
        throw ImportError(problem + " (" + stepsText + " mm) in " + source);
    }
}

// Multiplies bits per voxel by each axis size, then rounds up to bytes. 16 bits at 512 x 512 x 100
// make 419430400 bits, or 52428800 bytes. The result is at least 1.
std::uint64_t NeededBytes(const HeaderBytesView& header, int dimensions,
                          const std::string& source) {
    // A negative bitpix becomes 0 here, since the cast would turn it into a huge number; the check
    // after the loop then refuses it.
    std::uint64_t bits = static_cast<std::uint64_t>(
        std::max<std::int16_t>(header.At<std::int16_t>(BitpixOffset), 0));
    for (int axis = 1; axis <= dimensions; ++axis) {
        const std::int16_t size = header.At<std::int16_t>(DimOffset + 2u * axis);
        if (size < 1) {
            throw ImportError("cannot read " + source + ": its header gives axis " +
                              std::to_string(axis) + " a size of " + std::to_string(size) +
                              ", so it holds no image");
        }
        const std::optional<std::uint64_t> product =
            CheckedProduct({bits, static_cast<std::uint64_t>(size)});
        if (!product) {
            throw ImportError("cannot read " + source +
                              ": its header claims more voxels than any file holds");
        }
        bits = *product;
    }
    if (bits == 0) {
        throw ImportError("cannot read " + source + ": its header gives voxels of no size");
    }
    // Voxels smaller than a byte may end inside one: 9 bits need 2 bytes.
    return (bits + 7) / 8;
}

template <typename Value> bool IsFinite(const unsigned char* bytes, bool swapped) {
    std::array<unsigned char, sizeof(Value)> raw{};
    std::copy_n(bytes, sizeof(Value), raw.begin());
    if (swapped) {
        std::reverse(raw.begin(), raw.end());
    }
    Value value{};
    std::memcpy(&value, raw.data(), sizeof value);
    return std::isfinite(value);
}

// The NIfTI library turns NaN and infinite floats into zeros as it reads them, so a file without a
// finite value would reach the reader as an empty scan where any other format is refused. Its
// own floats are looked at here, as far as the first finite one: for a real scan, its first.
void RequireFiniteValue(const std::filesystem::path& dataFile, std::uint64_t offset,
                        std::uint64_t needed, std::int16_t datatype, bool swapped,
                        const std::string& source) {
    // Whole-number types cannot hold NaN or infinity, so 0 marks a type with nothing to look for.
    const std::size_t valueBytes = datatype == Float32Type   ? sizeof(float)
                                   : datatype == Float64Type ? sizeof(double)
                                                             : 0;
    if (valueBytes == 0) {
        return;
    }
    GzipFile data(dataFile);
    const std::size_t chunkValues = std::size_t(1) << 16;
    // A whole number of values, so that none is split between two chunks.
    std::vector<unsigned char> chunk(chunkValues * valueBytes);
    // The bytes before the voxels are read and thrown away, chunk by chunk.
    for (std::uint64_t skipped = 0; skipped < offset;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), offset - skipped));
        if (data.Read(chunk.data(), count) < count) {
            return;
        }
        skipped += count;
    }
    for (std::uint64_t checked = 0; checked < needed;) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), needed - checked));
        const std::size_t read = static_cast<std::size_t>(data.Read(chunk.data(), wanted));
        for (std::size_t at = 0; at + valueBytes <= read; at += valueBytes) {
            const bool finite = valueBytes == sizeof(float) ? IsFinite<float>(&chunk[at], swapped)
                                                            : IsFinite<double>(&chunk[at], swapped);
            if (finite) {
                return;
            }
        }
        // Ending early is not reported here: Require has already compared the byte counts.
        if (read < wanted) {
            return;
        }
        checked += read;
    }
    throw NoFiniteValue(source);
}

} // namespace

// The numbers of one transform: its matrix entries, then its offsets.
void RequirePlacement(const std::vector<double>& entries, const std::vector<double>& offsets,
                      const char* name, const std::string& source) {
    // Finiteness comes first, because NaN compares false with the limit and would pass the two
    // loops below.
    for (const std::vector<double>* values : {&entries, &offsets}) {
        for (double value : *values) {
            if (!std::isfinite(value)) {
                throw ImportError("cannot read " + source + ": its " + name + " holds " +
                                  Number(value));
            }
        }
    }
    for (double value : entries) {
        if (std::fabs(value) > SpacingLimits::FarthestPosition) {
            throw ImportError("cannot read " + source + ": its " + name + " scales by " +
                              Number(value) + ", beyond " +
                              Number(SpacingLimits::FarthestPosition));
        }
    }
    for (double value : offsets) {
        if (std::fabs(value) > SpacingLimits::FarthestPosition) {
            throw ImportError("cannot read " + source + ": its " + name + " places the image " +
                              Number(std::fabs(value)) + " mm away, beyond " +
                              Number(SpacingLimits::FarthestPosition) + " mm");
        }
    }
}

// The qform and sform in use, checked before ITK decomposes them.
void RequireTransforms(const HeaderBytesView& header, const std::string& source) {
    // A code of 0 or less means the transform is not in use, so its numbers are not looked at. The
    // three quaternion floats are followed directly by the three offsets, 12 bytes on.
    if (header.At<std::int16_t>(QformCodeOffset) > 0) {
        std::vector<double> quaternion;
        std::vector<double> offsets;
        for (std::size_t index = 0; index < 3; ++index) {
            quaternion.push_back(header.At<float>(QuaternOffset + 4 * index));
            offsets.push_back(header.At<float>(QuaternOffset + 12 + 4 * index));
        }
        RequirePlacement(quaternion, offsets, "qform", source);
    }
    if (header.At<std::int16_t>(SformCodeOffset) > 0) {
        std::vector<double> entries;
        std::vector<double> offsets;
        for (std::size_t index = 0; index < 12; ++index) {
            // Three rows of four floats: indexes 3, 7 and 11 are the offsets, the other nine the
            // matrix.
            const double value = header.At<float>(SrowOffset + 4 * index);
            (index % 4 == 3 ? offsets : entries).push_back(value);
        }
        RequirePlacement(entries, offsets, "sform", source);
    }
}

std::filesystem::path NiftiFileCheck::Require(const std::filesystem::path& file) {
    const std::string source = file.string();
    std::array<unsigned char, HeaderBytes> bytes{};
    GzipFile headerFile(file);
    if (!headerFile.IsOpen() || headerFile.Read(bytes.data(), bytes.size()) != bytes.size()) {
        throw ImportError("cannot read " + source + ": it ends inside its " +
                          std::to_string(HeaderBytes) + "-byte NIfTI header");
    }
    const HeaderBytesView native(bytes, false);
    const HeaderBytesView swapped(bytes, true);
    // The first field holds the header's own size, so it tells the byte order: 348 written in the
    // other order reads as 1543569408. If neither order gives 348, the path goes back with none of
    // the checks below made.
    const bool isSwapped = native.At<std::int32_t>(0) != static_cast<std::int32_t>(HeaderBytes);
    if (isSwapped && swapped.At<std::int32_t>(0) != static_cast<std::int32_t>(HeaderBytes)) {
        return file;
    }
    const HeaderBytesView& header = isSwapped ? swapped : native;
    const int dimensions = header.At<std::int16_t>(DimOffset);
    // This range also keeps the later reads of dim inside the header: dim[7] ends at byte 56.
    if (dimensions < 1 || dimensions > MostDimensions) {
        throw ImportError("cannot read " + source + ": its header gives " +
                          std::to_string(dimensions) +
                          " dimensions (dim[0]), so it holds no image");
    }
    RequireSpacing(header, dimensions, source);
    RequireTransforms(header, source);
    const std::uint64_t needed = NeededBytes(header, dimensions, source);

    // Four bytes are compared, the closing zero included. They are characters, so byte order does
    // not matter.
    const bool singleFile = std::memcmp(&bytes[MagicOffset], "n+1", 4) == 0;
    const double voxOffset = static_cast<double>(header.At<float>(VoxOffsetOffset));
    // Past any real file, and far inside what the conversion can hold.
    const double farthestOffset = 1e18;
    // Written as a negation so that NaN also gives 0; casting NaN, or a number too large for the
    // type, would be undefined.
    const std::uint64_t offset =
        !(voxOffset > 0.0) ? 0 : static_cast<std::uint64_t>(std::min(voxOffset, farthestOffset));
    std::uint64_t available = 0;
    std::filesystem::path dataFile = file;
    if (singleFile) {
        // Exactly the header has been read from this stream so far, which is why its size is added
        // back. With voxels at 352, the 52428800 bytes of the example above need a total of
        // 52429152.
        const std::uint64_t total = HeaderBytes + RemainingBytes(headerFile, file, HeaderBytes);
        available = total > offset ? total - offset : 0;
    } else {
        dataFile = ImageFileBeside(file);
        InputFile::RequireRegular(dataFile);
        GzipFile data(dataFile);
        // A file that does not open counts as empty, and as needed is never 0 the comparison below
        // refuses it.
        const std::uint64_t total = !data.IsOpen() ? 0 : RemainingBytes(data, dataFile, 0);
        available = total > offset ? total - offset : 0;
    }
    if (available < needed) {
        throw ImportError("cannot read " + source + ": " + dataFile.string() + " holds " +
                          std::to_string(available) + " bytes of voxels, the header promises " +
                          std::to_string(needed));
    }
    // Opens the data file afresh, as counting may have run the earlier stream to its end.
    RequireFiniteValue(dataFile, offset, needed, header.At<std::int16_t>(DatatypeOffset), isSwapped,
                       source);
    return dataFile;
}

} // namespace Corvane
