/*
 * Turns the data file field of a scan's header into the list of files that hold its voxels. Named
 * trims the field and takes one of three ways: the lines that follow for LIST, PatternNames for a
 * text with a percent sign, or the text itself as one name. Whichever way it took, each name then
 * goes through Located and a check by InputFile before the list is returned. LinesAfter reads the
 * header a second time to supply the lines that the LIST form needs.
 */
#include "DataFileList.h"

#include "ImportError.h"
#include "InputFile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Corvane {

namespace {

// More files than any scan has slices.
const long MostFiles = 100000;

std::string Trimmed(const std::string& text) {
    // Carriage returns count as blanks because LinesAfter reads the header in binary, which leaves
    // them on lines that end in CR LF.
    const std::string::size_type first = text.find_first_not_of(" \t\r");
    const std::string::size_type last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::filesystem::path Located(const std::string& name, const std::filesystem::path& folder) {
    const std::filesystem::path path(name);
    return path.is_absolute() || folder.empty() ? path : folder / path;
}

// The parts of a name with one number in it: "s%03d.raw" is "s", 3 digits, ".raw".
struct NumberedName {
    std::string prefix;
    int width = 0;
    std::string suffix;
};

NumberedName ParseNumberedName(const std::string& format, const std::string& source) {
    const std::string::size_type percent = format.find('%');
    // For "s%03d.raw" percent is 1 and the scan stops at 4, on the 'd'; the digits "03" give width
    // 3, and what follows the 'd' is the suffix.
    std::string::size_type at = percent + 1;
    while (at < format.size() && std::isdigit(static_cast<unsigned char>(format[at]))) {
        ++at;
    }
    const std::string digits = format.substr(percent + 1, at - percent - 1);
    // At most two digits are taken, so a header cannot ask for names padded beyond 99 digits. A
    // second percent sign is refused, as only one number is filled in.
    if (at >= format.size() || format[at] != 'd' || digits.size() > 2 ||
        format.find('%', at) != std::string::npos) {
        throw ImportError("cannot read " + source + ": its data file pattern " + format +
                          " is not a name with one number (%d)");
    }
    return {format.substr(0, percent), digits.empty() ? 0 : std::atoi(digits.c_str()),
            format.substr(at + 1)};
}

std::string NameFor(const NumberedName& name, long number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    // With width 3, 7 becomes "007" while 1234 stays whole: the width pads and never cuts.
    if (static_cast<int>(digits.size()) < name.width) {
        digits.insert(0, static_cast<std::size_t>(name.width) - digits.size(), '0');
    }
    return name.prefix + (number < 0 ? "-" : "") + digits + name.suffix;
}

std::vector<std::string> PatternNames(const std::string& value, const std::string& source) {
    std::istringstream words(value);
    std::string format;
    long first = 0;
    long last = 0;
    long step = 1;
    if (!(words >> format >> first >> last)) {
        throw ImportError("cannot read " + source + ": its data file pattern '" + value +
                          "' lacks the first and last numbers");
    }
    // A missing step leaves the 1 set above; a word that is no number stores 0, which the count
    // below refuses.
    words >> step;
    const NumberedName name = ParseNumberedName(format, source);
    // Step 0 is tested before the division. 1 to 10 by 3 gives 9 / 3 + 1 = 4 names (1, 4, 7, 10),
    // and 10 to 1 by -3 also gives 4.
    const long count = step == 0 || (last - first) / step < 0 ? -1 : (last - first) / step + 1;
    if (count < 1 || count > MostFiles) {
        throw ImportError("cannot read " + source + ": its data file pattern '" + value +
                          "' names no files or more than " + std::to_string(MostFiles));
    }
    std::vector<std::string> names;
    // Counting names instead of comparing number with last lets one loop serve rising and falling
    // patterns.
    for (long number = first; names.size() < static_cast<std::size_t>(count); number += step) {
        names.push_back(NameFor(name, number));
    }
    return names;
}

} // namespace

std::vector<std::filesystem::path>
DataFileList::Named(const std::string& value, const std::vector<std::string>& followingLines,
                    const std::filesystem::path& folder, const std::string& source) {
    const std::string text = Trimmed(value);
    std::vector<std::string> names;
    if (text.compare(0, 4, "LIST") == 0) {
        for (const std::string& line : followingLines) {
            if (!Trimmed(line).empty()) {
                names.push_back(Trimmed(line));
            }
        }
    } else if (text.find('%') != std::string::npos) {
        names = PatternNames(text, source);
    } else {
        names.push_back(text);
    }
    std::vector<std::filesystem::path> files;
    for (const std::string& name : names) {
        files.push_back(Located(name, folder));
        InputFile::RequireRegular(files.back());
    }
    return files;
}

std::vector<std::string> DataFileList::LinesAfter(const std::filesystem::path& header,
                                                  const std::string& key, char separator) {
    std::ifstream stream(header, std::ios::binary);
    std::string line;
    bool found = false;
    std::vector<std::string> lines;
    while (std::getline(stream, line)) {
        if (found) {
            lines.push_back(line);
        } else {
            // A line without the separator is compared whole, since find then gives npos. Only the
            // first match counts; the lines after it are kept untrimmed.
            found = Trimmed(line.substr(0, line.find(separator))) == key;
        }
    }
    return lines;
}

} // namespace Corvane
