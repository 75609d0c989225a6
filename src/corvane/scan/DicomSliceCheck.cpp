/*
 * Walks a series' files in the order given, reads each header up to the pixel data and weighs the
 * size it claims against the bytes left in the file. ReadSliceHeader makes the checks that need
 * one file alone and returns the numbers as a SliceHeader. Require then tests these for missing
 * data and against the first slice. The first failure ends the walk with an ImportError, so a
 * normal return means that every file passed.
 */
#include "DicomSliceCheck.h"

#include "CheckedProduct.h"
#include "ImportError.h"
#include "InputFile.h"
#include "SpacingLimits.h"

#include <gdcmAttribute.h>
#include <gdcmReader.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace Corvane {

namespace {

const gdcm::Tag PixelDataTag(0x7fe0, 0x0010);
const gdcm::Tag PixelSpacingTag(0x0028, 0x0030);
const gdcm::Tag NumberOfFramesTag(0x0028, 0x0008);

// What Require needs to know of one file. pixelBytes is the uncompressed size the header claims,
// in 64 bits because the product of its factors can pass 32.
struct SliceHeader {
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;
    std::uint64_t pixelBytes = 0;
    // Bytes from the start of the pixel data to the end of the file.
    std::uint64_t pixelBytesPresent = 0;
    bool compressed = false;
};

// A string element's text, without the padding DICOM adds.
std::string TextOf(const gdcm::DataSet& dataSet, const gdcm::Tag& tag) {
    if (!dataSet.FindDataElement(tag)) {
        return {};
    }
    const gdcm::ByteValue* value = dataSet.GetDataElement(tag).GetByteValue();
    if (value == nullptr) {
        return {};
    }
    // Takes the length from the element, as its bytes need not end in a null.
    std::string text(value->GetPointer(), value->GetLength());
    // DICOM values have even length: the seven characters "0.5\0.5" are stored as eight, the last
    // one padding.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// A missing or blank Pixel Spacing passes; only one that is written is judged. "0.5\0.5" becomes
// the steps 0.5 and 0.5, and a part that is not a number becomes 0.
void RequireSpacing(const gdcm::DataSet& dataSet, const std::string& file) {
    const std::string text = TextOf(dataSet, PixelSpacingTag);
    if (text.empty()) {
        return;
    }
    std::vector<double> steps;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '\\')) {
        steps.push_back(std::strtod(part.c_str(), nullptr));
    }
    const std::string problem = SpacingLimits::Problem(steps);
    if (!problem.empty()) {
        throw ImportError(problem + " (Pixel Spacing " + text + " mm) in " + file);
    }
}

// Missing, unreadable, zero and negative counts all become one frame. A factor of zero would make
// the claimed size zero, and any file would then seem long enough.
std::uint64_t FramesOf(const gdcm::DataSet& dataSet) {
    const std::string text = TextOf(dataSet, NumberOfFramesTag);
    const long long frames = text.empty() ? 1 : std::atoll(text.c_str());
    return frames > 0 ? static_cast<std::uint64_t>(frames) : 1;
}

SliceHeader ReadSliceHeader(const std::string& file) {
    // Comes before GDCM opens the path, because opening a fifo can block until something writes to
    // it.
    InputFile::RequireRegular(file);
    gdcm::Reader reader;
    reader.SetFileName(file.c_str());
    // Stops before the pixel data: its length is what the file holds after this point.
    const std::set<gdcm::Tag> skipped = {PixelDataTag};
    const bool read = reader.ReadUpToTag(PixelDataTag, skipped);
    const std::size_t position = reader.GetStreamCurrentPosition();
    // The stream reports a failed position as -1, which is the largest value once held in a
    // size_t.
    if (!read || position == static_cast<std::size_t>(-1)) {
        throw ImportError("cannot read " + file + ": it ends inside its DICOM header");
    }
    const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();
    RequireSpacing(dataSet, file);
    gdcm::Attribute<0x0028, 0x0010> rows{};
    gdcm::Attribute<0x0028, 0x0011> columns{};
    gdcm::Attribute<0x0028, 0x0100> bitsAllocated{};
    gdcm::Attribute<0x0028, 0x0002> samplesPerPixel{};
    // Set before the data set is read, so that a header without Samples per Pixel counts as one
    // sample. The other three start at zero, which the next check refuses.
    samplesPerPixel.SetValue(1);
    rows.SetFromDataSet(dataSet);
    columns.SetFromDataSet(dataSet);
    bitsAllocated.SetFromDataSet(dataSet);
    samplesPerPixel.SetFromDataSet(dataSet);
    if (rows.GetValue() == 0 || columns.GetValue() == 0 || bitsAllocated.GetValue() == 0) {
        throw ImportError("cannot read " + file + ": it gives no image size (Rows " +
                          std::to_string(rows.GetValue()) + ", Columns " +
                          std::to_string(columns.GetValue()) + ", Bits Allocated " +
                          std::to_string(bitsAllocated.GetValue()) + ")");
    }
    // GDCM aborts the program on pixels packed below a byte (Bits Allocated 1, as a segmentation
    // stores them); ITK reads 8, 16 and 32.
    if (bitsAllocated.GetValue() != 8 && bitsAllocated.GetValue() != 16 &&
        bitsAllocated.GetValue() != 32) {
        throw ImportError("cannot read " + file + ": Bits Allocated " +
                          std::to_string(bitsAllocated.GetValue()) +
                          " is not 8, 16 or 32 bits per pixel");
    }
    SliceHeader header;
    header.rows = rows.GetValue();
    header.columns = columns.GetValue();
    // The size is multiplied in bits: 512 x 512 pixels, one frame, one sample and 16 bits give
    // 4194304 bits, or 524288 bytes. When CheckedProduct has no result, the largest 64-bit number
    // stands in, and the claim becomes 2^61 bytes, more than a real file holds.
    const std::uint64_t bits =
        CheckedProduct({header.rows, header.columns, FramesOf(dataSet),
                        std::max<std::uint64_t>(samplesPerPixel.GetValue(), 1),
                        bitsAllocated.GetValue()})
            .value_or(std::uint64_t(-1));
    // Rounds up by the remainder; adding 7 before dividing would wrap around for the largest
    // number.
    header.pixelBytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(file, error);
    // An unknown file size, or one below the position, counts as no pixel data. The unsigned
    // subtraction would otherwise wrap to a huge number and pass the check.
    header.pixelBytesPresent = error || fileBytes < position ? 0 : fileBytes - position;
    header.compressed = reader.GetFile().GetHeader().GetDataSetTransferSyntax().IsEncapsulated();
    return header;
}

} // namespace

// An empty list passes, since the loop has nothing to refuse.
void DicomSliceCheck::Require(const std::vector<std::string>& files) {
    std::optional<SliceHeader> first;
    for (const std::string& file : files) {
        const SliceHeader header = ReadSliceHeader(file);
        // Compressed pixel data may be any length; its decoder finds what is missing.
        if (!header.compressed && header.pixelBytesPresent < header.pixelBytes) {
            throw ImportError(
                "cannot read " + file + ": it holds " + std::to_string(header.pixelBytesPresent) +
                " bytes of pixel data, its header claims " + std::to_string(header.rows) +
                " rows x " + std::to_string(header.columns) +
                " columns = " + std::to_string(header.pixelBytes) + " bytes");
        }
        // Runs from the second file on, so files.front() is the slice that first describes.
        if (first && (header.rows != first->rows || header.columns != first->columns)) {
            throw ImportError("the slices differ in size: " + files.front() + " has " +
                              std::to_string(first->columns) + " x " + std::to_string(first->rows) +
                              " pixels, " + file + " " + std::to_string(header.columns) + " x " +
                              std::to_string(header.rows));
        }
        if (!first) {
            first = header;
        }
    }
}

} // namespace Corvane
