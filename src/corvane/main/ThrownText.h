#pragma once

#include <exception>
#include <string>

namespace Corvane {

// What the programs throw, as UTF-8 text: the renderer's and the shaders' bare texts (wide or
// narrow, from start-up) and exceptions.
class ThrownText {
public:
    static std::string Of(const std::exception_ptr& thrown);
    // Whether it is a bare text, which is printed as it is, without the program's name.
    static bool IsBare(const std::exception_ptr& thrown);
};

} // namespace Corvane
