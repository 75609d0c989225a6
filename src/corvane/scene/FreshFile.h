#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace Corvane {

// A new file in a directory, never over one that is there: the first free name of name, then
// name-2, name-3 and so on before the extension, created exclusively so that a file appearing
// meanwhile is not overwritten either.
class FreshFile {
public:
    // Returns an empty text on success, or why the content could not be written.
    using Writer = std::function<std::string(std::FILE*)>;

    // Returns the path written. A failure throws std::runtime_error with one line, "Could not
    // save <what> to <path>: <reason>", and leaves no file behind.
    static std::filesystem::path Create(const std::filesystem::path& directory,
                                        const std::string& name, const std::string& what,
                                        const Writer& write);
    // name with -variant before its extension; variant 1 is name itself.
    static std::string Variant(const std::string& name, int variant);
};

} // namespace Corvane
