/*
 * Loads text from disk under a size limit and parses JSON under a nesting limit. ReadFile and
 * Parse do not call each other: a caller passes the text from one to the other. Reason serves the
 * exceptions the library throws later, when a parsed value is used as the wrong kind.
 */
#include "corvane/platform/JsonText.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

// Thrown from the parser's callback, which sees each value's depth before it is built.
struct TooDeep {};

const std::uintmax_t BytesPerMegabyte = 1024 * 1024;

} // namespace

nlohmann::json JsonText::Parse(const std::string& text) {
    const nlohmann::json::parser_callback_t bounded = [](int depth, nlohmann::json::parse_event_t,
                                                         nlohmann::json&) {
        // A reported depth of 64 passes and 65 throws; the exception leaves the library's parser
        // at once, before deeper values are built.
        if (depth > DeepestNesting) {
            throw TooDeep();
        }
        return true;
    };
    try {
        // With false as the last argument a syntax error yields a discarded value instead of an
        // exception. The callback returns true whenever it returns, so a discarded root can only
        // mean malformed text.
        nlohmann::json root = nlohmann::json::parse(text, bounded, false);
        if (root.is_discarded()) {
            throw std::runtime_error("not JSON");
        }
        return root;
    } catch (const TooDeep&) {
        throw std::runtime_error("nested deeper than " + std::to_string(DeepestNesting) +
                                 " levels");
    }
}

std::string JsonText::ReadFile(const std::filesystem::path& path, std::uintmax_t largestBytes) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        throw std::runtime_error("no such file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw std::runtime_error("not a regular file");
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > largestBytes) {
        // The division rounds down: a limit of 1572864 bytes is reported as 1 MB.
        throw std::runtime_error("larger than " + std::to_string(largestBytes / BytesPerMegabyte) +
                                 " MB");
    }
    std::ifstream stream(path, std::ios::binary);
    // When the size is unknown the buffer stays empty, and the check after the read reports the
    // failure. A file that shrank also ends there, since a short read sets the stream's fail bit.
    std::string text(error ? 0 : static_cast<std::size_t>(size), '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that grew since its size was taken is read to the size it had.
    if (!stream || error) {
        throw std::runtime_error("cannot be read");
    }
    return text;
}

std::string JsonText::Reason(const nlohmann::json::exception& failure) {
    const std::string text = failure.what();
    // Skips the bracket and the space; a message without a tag is returned whole.
    const std::size_t tagEnd = text.rfind("] ");
    return tagEnd == std::string::npos ? text : text.substr(tagEnd + 2);
}

} // namespace Corvane
