/*
 * Opens a scan in one of three ways and then hands out boxes of its voxels as floats. The
 * constructor picks the way: a raw description leads to reads at byte offsets, a three-dimensional
 * MetaImage that ITK can stream to one region request per box, anything else to a scan held in
 * memory. Each way settles the geometry, element type, kind and file list before a box is read.
 * Read recognises the way by which members are set, m_rawFile first, then m_streamedIo, otherwise
 * m_whole, so the openers and Read must change together.
 */
#include "StreamedScan.h"

#include "ImportError.h"
#include "InputFile.h"
#include "LibraryMessageMute.h"
#include "ScanReader.h"
#include "ViewerGrid.h"
#include "ViewerGridResampler.h"

#include <itkImageFileReader.h>
#include <itkImageRegionConstIterator.h>
#include <itkMetaImageIO.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Corvane {

namespace {

ZarrArray::ElementType ElementTypeOf(ImportOptions::RawType type) {
    switch (type) {
    case ImportOptions::RawType::UInt8:
        return ZarrArray::ElementType::UInt8;
    case ImportOptions::RawType::Int16:
        return ZarrArray::ElementType::Int16;
    case ImportOptions::RawType::UInt16:
        return ZarrArray::ElementType::UInt16;
    case ImportOptions::RawType::Float32:
        return ZarrArray::ElementType::Float32;
    }
    return ZarrArray::ElementType::Float32;
}

ZarrArray::ElementType ElementTypeOf(itk::IOComponentEnum component) {
    switch (component) {
    case itk::IOComponentEnum::UCHAR:
        return ZarrArray::ElementType::UInt8;
    case itk::IOComponentEnum::SHORT:
        return ZarrArray::ElementType::Int16;
    case itk::IOComponentEnum::USHORT:
        return ZarrArray::ElementType::UInt16;
    default:
        // Any other component type is treated as float32, the type ReadStreamedImage has ITK
        // convert the voxels to.
        return ZarrArray::ElementType::Float32;
    }
}

// The smallest integer type that holds every value exactly, float32 when none does.
template <typename Value>
ZarrArray::ElementType ElementTypeHolding(const Value* values, std::size_t count) {
    // Starting from zero instead of the first value changes no choice, as zero lies within all
    // three integer ranges. An empty buffer comes out as uint8.
    float lowest = 0.0f;
    float highest = 0.0f;
    for (std::size_t index = 0; index < count; ++index) {
        const float value = values[index];
        // The negated equality also catches NaN, which equals nothing. An infinity rounds to
        // itself and passes, but then fails the range checks below.
        if (!(std::round(value) == value)) {
            return ZarrArray::ElementType::Float32;
        }
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    if (lowest >= 0.0f && highest <= 255.0f) {
        return ZarrArray::ElementType::UInt8;
    }
    // Signed is tried before unsigned, so 0 to 1000 gives int16 and 0 to 40000 gives uint16. A
    // range of -5 to 40000 fits neither and ends as float32.
    if (lowest >= -32768.0f && highest <= 32767.0f) {
        return ZarrArray::ElementType::Int16;
    }
    if (lowest >= 0.0f && highest <= 65535.0f) {
        return ZarrArray::ElementType::UInt16;
    }
    return ZarrArray::ElementType::Float32;
}

Scan::Image::RegionType RegionOf(const ZarrArray::Box& box) {
    Scan::Image::RegionType region;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        region.SetIndex(axis, static_cast<itk::IndexValueType>(box.start[axis]));
        region.SetSize(axis, box.size[axis]);
    }
    return region;
}

template <typename Image>
void CopyRegion(const Image& image, const ZarrArray::Box& box, float* values) {
    const Scan::Image::RegionType region = RegionOf(box);
    // When the buffer holds exactly the box, its memory is already in the order wanted, x fastest,
    // and is copied straight. Otherwise the iterator picks the box out of the larger buffer in
    // that same order.
    if (image.GetBufferedRegion() == region) {
        std::copy_n(image.GetBufferPointer(), region.GetNumberOfPixels(), values);
        return;
    }
    itk::ImageRegionConstIterator<Image> voxel(&image, region);
    for (; !voxel.IsAtEnd(); ++voxel) {
        *values++ = voxel.Get();
    }
}

} // namespace

StreamedScan::StreamedScan(const ImportOptions& options, ProgressReporter& progress)
    : m_progress(progress), m_type(ZarrArray::ElementType::Float32),
      m_hounsfieldUnits(options.treatAsCt) {
    ScanReader reader(m_progress);
    const std::filesystem::path path = options.scanPath;
    // With an error code a path that cannot be examined counts as no regular file instead of
    // throwing a filesystem exception, and goes on to ScanReader.
    std::error_code error;
    const bool file = std::filesystem::is_regular_file(path, error) && options.seriesUid.empty();
    if (file && options.raw) {
        OpenRaw(options);
        return;
    }
    if (file) {
        const itk::ImageIOBase::Pointer io = reader.OpenImageFile(path, m_files);
        if (io->CanStreamRead() && io->GetNumberOfDimensions() == 3 &&
            dynamic_cast<itk::MetaImageIO*>(io.GetPointer()) != nullptr) {
            OpenStreamedImage(*io);
            m_streamedIo = io;
            return;
        }
    }
    // Directories, scans chosen by series and files that cannot be streamed end here. KeepWhole
    // replaces whatever file list OpenImageFile filled in.
    KeepWhole(reader.Read(options));
}

void StreamedScan::OpenRaw(const ImportOptions& options) {
    const ImportOptions::RawDescription& raw = *options.raw;
    m_rawFile = options.scanPath;
    InputFile::RequireRegular(m_rawFile);
    const std::size_t bytes =
        raw.size[0] * raw.size[1] * raw.size[2] * ImportOptions::BytesPerVoxel(raw.type);
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(m_rawFile, error);
    // The match must be exact because ReadRaw computes offsets from byte 0: a header would shift
    // every voxel and a short file would fail midway. For 512 x 512 x 100 int16 voxels the file
    // must hold 52428800 bytes.
    if (error || fileBytes != bytes) {
        throw ImportError("raw size does not match: " + options.scanPath + " holds " +
                          std::to_string(fileBytes) + " bytes, the voxels --raw describes need " +
                          std::to_string(bytes));
    }
    m_geometry.size = raw.size;
    m_geometry.spacing = raw.spacing;
    // A raw description gives no orientation here, so the voxels are taken to run along the viewer
    // grid's own axes.
    m_geometry.axes = ViewerGrid::Axes();
    m_type = ElementTypeOf(raw.type);
    m_kind = std::string("raw ") + ImportOptions::Name(raw.type) + " file";
    m_files = {m_rawFile};
}

void StreamedScan::OpenStreamedImage(itk::ImageIOBase& io) {
    for (unsigned int axis = 0; axis < 3; ++axis) {
        m_geometry.size[axis] = io.GetDimensions(axis);
        m_geometry.spacing[axis] = io.GetSpacing(axis);
        m_geometry.origin[axis] = io.GetOrigin(axis);
        const std::vector<double> direction = io.GetDirection(axis);
        std::copy_n(direction.begin(), 3, m_geometry.axes[axis].begin());
    }
    m_type = ElementTypeOf(io.GetComponentType());
    m_kind = ScanReader::KindOf(io);
    // Without this the image reader would load the whole file for each box, however small the
    // region it asks for.
    io.SetUseStreamedReading(true);
}

void StreamedScan::KeepWhole(Scan scan) {
    // The scan is moved into the member first, since everything below is derived from m_whole and
    // the parameter no longer holds it.
    m_whole = std::move(scan);
    m_geometry = ViewerGridResampler::GeometryOf(*m_whole.voxels.Base());
    m_type = m_whole.voxels.Visit([](const auto& image) {
        return ElementTypeHolding(image.GetBufferPointer(), image.GetPixelContainer()->Size());
    });
    // Either source is enough: the option can declare a scan CT, but leaving it off does not
    // overrule a scan that was found to be CT.
    m_hounsfieldUnits = m_hounsfieldUnits || m_whole.isCt;
    m_kind = m_whole.kind;
    m_files = m_whole.files;
}

void StreamedScan::Read(const ZarrArray::Box& box, float* values) const {
    if (!m_rawFile.empty()) {
        ReadRaw(box, values);
    } else if (m_streamedIo) {
        ReadStreamedImage(box, values);
    } else {
        m_whole.voxels.Visit([&](const auto& image) { CopyRegion(image, box, values); });
    }
}

// A slice's rows of the box are read in one piece, whole rows wide.
void StreamedScan::ReadRaw(const ZarrArray::Box& box, float* values) const {
    const std::size_t voxelBytes = ZarrArray::BytesPer(m_type);
    const std::size_t rowBytes = m_geometry.size[0] * voxelBytes;
    std::vector<unsigned char> rows(box.size[1] * rowBytes);
    std::ifstream stream(m_rawFile, std::ios::binary);
    for (std::size_t z = 0; z < box.size[2]; ++z) {
        // Rows are counted from the start of the file. With 512 x 512 int16 slices a box starting
        // at (64, 128, 10) begins at row 10 * 512 + 128 = 5248, so the read starts at byte 5248 *
        // 1024 = 5373952.
        const std::size_t firstRow = (box.start[2] + z) * m_geometry.size[1] + box.start[1];
        stream.seekg(static_cast<std::streamoff>(firstRow * rowBytes));
        stream.read(reinterpret_cast<char*>(rows.data()),
                    static_cast<std::streamsize>(rows.size()));
        // One check covers a file that could not be opened, a failed seek and a read cut short, as
        // each leaves the stream in a failed state.
        if (!stream) {
            throw ImportError("cannot read " + m_rawFile.string() + " at slice " +
                              std::to_string(box.start[2] + z));
        }
        for (std::size_t y = 0; y < box.size[1]; ++y) {
            // Skips the voxels left of the box in each row: for a box starting at x = 64 in int16
            // data, 128 bytes. Only the box's width is decoded, so values fills without gaps.
            ZarrArray::Decode(rows.data() + y * rowBytes + box.start[0] * voxelBytes, box.size[0],
                              m_type, false, values);
            values += box.size[0];
        }
    }
}

void StreamedScan::ReadStreamedImage(const ZarrArray::Box& box, float* values) const {
    using FileReader = itk::ImageFileReader<Scan::Image>;
    // A new reader for each box shares the one ImageIO opened by the constructor, so the calls are
    // not independent of each other.
    const FileReader::Pointer reader = FileReader::New();
    reader->SetImageIO(m_streamedIo);
    reader->SetFileName(m_files.front().string());
    const LibraryMessageMute mute;
    try {
        reader->UpdateOutputInformation();
        // The region can be requested only once the header has given the output its full extent,
        // and must be set before Update, which would otherwise read everything.
        reader->GetOutput()->SetRequestedRegion(RegionOf(box));
        reader->Update();
    } catch (const itk::ExceptionObject& failure) {
        throw ImportError("cannot read " + m_files.front().string() + ": " +
                          failure.GetDescription());
    }
    // The reader may buffer more than was requested, so the box is cut out of its output by
    // region.
    CopyRegion(*reader->GetOutput(), box, values);
}

} // namespace Corvane
