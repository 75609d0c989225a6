#pragma once

#include <string>

namespace Corvane {

// What ITK and the libraries beneath it say when they fail, made into the one plain line the user
// gets: without ITK's source paths and "ITK ERROR: Class(0x...): " prefixes, and of a chain of
// teem's "[nrrd] function: trouble" messages only the last, which says what is wrong.
class LibraryMessage {
public:
    static std::string OneLine(const std::string& text);
};

} // namespace Corvane
