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
    // Returns whether all of the content went out; on failure errno says why.
    using Writer = std::function<bool(std::FILE*)>;

    // Returns the path written. A failure throws std::runtime_error with one line, "Could not
    // save <what> to <path>: <reason>" with the system's reason (a full disk's included), and
    // leaves no file behind.
    static std::filesystem::path Create(const std::filesystem::path& directory,
                                        const std::string& name, const std::string& what,
                                        const Writer& write);
    // name with -variant before its extension; variant 1 is name itself.
    static std::string Variant(const std::string& name, int variant);
};

} // namespace Corvane
