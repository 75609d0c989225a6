#pragma once

#include <stdexcept>
#include <string>

namespace Corvane {

// A failure the user caused or can fix (a missing file, a bad option, an unsupported image); its
// text is one line, ready to print after the program's name.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Corvane
