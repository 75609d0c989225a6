/*
 * Checks Scene::LoadVolume against real files: the bytes it returns and the exact text it throws.
 * A test puts a file, or something else, at data/VisMale.raw and then loads it with a required
 * byte count. Good loads go to ExpectSameBytes, and failures come back as strings from LoadError.
 * Calls within one test share what is on disk, so their order matters.
 */
#include "corvane/scene/Scene.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <boost/shared_array.hpp>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Corvane {
namespace {

namespace fs = std::filesystem;

const std::size_t VolumeBytes = 128 * 256 * 256;

#ifdef _WIN32
// The error texts are compared whole, so the separator must match the one the loader prints on
// this platform.
const std::string VolumeName = "data\\VisMale.raw";
#else
const std::string VolumeName = "data/VisMale.raw";
#endif

// Every test runs in a fresh, empty working directory, since the volume's path is relative.
class VolumeLoader : public ::testing::Test {
protected:
    Testing::TemporaryWorkingDirectory m_directory;

    static void WriteVolume(const std::vector<unsigned char>& bytes) {
        fs::create_directories("data");
        std::ofstream file(fs::path("data") / "VisMale.raw", std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(file.good());
    }

    // The text LoadVolume throws, or "" when it returns.
    static std::string LoadError(std::size_t requiredBytes) {
        const Scene scene;
        // Only a thrown C string becomes text here; an exception of another type passes on and
        // fails the test.
        try {
            scene.LoadVolume(requiredBytes);
        } catch (const char* text) {
            return text;
        }
        return "";
    }
};

// Bytes that a text-mode or signed-char reader would alter: CR, LF, Ctrl-Z, NUL and high values.
std::vector<unsigned char> Pattern(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t index = 0; index < size; ++index) {
        // As 37 is odd, a block of 256 holds every byte value once, and index / 256 shifts the
        // next block by one: index 0 gives 0, index 256 gives (9472 + 1) % 256 = 1. Data misplaced
        // by one block therefore differs.
        bytes[index] = static_cast<unsigned char>((index * 37 + index / 256) % 256);
    }
    return bytes;
}

void ExpectSameBytes(const boost::shared_array<unsigned char>& volume,
                     const std::vector<unsigned char>& expected) {
    ASSERT_TRUE(volume);
    std::size_t differences = 0;
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // The count rises for each differing byte, but only the first five are printed, which
        // keeps the log readable.
        if (volume[index] != expected[index] && ++differences <= 5) {
            ADD_FAILURE() << "byte " << index << " is " << int(volume[index]) << ", the file holds "
                          << int(expected[index]);
        }
    }
    EXPECT_EQ(differences, 0u);
}

TEST_F(VolumeLoader, ReturnsTheFileBytesUnchanged) {
    const std::vector<unsigned char> bytes = {0x00, 0x0D, 0x0A, 0x1A, 0xFF, 0x80, 0x7F, 0x0A,
                                              0x0D, 0x00, 0x01, 0xFE, 0x1A, 0x1A, 0x20, 0x09};
    WriteVolume(bytes);
    const Scene scene;
    ExpectSameBytes(scene.LoadVolume(bytes.size()), bytes);
}

TEST_F(VolumeLoader, ReadsAFullSizeVolume) {
    const std::vector<unsigned char> bytes = Pattern(VolumeBytes);
    WriteVolume(bytes);
    const Scene scene;
    ExpectSameBytes(scene.LoadVolume(VolumeBytes), bytes);
}

TEST_F(VolumeLoader, ReadsOnlyTheShownStartOfALongerFile) {
    std::vector<unsigned char> bytes = Pattern(VolumeBytes + 4099);
    WriteVolume(bytes);
    const Scene scene;
    bytes.resize(VolumeBytes);
    ExpectSameBytes(scene.LoadVolume(VolumeBytes), bytes);

    // Past what one signed 32-bit read could take; sparse where the file system allows it.
    fs::resize_file(fs::path("data") / "VisMale.raw", 2147483648u);
    // Growing the file to 2^31 bytes, one above the signed 32-bit maximum, leaves its first bytes
    // in place, so the expectation is unchanged.
    ExpectSameBytes(scene.LoadVolume(VolumeBytes), bytes);
}

TEST_F(VolumeLoader, MissingFileThrowsTheNotFoundText) {
    const std::string expected = "Volume data file not found: " + VolumeName;
    EXPECT_EQ(LoadError(VolumeBytes), expected) << "no data directory";
    fs::create_directory("data");
    EXPECT_EQ(LoadError(VolumeBytes), expected) << "empty data directory";
    std::ofstream(fs::path("VisMale.raw"), std::ios::binary) << "not in data";
    // With 0 bytes required no file is too short, so the text can only come from the lookup.
    EXPECT_EQ(LoadError(0), expected) << "file in the working directory, not in data";
    fs::create_directory(fs::path("data") / "VisMale.raw");
    EXPECT_EQ(LoadError(VolumeBytes), expected) << "a directory in place of the file";
}

TEST_F(VolumeLoader, RejectsFilesShorterThanRequired) {
    struct ShortCase {
        std::size_t fileBytes;
        std::size_t requiredBytes;
    };
    // WriteVolume truncates, so each case replaces the file before it. The third is a single byte
    // short: 8,388,607 of 8,388,608.
    for (const ShortCase& shortCase : {ShortCase{100, VolumeBytes}, ShortCase{0, VolumeBytes},
                                       ShortCase{VolumeBytes - 1, VolumeBytes}, ShortCase{9, 10}}) {
        WriteVolume(Pattern(shortCase.fileBytes));
        EXPECT_EQ(LoadError(shortCase.requiredBytes),
                  "Volume data file too short: " + VolumeName + " holds " +
                      std::to_string(shortCase.fileBytes) + " bytes, " +
                      std::to_string(shortCase.requiredBytes) + " needed");
    }
}

#ifndef _WIN32
TEST_F(VolumeLoader, RefusesAFifoWithoutWaitingForAWriter) {
    fs::create_directory("data");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // loader doing that would hang the test.
    ASSERT_EQ(mkfifo((fs::path("data") / "VisMale.raw").c_str(), 0644), 0);
    EXPECT_EQ(LoadError(VolumeBytes), "Volume data file is not a regular file: " + VolumeName);
}
#endif

} // namespace
} // namespace Corvane
