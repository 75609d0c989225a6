/*
 * Reads the command line in one left-to-right pass, then checks how the options fit together. The
 * texts of --raw, --type and --spacing are set aside during the pass and parsed only once it ends,
 * because they may come in any order and mean something only as a group. The small parsers turn
 * those texts into numbers and refuse what does not fit, so a filled raw description has already
 * had its size, type and byte count checked. Trouble found on the way leaves as an ImportError
 * that quotes what the user typed.
 */
#include "ImportOptions.h"

#include "CheckedProduct.h"
#include "ImportError.h"
#include "IntensityWindow.h"
#include "SpacingLimits.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace Corvane {

namespace {

// The choices ParseType goes through. A type added to the enum has to be added here too, and given
// its case in Name and BytesPerVoxel, or --type will not accept it.
const std::array<ImportOptions::RawType, 4> RawTypes = {
    ImportOptions::RawType::UInt8, ImportOptions::RawType::Int16, ImportOptions::RawType::UInt16,
    ImportOptions::RawType::Float32};

// Keeps empty parts: "1,,2" gives three parts with an empty one in the middle, and an empty text
// gives one empty part. The callers count the parts and refuse empty ones themselves.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = text.find(separator, start);
        // At the last part end is npos, and npos - start is still more than what is left, so
        // substr takes the rest of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Takes "512x512x300" with a small x. The loop stops at the first bad part, and a malformed text
// is reported before one that is too large.
std::array<std::size_t, 3> ParseSize(const std::string& text) {
    const std::vector<std::string> parts = Split(text, 'x');
    std::array<std::size_t, 3> size{};
    bool valid = parts.size() == 3;
    bool tooLarge = false;
    for (std::size_t axis = 0; valid && axis < 3; ++axis) {
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would look like an overflow.
        errno = 0;
        const unsigned long long count = std::strtoull(parts[axis].c_str(), &end, 10);
        // The first character must be a digit because strtoull also takes leading spaces and
        // signs, and would turn "-1" into a huge positive number. The test at end refuses trailing
        // text such as "12a".
        valid = !parts[axis].empty() && std::isdigit(static_cast<unsigned char>(parts[axis][0])) &&
                *end == '\0' && count > 0;
        // On overflow strtoull returns its largest value and sets ERANGE; the second test matters
        // where size_t is narrower than unsigned long long.
        tooLarge = tooLarge || errno == ERANGE || count > std::numeric_limits<std::size_t>::max();
        size[axis] = static_cast<std::size_t>(count);
    }
    if (!valid) {
        throw ImportError("--raw wants the size as WxHxD with three positive whole numbers, not '" +
                          text + "'");
    }
    // Three sides that each fit can still have a product that does not, so the product is checked
    // as well.
    if (tooLarge || !CheckedProduct({size[0], size[1], size[2]})) {
        throw ImportError("--raw " + text + " is more voxels than any file holds");
    }
    return size;
}

// Runs after ParseSize, which checks voxels but not bytes: a count that fits can stop fitting once
// float32 multiplies it by 4. The size_t limit keeps the byte count usable as a size in memory.
void RequireRawBytesFit(const ImportOptions::RawDescription& raw, const std::string& text) {
    const std::optional<std::uint64_t> bytes = CheckedProduct(
        {raw.size[0], raw.size[1], raw.size[2], ImportOptions::BytesPerVoxel(raw.type)});
    if (!bytes || *bytes > std::numeric_limits<std::size_t>::max()) {
        throw ImportError("--raw " + text + " " + ImportOptions::Name(raw.type) +
                          " voxels are more bytes than any file holds");
    }
}

std::array<double, 3> ParseSpacing(const std::string& text) {
    const std::vector<std::string> parts = Split(text, ',');
    std::array<double, 3> spacing{};
    bool valid = parts.size() == 3;
    for (std::size_t axis = 0; valid && axis < 3; ++axis) {
        char* end = nullptr;
        spacing[axis] = std::strtod(parts[axis].c_str(), &end);
        // For an empty part strtod leaves end on the terminating null, so the test at end alone
        // would let it through as 0.
        valid = !parts[axis].empty() && *end == '\0';
    }
    if (!valid) {
        throw ImportError("--spacing wants three numbers X,Y,Z in millimetres, not '" + text + "'");
    }
    // strtod also reads texts such as "nan", "inf" and "-1", so being a number is not enough:
    // SpacingLimits judges the values, and an empty answer means it found no problem.
    const std::string problem =
        SpacingLimits::Problem(std::vector<double>(spacing.begin(), spacing.end()));
    if (!problem.empty()) {
        throw ImportError(problem + " " + text + " given to --spacing");
    }
    return spacing;
}

// Compares with Name, so the spellings accepted here are the ones printed in messages. The match
// is exact: "UInt8" is refused.
ImportOptions::RawType ParseType(const std::string& text) {
    for (ImportOptions::RawType type : RawTypes) {
        if (text == ImportOptions::Name(type)) {
            return type;
        }
    }
    throw ImportError("--type wants uint8, int16, uint16 or float32, not '" + text + "'");
}

} // namespace

const char* ImportOptions::Usage() {
    return "usage: corvane-import SCAN [--output FILE] [--force] [--ct | --no-ct]\n"
           "                      [--window bone|soft|brain|LOW,HIGH] [--series UID]\n"
           "                      [--raw WxHxD --type uint8|int16|uint16|float32 "
           "[--spacing X,Y,Z]]\n"
           "SCAN is a DICOM folder, an OME-Zarr folder, a .nii/.nii.gz, .nrrd/.nhdr or .mha/.mhd\n"
           "file, or a raw file (gzip-compressed or not) described with --raw. Writes\n"
           "data/VisMale.raw unless --output says otherwise; an existing file is replaced only\n"
           "with --force. An output named NAME.ome.zarr is a multiscale OME-Zarr image of the\n"
           "scan's own values instead, written a piece at a time (raw and uncompressed MetaImage\n"
           "scans are never held whole). -- ends the options, for a SCAN whose name starts with "
           "-.\n";
}

// Decided from the name alone, without looking at the disk. Trailing separators are dropped first,
// so "out/scan.ome.zarr/" counts too; the comparison is case-sensitive, and a bare ".ome.zarr"
// does not count because a name has to come before the suffix.
bool ImportOptions::WritesPyramid() const {
    const std::string suffix = ".ome.zarr";
    std::string path = outputPath;
    // Stops at one character, so that "/" does not become an empty path.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// With no default case, a compiler that warns about switches can point at an enumerator left out.
// The return after the switch is reached only by a value outside the enum.
std::size_t ImportOptions::BytesPerVoxel(RawType type) {
    switch (type) {
    case RawType::UInt8:
        return 1;
    case RawType::Int16:
    case RawType::UInt16:
        return 2;
    case RawType::Float32:
        return 4;
    }
    return 1;
}

const char* ImportOptions::Name(RawType type) {
    switch (type) {
    case RawType::UInt8:
        return "uint8";
    case RawType::Int16:
        return "int16";
    case RawType::UInt16:
        return "uint16";
    case RawType::Float32:
        return "float32";
    }
    return "uint8";
}

// Repeating an option that takes a value replaces the earlier value, while a second scan is
// refused. Checks that involve several options wait until after the loop, so the order on the
// command line does not matter to them.
ImportOptions ImportOptions::Parse(const std::vector<std::string>& arguments) {
    ImportOptions options;
    std::optional<std::string> rawSize;
    std::optional<std::string> rawType;
    std::optional<std::string> rawSpacing;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Moves index on to the value, so the loop's own increment then steps past it; call it
        // once per option. The next argument is taken whatever it looks like: after --output,
        // "--force" is a file name.
        const auto value = [&]() -> const std::string& {
            if (index + 1 >= arguments.size()) {
                throw ImportError(argument + " needs a value");
            }
            return arguments[++index];
        };
        // A lone "-" is too short to be an option and is taken as the scan, as is everything after
        // "--".
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (!options.scanPath.empty()) {
                throw ImportError("one scan at a time: both " + options.scanPath + " and " +
                                  argument + " given");
            }
            options.scanPath = argument;
        } else if (argument == "--help" || argument == "-h") {
            // The loop goes on, so an unknown option after --help is still an error.
            options.showHelp = true;
        } else if (argument == "--output") {
            options.outputPath = value();
        } else if (argument == "--force") {
            options.force = true;
        } else if (argument == "--series") {
            options.seriesUid = value();
        } else if (argument == "--ct") {
            options.treatAsCt = true;
        } else if (argument == "--no-ct") {
            options.refuseCt = true;
        } else if (argument == "--window") {
            options.window = value();
            // Refused here rather than after a long read.
            IntensityWindow::Named(options.window);
        } else if (argument == "--raw") {
            rawSize = value();
        } else if (argument == "--type") {
            rawType = value();
        } else if (argument == "--spacing") {
            rawSpacing = value();
        } else {
            throw ImportError("unknown option " + argument + " (see --help)");
        }
    }
    // Returns before the checks below, so --help works without a scan.
    if (options.showHelp) {
        return options;
    }
    if (options.scanPath.empty()) {
        throw ImportError("no scan given (see --help)");
    }
    if (options.treatAsCt && options.refuseCt) {
        throw ImportError("--ct and --no-ct say opposite things: give one");
    }
    // Has to follow the loop: --output may come after --window and decides whether this is a
    // pyramid.
    if (options.WritesPyramid() && !options.window.empty()) {
        throw ImportError("--window maps values to the viewer's volume file; an OME-Zarr output "
                          "keeps the scan's own values");
    }
    if (rawSize) {
        if (!rawType) {
            throw ImportError("--raw needs --type uint8|int16|uint16|float32");
        }
        RawDescription description;
        description.size = ParseSize(*rawSize);
        description.type = ParseType(*rawType);
        // Needs both size and type, so it comes after the two parsers. Without --spacing the
        // description keeps its 1.0 along each axis.
        RequireRawBytesFit(description, *rawSize);
        if (rawSpacing) {
            description.spacing = ParseSpacing(*rawSpacing);
        }
        options.raw = description;
    } else if (rawType || rawSpacing) {
        // When both were given without --raw, the message names --type.
        throw ImportError(std::string(rawType ? "--type" : "--spacing") +
                          " describes a raw file and needs --raw WxHxD");
    }
    return options;
}

} // namespace Corvane
