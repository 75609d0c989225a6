/*
 * Finds DICOM files that break off before their pixel data by stepping from element to element on
 * the lengths they state. RequireWholeHeader first walks the file meta group, which also yields
 * the transfer syntax, and then the data set in the encoding that syntax implies. ElementWalk does
 * the reading: Read decodes one element header at a position, and Next turns it into the position
 * of the following one. A header that does not fit, or a value that ends past the file's size,
 * makes the check throw.
 */
#include "DicomHeaderCheck.h"

#include "ImportError.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>

namespace Corvane {

namespace {

const std::uint64_t PreambleBytes = 128;
// The four bytes added are the "DICM" mark, so the first element starts at 132.
const std::uint64_t MetaGroupStart = PreambleBytes + 4;
const std::uint16_t MetaGroup = 0x0002;
const std::uint16_t ItemGroup = 0xfffe;
const std::uint32_t PixelDataTag = 0x7fe00010;
const std::uint32_t TransferSyntaxTag = 0x00020010;
const std::uint32_t UndefinedLength = 0xffffffff;
const char* const ImplicitLittleEndian = "1.2.840.10008.1.2";
const char* const ExplicitLittleEndian = "1.2.840.10008.1.2.1";

// Value representations whose length takes four bytes after two reserved ones (explicit VR).
bool HasLongLength(const std::string& vr) {
    static const std::array<const char*, 11> longForms = {"OB", "OD", "OF", "OL", "OV", "OW",
                                                          "SQ", "UC", "UN", "UR", "UT"};
    return std::any_of(longForms.begin(), longForms.end(),
                       [&vr](const char* form) { return vr == form; });
}

// Reads a file's elements in order, by the lengths they give, without keeping their values.
class ElementWalk {
public:
    ElementWalk(const std::filesystem::path& file, std::uint64_t fileBytes)
        : m_stream(file, std::ios::binary), m_fileBytes(fileBytes) {}

    struct Element {
        std::uint32_t tag = 0;
        std::uint32_t length = 0;
        // Where the value starts.
        std::uint64_t value = 0;
    };

    // The element at position, or false when its header runs past the end of the file.
    bool Read(std::uint64_t position, bool explicitVr, Element& element) {
        std::array<unsigned char, 12> bytes{};
        const std::uint64_t available = position < m_fileBytes ? m_fileBytes - position : 0;
        // Eight bytes is the shortest element header; the long form needs twelve and is checked
        // again below.
        if (available < 8) {
            return false;
        }
        m_stream.seekg(static_cast<std::streamoff>(position));
        // Asking for no more than the file still holds keeps the stream from failing on a short
        // element at the very end, which would look like a cut file.
        m_stream.read(reinterpret_cast<char*>(bytes.data()),
                      static_cast<std::streamsize>(std::min<std::uint64_t>(12, available)));
        // The group comes first, each half little endian: the bytes 02 00 10 00 give 0x00020010.
        element.tag = static_cast<std::uint32_t>(Little(bytes, 0, 2)) << 16 | Little(bytes, 2, 2);
        const bool item = (element.tag >> 16) == ItemGroup;
        const std::string vr(reinterpret_cast<const char*>(&bytes[4]), 2);
        // Items and their delimiters carry no value representation even in explicit data, so their
        // length is the four bytes straight after the tag.
        if (item || !explicitVr) {
            element.length = Little(bytes, 4, 4);
            element.value = position + 8;
        } else if (HasLongLength(vr)) {
            if (available < 12) {
                return false;
            }
            element.length = Little(bytes, 8, 4);
            element.value = position + 12;
        } else {
            element.length = Little(bytes, 6, 2);
            element.value = position + 8;
        }
        return static_cast<bool>(m_stream);
    }

    // Where the element after this one starts: past its value, or inside it for sequences and
    // items of undefined length, whose contents are elements too.
    static std::uint64_t Next(const Element& element) {
        // Each step moves on by at least the header's 8 bytes, so a walk over any lengths ends.
        // The sum is made in 64 bits, so a 32-bit length cannot wrap it.
        return element.length == UndefinedLength ? element.value : element.value + element.length;
    }

    std::string Text(const Element& element) {
        // The cap of 64 keeps a false length from making a huge string. The loop below drops the
        // padding, without which the comparison with the known transfer syntaxes would fail.
        std::string text(std::min<std::uint32_t>(element.length, 64), '\0');
        m_stream.seekg(static_cast<std::streamoff>(element.value));
        m_stream.read(&text[0], static_cast<std::streamsize>(text.size()));
        while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) {
            text.pop_back();
        }
        return text;
    }

    std::uint64_t FileBytes() const { return m_fileBytes; }

private:
    static std::uint32_t Little(const std::array<unsigned char, 12>& bytes, std::size_t at,
                                std::size_t count) {
        std::uint32_t value = 0;
        // Goes from the last byte to the first, as the last is the most significant.
        for (std::size_t index = count; index-- > 0;) {
            value = value << 8 | bytes[at + index];
        }
        return value;
    }

    std::ifstream m_stream;
    std::uint64_t m_fileBytes;
};

[[noreturn]] void ThrowCut(const std::filesystem::path& file) {
    throw ImportError("cannot read " + file.string() + ": it ends inside its DICOM header");
}

} // namespace

bool DicomHeaderCheck::HasDicomMark(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::array<char, MetaGroupStart> start{};
    stream.read(start.data(), static_cast<std::streamsize>(start.size()));
    // A file shorter than 132 bytes fails the read and so counts as having no mark.
    return stream && std::string(start.data() + PreambleBytes, 4) == "DICM";
}

void DicomHeaderCheck::RequireWholeHeader(const std::filesystem::path& file) {
    if (!HasDicomMark(file)) {
        return;
    }
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(file, error);
    // A size that cannot be had counts as 0, so the first Read fails and the file is refused.
    ElementWalk walk(file, error ? 0 : fileBytes);
    ElementWalk::Element element;
    std::uint64_t position = MetaGroupStart;
    std::string transferSyntax;
    // The file meta group is explicit VR little endian, whatever the data set is.
    while (true) {
        if (!walk.Read(position, true, element)) {
            ThrowCut(file);
        }
        // Leaves position at the first element of the data set, which the second loop reads again
        // in its own encoding; only its tag is used here.
        if ((element.tag >> 16) != MetaGroup) {
            break;
        }
        if (element.tag == TransferSyntaxTag) {
            transferSyntax = walk.Text(element);
        }
        position = ElementWalk::Next(element);
    }
    // The first two and the last of these must match whole, while the one ending in a dot is a
    // prefix: "1.2.840.10008.1.2.4.50" is walked, "1.2.840.10008.1.2.1.99" is not. A file that
    // names no transfer syntax is left to GDCM too.
    if (transferSyntax != ImplicitLittleEndian && transferSyntax != ExplicitLittleEndian &&
        transferSyntax.compare(0, 20, "1.2.840.10008.1.2.4.") != 0 &&
        transferSyntax.compare(0, 20, "1.2.840.10008.1.2.5") != 0) {
        return;
    }
    const bool explicitVr = transferSyntax != ImplicitLittleEndian;
    // Up to the pixel data, whose own length the slice check compares with the file.
    while (position < walk.FileBytes()) {
        if (!walk.Read(position, explicitVr, element)) {
            ThrowCut(file);
        }
        if (element.tag == PixelDataTag) {
            return;
        }
        position = ElementWalk::Next(element);
    }
    // A file that ends exactly after an element passes. In one of 1000 bytes, a 20-byte value
    // starting at 990 puts position at 1010, so it is cut.
    if (position > walk.FileBytes()) {
        ThrowCut(file);
    }
}

} // namespace Corvane
