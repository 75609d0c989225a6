/*
 * Saves tiny pictures as PNG files and reads them back, checking the file name, the order of the
 * rows, that existing files survive and that a failed save leaves nothing behind. The tests use
 * relative names and look at the whole of the current directory, so they depend on the fixture
 * giving each one an empty directory of its own. Time and pixels are passed in, which makes the
 * expected names and bytes fixed.
 */
#include "corvane/scene/PictureFile.h"
#include "support/PngPicture.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

// Each test runs in a fresh, empty working directory.
class PictureFileTest : public ::testing::Test {
protected:
    // Never used by name: it is built before the test body and destroyed after it, and GoogleTest
    // makes a new fixture object for each test.
    Testing::TemporaryWorkingDirectory m_directory;
};

// std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2. The
// fields not set here, such as the weekday, stay 0.
std::tm TimeOf(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// The single-digit month, day, minute and second show that the name pads them with zeros.
const std::tm Noon = TimeOf(2026, 3, 7, 12, 4, 9);

// 3 x 2 pixels, bottom row first as OpenGL reads them.
const int Width = 3;
const int Height = 2;
// Three bytes a pixel and 9 a row, with no padding; OpenGL's default pack alignment of 4 would
// make it 12. The two rows differ, so a picture left upside down is noticed.
const std::vector<unsigned char> BottomUp = {
    10,  20, 30, 40, 50,  60, 70, 80, 90,  // bottom row
    255, 0,  0,  0,  255, 0,  0,  0,  255, // top row
};

// Makes the string as long as the file first, then fills it in a single binary read. A missing
// file makes file_size throw.
std::string Contents(const std::filesystem::path& path) {
    std::string text(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

TEST_F(PictureFileTest, NameCarriesDateAndTime) {
    EXPECT_EQ(PictureFile::NameFor(Noon), "corvane-20260307-120409.png");
    EXPECT_EQ(PictureFile::NameFor(TimeOf(1999, 12, 31, 23, 59, 59)),
              "corvane-19991231-235959.png");
}

TEST_F(PictureFileTest, WritesThePixelsTopRowFirst) {
    const std::filesystem::path path = PictureFile::Save(".", Noon, Width, Height, BottomUp);
    EXPECT_EQ(path.filename(), "corvane-20260307-120409.png");
    const Testing::PngPicture png = Testing::PngPicture::Read(path);
    EXPECT_EQ(png.width, Width);
    EXPECT_EQ(png.height, Height);
    const std::vector<unsigned char> topDown = {255, 0,  0,  0,  255, 0,  0,  0,  255,
                                                10,  20, 30, 40, 50,  60, 70, 80, 90};
    EXPECT_EQ(png.topDownRgb, topDown);
}

// Within one second the names repeat: each later picture takes the next free variant, and no
// file that was there changes.
TEST_F(PictureFileTest, NeverOverwritesAndNumbersPicturesOfTheSameSecond) {
    { std::ofstream("corvane-20260307-120409.png") << "the user's own file"; }
    // A directory occupies a name just as a file does. With the plain name and -3 taken, the first
    // save gets -2 and the second has to skip to -4.
    std::filesystem::create_directory("corvane-20260307-120409-3.png");
    const std::vector<std::string> expected = {"corvane-20260307-120409-2.png",
                                               "corvane-20260307-120409-4.png"};
    for (const std::string& name : expected) {
        EXPECT_EQ(PictureFile::Save(".", Noon, Width, Height, BottomUp).filename(), name);
        EXPECT_EQ(Testing::PngPicture::Read(name).width, Width);
    }
    EXPECT_EQ(Contents("corvane-20260307-120409.png"), "the user's own file");
    EXPECT_TRUE(std::filesystem::is_directory("corvane-20260307-120409-3.png"));
}

TEST_F(PictureFileTest, FailuresThrowOneLineAndLeaveNoFile) {
    // The second case drops one byte, giving 17 where 3 * 2 * 3 = 18 are needed.
    const struct {
        const char* name;
        std::filesystem::path directory;
        std::vector<unsigned char> pixels;
        const char* reason;
    } cases[] = {
        {"missing directory", "no-such-directory", BottomUp, "No such file or directory"},
        {"pixels that do not fill the picture", ".",
         std::vector<unsigned char>(BottomUp.begin(), BottomUp.end() - 1), "no picture to save"},
    };
    for (const auto& failure : cases) {
        try {
            PictureFile::Save(failure.directory, Noon, Width, Height, failure.pixels);
            ADD_FAILURE() << failure.name << ": no error";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("Could not save the picture to ", 0), 0u) << message;
            EXPECT_NE(message.find(failure.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
        // Checked after each case, so neither a partial file nor a newly made no-such-directory
        // may be left.
        EXPECT_TRUE(std::filesystem::is_empty(".")) << failure.name;
    }
}

} // namespace
} // namespace Corvane
