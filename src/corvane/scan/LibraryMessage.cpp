/*
 * Reduces a library's error text to one line in three steps that depend on their order: joining
 * the lines lets the patterns match a prefix that was on a line of its own, then ITK's prefix
 * goes, then all but the last teem message.
 */
#include "LibraryMessage.h"

#include <regex>

namespace Corvane {

namespace {

// Turns each run of white space into one space and trims the ends; a blank text becomes empty.
std::string Joined(const std::string& text) {
    std::string line;
    for (char character : text) {
        if (character == '\n' || character == '\r' || character == '\t' || character == ' ') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += character;
        }
    }
    const std::string::size_type first = line.find_first_not_of(' ');
    const std::string::size_type last = line.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

} // namespace

std::string LibraryMessage::OneLine(const std::string& text) {
    std::string line = Joined(text);
    // "./Modules/IO/X.cxx:399: ITK ERROR: MetaImageIO(0x55...): " or "itk::ERROR:
    // NrrdImageIO(0x...): "
    static const std::regex itkPrefix(
        R"(^(?:\S+:\d+: )?(?:ITK ERROR|itk::ERROR): \w+\(0x[0-9a-fA-F]+\): )");
    line = std::regex_replace(line, itkPrefix, "", std::regex_constants::format_first_only);
    const std::string::size_type lastTeem = line.rfind("[nrrd] ");
    if (lastTeem != std::string::npos) {
        // 7 is the length of "[nrrd] ". From "[nrrd] a: failed [nrrd] _b: no data" this leaves
        // "_b: no data", and the pattern below then "no data".
        line = line.substr(lastTeem + 7);
        static const std::regex function(R"(^_?\w+: )");
        line = std::regex_replace(line, function, "", std::regex_constants::format_first_only);
    }
    return line;
}

} // namespace Corvane
