// Writes tables 2 to 5 as table files into the directory given, over what is there: run it on
// the source tree's data/ whenever the still tables change.
#include "corvane/main/StillTableFiles.h"
#include "corvane/scene/TableFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: corvane_table_files DIRECTORY\n";
        return EXIT_FAILURE;
    }
    const std::filesystem::path directory = argv[1];
    for (const Corvane::TransferTable table : Corvane::StillTableFiles::Tables) {
        const std::filesystem::path path =
            directory / std::filesystem::path(Corvane::StillTableFiles::FileName(table)).filename();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << Corvane::TableFile::ToText(Corvane::StillTableFiles::For(table));
        if (!file) {
            std::cerr << "corvane_table_files: could not write " << path.string() << '\n';
            return EXIT_FAILURE;
        }
        std::cout << path.string() << '\n';
    }
    return EXIT_SUCCESS;
}
