#include "volumes/VolumeFileWriter.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

namespace fs = std::filesystem;

using Writer = VolumeFileWriter;

class VolumeFileWriting : public ::testing::Test {
protected:
    Testing::TemporaryWorkingDirectory m_directory;

    static std::vector<unsigned char> Contents(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>());
    }

    // Every file below the working directory, so that leftovers show.
    static std::vector<std::string> Files() {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
            if (!entry.is_directory()) {
                files.push_back(entry.path().lexically_relative(".").generic_string());
            }
        }
        return files;
    }
};

const std::vector<unsigned char> OldBytes = {1, 2, 3};
const std::vector<unsigned char> NewBytes = {0, 13, 10, 26, 255, 128, 7};

TEST_F(VolumeFileWriting, WritesANewFileAndItsDirectories) {
    Writer::Write(fs::path("data") / "deeper" / "VisMale.raw", NewBytes,
                  Writer::ExistingFile::Keep);
    EXPECT_EQ(Contents(fs::path("data") / "deeper" / "VisMale.raw"), NewBytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"data/deeper/VisMale.raw"});
}

TEST_F(VolumeFileWriting, RefusesToReplaceAnExistingFileUnlessAllowed) {
    Writer::Write("volume.raw", OldBytes, Writer::ExistingFile::Keep);
    EXPECT_THROW(Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Keep),
                 std::runtime_error);
    EXPECT_EQ(Contents("volume.raw"), OldBytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"volume.raw"});

    Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Replace);
    EXPECT_EQ(Contents("volume.raw"), NewBytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"volume.raw"});
}

TEST_F(VolumeFileWriting, FailureLeavesNoPartialFile) {
    // The rename fails after the bytes were written: the target is a directory with content.
    fs::create_directories(fs::path("volume.raw") / "inside");
    try {
        Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Replace);
        ADD_FAILURE() << "replacing a directory succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("volume.raw"), std::string::npos)
            << "the message names the file: " << error.what();
    }
    EXPECT_TRUE(fs::is_directory(fs::path("volume.raw") / "inside"));
    EXPECT_TRUE(Files().empty()) << Files().front();

    // The directory cannot be made: a file stands where it should be.
    std::ofstream("blocked") << "a file";
    EXPECT_THROW(
        Writer::Write(fs::path("blocked") / "volume.raw", NewBytes, Writer::ExistingFile::Replace),
        std::runtime_error);
    EXPECT_EQ(Files(), std::vector<std::string>{"blocked"});
}

} // namespace
} // namespace Corvane
