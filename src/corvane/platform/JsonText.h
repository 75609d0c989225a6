#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace Corvane {

// JSON from files users hand us (views, tables, a store's metadata). nlohmann-json copies and
// prints nested values recursively, so a few megabytes of brackets would overflow the stack long
// after parsing; nesting is therefore bounded while parsing. Errors are std::runtime_error with a
// short reason, for the caller to prefix with the file's name.
class JsonText {
public:
    // Deeper than any file the project reads or writes.
    static constexpr int DeepestNesting = 64;

    // "not JSON" or "nested deeper than 64 levels".
    static nlohmann::json Parse(const std::string& text);
    // The text of a regular file of at most largestBytes: "no such file", "not a regular file"
    // (a fifo would block the reader), "larger than N MB" or "cannot be read".
    static std::string ReadFile(const std::filesystem::path& path, std::uintmax_t largestBytes);
    // The library's words without its tag ("[json.exception.type_error.302] "), for a field of
    // the wrong kind.
    static std::string Reason(const nlohmann::json::exception& failure);
};

} // namespace Corvane
