/*
 * Checks that a table of points survives being written as JSON text and read back, and that
 * unusable text is turned down with a short reason. The tests build their input either from a
 * PointTable, going through the writer and then the reader, or from hand-made JSON strings given
 * straight to the reader. Refusals arrive as std::runtime_error, and the tests look for a fragment
 * of the message instead of its full wording. The last test repeats the trip through real files,
 * so it works inside a temporary directory.
 */
#include "corvane/scene/TableFile.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>

namespace Corvane {
namespace {

// The sample mixes a negative value, a fractional one (300.5) and colours such as 0.93 that a
// float cannot hold exactly, so a writer that rounds or truncates would show up in the
// comparisons.
PointTable Bone() {
    return PointTable("bone", {{-1000.0, 0.0f, Vector3(0.0f, 0.0f, 0.0f)},
                               {300.5, 0.25f, Vector3(0.93f, 0.72f, 0.6f)},
                               {1200.0, 1.0f, Vector3(1.0f, 1.0f, 1.0f)}});
}

// One object with the given lists, as ParaView writes it.
std::string FileWith(const std::string& rgbPoints, const std::string& points) {
    // Both arguments are pasted in unchecked, so an empty string gives an empty list and faulty
    // numbers reach the reader as they are. A colour group is value, red, green, blue; an opacity
    // group is value, opacity, midpoint, sharpness.
    return "[{\"Name\": \"t\", \"ColorSpace\": \"Diverging\", \"RGBPoints\": [" + rgbPoints +
           "], \"Points\": [" + points + "]}]";
}

TEST(TableFile, ATableComesBackThroughItsText) {
    const PointTable table = Bone();
    EXPECT_EQ(TableFile::FromText(TableFile::ToText(table), "x"), table);
    EXPECT_EQ(TableFile::FromObjectText(TableFile::ObjectText(table), "x"), table);
    // Colours are written as the short decimals they were given as.
    EXPECT_NE(TableFile::ToText(table).find("0.93,"), std::string::npos)
        << TableFile::ToText(table);
}

TEST(TableFile, ColoursAndOpacitiesPlacedApartMeetAtEveryPoint) {
    // The colours sit at 0 and 100, the opacities at 50 and 150, so the merged table has points at
    // 0, 50, 100 and 150. At 50 the colour is halfway from (0, 0, 0) to (1, 0.5, 0), which is
    // (0.5, 0.25, 0); at 100 the opacity is halfway from 0 to 1.
    const PointTable table = TableFile::FromText(
        FileWith("0, 0, 0, 0,  100, 1, 0.5, 0", "50, 0, 0.5, 0,  150, 1, 0.5, 0"), "x");
    // Fatal on purpose: the lines below index up to point 3.
    ASSERT_EQ(table.Points().size(), 4u);
    EXPECT_EQ(table.Name(), "t");
    const PointTable::Point& second = table.Points()[1];
    EXPECT_EQ(second.value, 50.0);
    EXPECT_FLOAT_EQ(second.colour.x, 0.5f);
    EXPECT_FLOAT_EQ(second.colour.y, 0.25f);
    EXPECT_FLOAT_EQ(second.opacity, 0.0f);
    const PointTable::Point& third = table.Points()[2];
    EXPECT_EQ(third.value, 100.0);
    EXPECT_FLOAT_EQ(third.opacity, 0.5f);
    // Beyond a list's last point its numbers hold.
    EXPECT_FLOAT_EQ(table.Points()[3].colour.x, 1.0f);
    EXPECT_FLOAT_EQ(table.Points()[3].opacity, 1.0f);
}

TEST(TableFile, AnObjectWithoutANameTakesTheFilesName) {
    const std::string text = "[{\"RGBPoints\": [0, 1, 1, 1], \"Points\": [0, 1, 0.5, 0]}]";
    EXPECT_EQ(TableFile::FromText(text, "mine").Name(), "mine");
}

TEST(TableFile, TextsThatMakeNoTableAreRefusedWithOneLine) {
    const std::string opaque = "0, 1, 0.5, 0";
    const std::string white = "0, 1, 1, 1";
    // Each text has one fault, paired with words its message must contain. The entry with two
    // substr calls strips the brackets to join two objects into one list, "[{...}, {...}]", which
    // is refused because a file holds exactly one table.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"", "not JSON"},
        {"[{\"Name\": \"t\",", "not JSON"},
        {"{\"RGBPoints\": [0, 1, 1, 1], \"Points\": [0, 1, 0.5, 0]}", "not a list"},
        {"[]", "not a list"},
        {"[1]", "not a list"},
        {"[" + FileWith(white, opaque).substr(1, FileWith(white, opaque).size() - 2) + ", " +
             FileWith(white, opaque).substr(1),
         "not a list"},
        {"[{\"Name\": 3, \"RGBPoints\": [0, 1, 1, 1], \"Points\": [0, 1, 0.5, 0]}]", "\"Name\""},
        {"[{\"Points\": [0, 1, 0.5, 0]}]", "no \"RGBPoints\""},
        {"[{\"RGBPoints\": [0, 1, 1, 1]}]", "no \"Points\""},
        {FileWith(white, ""), "\"Points\" holds no points"},
        {FileWith("", opaque), "\"RGBPoints\" holds no points"},
        {"[{\"RGBPoints\": 3, \"Points\": [0, 1, 0.5, 0]}]", "not a list of numbers"},
        {FileWith(white, "0, 1, 0.5"), "groups of 4"},
        {FileWith("0, 1, 1, 1, 5, 1", opaque), "groups of 4"},
        {FileWith(white, "0, \"1\", 0.5, 0"), "not a finite number"},
        {FileWith(white, "0, 1, 0.5, 0, 0, 1, 0.5, 0"), "values do not rise"},
        {FileWith("10, 1, 1, 1, 5, 1, 1, 1", opaque), "values do not rise"},
        {FileWith(white, "0, 1.5, 0.5, 0"), "opacity 1.5"},
        {FileWith(white, "0, -0.1, 0.5, 0"), "opacity -0.1"},
        {FileWith("0, 1, 1.2, 1", opaque), "colour 1.2"},
        {FileWith("0, -0.5, 1, 1", opaque), "colour -0.5"},
        {FileWith(white, "0, 1, 0.3, 0"), "midpoint 0.3"},
        {FileWith(white, "0, 1, 0.5, 0.5"), "sharpness 0.5"},
    };
    for (const auto& badCase : cases) {
        try {
            TableFile::FromText(badCase.text, "x");
            // Reached when the reader accepts the text. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << badCase.text;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(badCase.reason), std::string::npos)
                << badCase.text << " -> " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(TableFile, SavesUnderAFreshNameAndReadsFilesOnly) {
    Testing::TemporaryWorkingDirectory directory;
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 16;
    time.tm_hour = 23;
    time.tm_min = 5;
    time.tm_sec = 9;
    EXPECT_EQ(TableFile::NameFor(time), "corvane-table-20261216-230509.json");
    const PointTable table = Bone();
    EXPECT_EQ(TableFile::Save(".", time, table).filename(), "corvane-table-20261216-230509.json");
    // The same second gives the same name, so the second save must step aside to "-2" and leave
    // the first file alone.
    EXPECT_EQ(TableFile::Save(".", time, table).filename(), "corvane-table-20261216-230509-2.json");
    EXPECT_EQ(TableFile::Read("corvane-table-20261216-230509-2.json"), table);
    directory.WriteFile("broken.json", "[{\"RGBPoints\": [0, 1, 1, 1]}]");
    directory.WriteFile("empty.json", "");
    // In turn: no such file, a directory, JSON without its opacities, and a file of zero bytes.
    for (const char* path : {"absent.json", ".", "broken.json", "empty.json"}) {
        try {
            TableFile::Read(path);
            ADD_FAILURE() << "read " << path;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // rfind with position 0 can match only at the start, which makes this a prefix test:
            // the message must open with the path.
            EXPECT_EQ(message.rfind(std::string("table file ") + path + ": ", 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace Corvane
