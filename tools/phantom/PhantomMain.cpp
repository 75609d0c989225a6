// Writes the default head phantom in the viewer's volume format.

#include "volumes/HeadPhantom.h"
#include "volumes/VolumeFileWriter.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

// Exit codes tell the outcomes apart: 2 for wrong arguments, 1 for an existing file or a failed
// write, 0 for success.
int main(int argc, char** argv) {
    std::string output;
    bool force = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--force") {
            force = true;
        } else if (output.empty() && !argument.empty() && argument[0] != '-') {
            output = argument;
        } else {
            // An unknown option, an empty argument or a second path clears the output, so the
            // single emptiness test below covers these cases as well as a missing path. The flag
            // may stand before or after the path.
            output.clear();
            break;
        }
    }
    if (output.empty()) {
        std::cerr << "usage: corvane_phantom <output path> [--force]\n"
                     "Writes a synthetic CT head (128 x 256 x 256 bytes); an existing file is\n"
                     "replaced only with --force.\n";
        return 2;
    }
    const std::filesystem::path path = std::filesystem::path(output);
    std::error_code error;
    // Tested here so that an existing file is refused before the phantom is generated. The same
    // choice is passed to the writer as Keep or Replace.
    if (!force && std::filesystem::exists(path, error)) {
        std::cerr << "corvane_phantom: " << output
                  << " exists already; use --force to replace it\n";
        return 1;
    }
    try {
        const Corvane::VolumeFileWriter::ExistingFile existing =
            force ? Corvane::VolumeFileWriter::ExistingFile::Replace
                  : Corvane::VolumeFileWriter::ExistingFile::Keep;
        Corvane::VolumeFileWriter::Write(path, Corvane::HeadPhantom::Generate(), existing);
    } catch (const std::exception& failure) {
        std::cerr << "corvane_phantom: " << failure.what() << '\n';
        return 1;
    }
    std::cout << "Wrote the head phantom to " << output << '\n';
    return 0;
}
