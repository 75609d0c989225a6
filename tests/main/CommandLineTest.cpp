// The command line of the viewer and corvane render: what each option sets, and the one-line
// refusals of what makes no sense.
#include "corvane/main/CommandLine.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

// Takes the list by value so that the program name can go in front, where argv has it. Tests
// therefore list just what a user types after it.
CommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "corvane");
    return CommandLine::Parse(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, TheViewerSplitsGlutScanAndViewOptions) {
    const CommandLine line =
        Parse({"-display", ":3", "head.nrrd", "--ct", "--window", "bone", "--table", "6",
               "--azimuth", "-30", "--elevation", "12.5", "--zoom", "1.5", "--clock", "7",
               "-geometry", "640x480+20+30", "-sync"});
    EXPECT_EQ(line.program, CommandLine::Program::Viewer);
    // -geometry goes to GLUT and is also read here: 640x480+20+30 gives the view's size and the
    // window's position checked at the end. The program name stays first, as in argv.
    EXPECT_EQ(line.glutArguments,
              (std::vector<std::string>{"corvane", "-display", ":3", "-geometry", "640x480+20+30",
                                        "-sync"}));
    // "--" ends the options, so the scan behind it stays a file name even if it starts with a
    // dash.
    EXPECT_EQ(line.ScanArguments(0),
              (std::vector<std::string>{"--ct", "--window", "bone", "--", "head.nrrd"}));
    EXPECT_EQ(line.view.table, TransferTable::MaximumIntensity);
    // A value may start with a dash: -30 follows --azimuth and is not mistaken for an option.
    EXPECT_EQ(line.view.azimuth, -30.0f);
    EXPECT_EQ(line.view.elevation, 12.5f);
    EXPECT_EQ(line.view.zoom, 1.5f);
    EXPECT_EQ(line.view.clock, 7.0f);
    EXPECT_EQ(line.view.Width(), 640);
    EXPECT_EQ(line.view.Height(), 480);
    EXPECT_EQ(line.windowX, 20);
    EXPECT_EQ(line.windowY, 30);
}

TEST(CommandLine, SizeWinsOverGeometryAndTheDefaultIs800By600) {
    // --size wins from either side of -geometry, so their order does not matter, unlike that of a
    // repeated --table.
    EXPECT_EQ(Parse({"--size", "1024x768", "-geometry", "640x480"}).view.Width(), 1024);
    EXPECT_EQ(Parse({"-geometry", "640x480", "--size", "1024x768"}).view.Height(), 768);
    EXPECT_EQ(Parse({}).view.Width(), 800);
    EXPECT_EQ(Parse({}).view.Height(), 600);
    // No scan and no scan option give an empty list, without even a lone "--".
    EXPECT_TRUE(Parse({}).ScanArguments(0).empty());
}

TEST(CommandLine, TheLayoutIsAViewOptionOfBothPrograms) {
    EXPECT_FALSE(Parse({}).view.layout.has_value());
    EXPECT_EQ(Parse({"--layout", "quad"}).view.layout, ViewLayout::Quad);
    EXPECT_EQ(Parse({"render", "--output", "a.png", "--layout", "sagittal"}).view.layout,
              ViewLayout::Sagittal);
}

// --crop is a view option: the viewer and corvane render take it alike; without it the whole
// volume shows.
TEST(CommandLine, CropIsAViewOptionOfBothPrograms) {
    EXPECT_FALSE(Parse({}).view.crop);
    for (const CommandLine& line :
         {Parse({"--crop", "0:0.5,0:1,0:1"}),
          Parse({"render", "--output", "a.png", "--crop", "0:0.5,0:1,0:1"})}) {
        ASSERT_TRUE(line.view.crop);
        // Lower takes the first number of each X, Y, Z pair and Upper the second. 0, 0.5 and 1 are
        // exact floats, so plain equality works.
        EXPECT_EQ(line.view.crop->Lower(), (CropBox::Fractions{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(line.view.crop->Upper(), (CropBox::Fractions{0.5f, 1.0f, 1.0f}));
    }
}

TEST(CommandLine, RenderTakesScansOutputsAndItsFlags) {
    const CommandLine single = Parse(
        {"render", "a.nii", "--output", "a.png", "--overlay", "--force", "--size", "1920x1080"});
    EXPECT_EQ(single.program, CommandLine::Program::Render);
    EXPECT_EQ(single.scans, std::vector<std::string>{"a.nii"});
    EXPECT_EQ(single.output, "a.png");
    EXPECT_TRUE(single.overlay);
    EXPECT_TRUE(single.force);
    const CommandLine batch =
        Parse({"render", "a.nii", "b", "c.nrrd", "--output-dir", "out", "--raw", "4x4x4"});
    EXPECT_EQ(batch.scans.size(), 3u);
    // Picks the second scan, b, and puts the shared scan options before it; the output folder is
    // not passed on.
    EXPECT_EQ(batch.ScanArguments(1), (std::vector<std::string>{"--raw", "4x4x4", "--", "b"}));
    // Render accepts having no scan as long as no scan option is given; the refusals below include
    // render --ct without one.
    const CommandLine movie = Parse({"render", "--output", "spin.mp4", "--turntable", "36"});
    EXPECT_EQ(movie.turntableFrames, 36);
    EXPECT_TRUE(movie.scans.empty());
    // What follows "--" is taken as scans, so -x is not rejected as an unknown option.
    EXPECT_EQ(Parse({"render", "--output-dir", "d", "--", "--odd name.nii", "-x"}).scans,
              (std::vector<std::string>{"--odd name.nii", "-x"}));
    // The scan reader's own "--" keeps such a name a scan there too.
    EXPECT_EQ(Parse({"--ct", "--", "-x.nii"}).ScanArguments(0),
              (std::vector<std::string>{"--ct", "--", "-x.nii"}));
}

// A table file is read as the options are, in both programs; the last --table given counts.
TEST(CommandLine, TableTakesAKeyOrAFileInBothPrograms) {
    // The table's name is given as a relative path, so the file has to be in the working directory
    // before Parse reads it.
    Testing::TemporaryWorkingDirectory directory;
    // Points is a flat list with four numbers to a point, so its eight numbers make the two points
    // expected below.
    directory.WriteFile("mine.json", "[{\"Name\": \"mine\", \"RGBPoints\": [0, 1, 1, 1], "
                                     "\"Points\": [0, 0, 0.5, 0, 100, 1, 0.5, 0]}]");
    // Choosing the file clears the key given before it, so points is set and table is empty; the
    // two are not set together.
    const CommandLine viewer = Parse({"--table", "3", "--table", "mine.json"});
    ASSERT_TRUE(viewer.view.points);
    EXPECT_EQ(viewer.view.points->Name(), "mine");
    EXPECT_EQ(viewer.view.points->Points().size(), 2u);
    EXPECT_FALSE(viewer.view.table);
    const CommandLine render = Parse({"render", "--table", "mine.json", "--output", "a.png"});
    EXPECT_TRUE(render.view.points);
    // Whole turns fall away where a float could not hold them.
    const CommandLine turned = Parse({"--azimuth", "720020", "--elevation", "-370"});
    // 720020 is 2000 turns and 20 degrees. -370 loses one turn and becomes -10, keeping its sign
    // rather than turning into 350.
    EXPECT_EQ(turned.view.azimuth, 20.0f);
    EXPECT_EQ(turned.view.elevation, -10.0f);
    // In the other order key 3, Bone, has to clear the points loaded from the file.
    const CommandLine key = Parse({"--table", "mine.json", "--table", "3"});
    EXPECT_FALSE(key.view.points);
    EXPECT_EQ(key.view.table, TransferTable::Bone);
}

// --slice-window is a view option of both programs, with or without a scan: a name --window takes
// or LOW,HIGH in the scan's units; --no-ct is a scan option like --ct.
TEST(CommandLine, SliceWindowIsAViewOptionOfBothProgramsAndNoCtAScanOption) {
    EXPECT_FALSE(Parse({}).view.sliceWindow);
    // LOW,HIGH becomes the width HIGH - LOW and the level halfway between: -100,300 gives 400 and
    // 100. Numbers may have an exponent, as 1e3 does.
    const struct {
        std::vector<const char*> arguments;
        const char* text;
    } cases[] = {
        {{"--slice-window", "brain"}, "W 80 L 40 HU"},
        {{"--slice-window", "soft"}, "W 400 L 40 HU"},
        {{"--slice-window", "bone"}, "W 1500 L 300 HU"},
        {{"--slice-window", "-100,300"}, "W 400 L 100 HU"},
        {{"render", "--output", "a.png", "--slice-window", "0,1e3"}, "W 1000 L 500 HU"},
    };
    for (const auto& row : cases) {
        const CommandLine line = Parse(row.arguments);
        // Stops here when no window was set, because the next check dereferences the optional.
        ASSERT_TRUE(line.view.sliceWindow) << row.text;
        EXPECT_EQ(line.view.sliceWindow->Text("HU"), row.text);
        // The slice window is not handed to the scan reader, which is why it needs no scan where
        // --ct alone is refused.
        EXPECT_TRUE(line.ScanArguments(0).empty());
    }
    EXPECT_EQ(Parse({"head.nrrd", "--no-ct"}).ScanArguments(0),
              (std::vector<std::string>{"--no-ct", "--", "head.nrrd"}));
}

TEST(CommandLine, WhatMakesNoSenseIsOneLine) {
    // The same option can be fine in one program and unknown in the other: --output belongs to
    // render and -geometry to the viewer. Render wants exactly one of --output and --output-dir,
    // so giving both and giving neither get the same message.
    const struct {
        std::vector<const char*> arguments;
        std::string reason;
    } cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"a.nii", "b.nii"}, "one scan at a time"},
        {{"--window"}, "--window needs a value"},
        {{"--ct"}, "no scan given"},
        {{"render", "--ct", "--output", "a.png"}, "no scan given"},
        {{"--size", "800"}, "--size 800: not WIDTHxHEIGHT"},
        {{"--size", "0x600"}, "sides from 1 to"},
        {{"--size", "800x600x3"}, "--size 800x600x3"},
        {{"--table", "7"}, "--table 7: not a whole number from 1 to 6"},
        {{"--table", "2.5"}, "--table 2.5"},
        {{"--table", "/nonexistent/t.json"}, "table file /nonexistent/t.json: no such file"},
        {{"render", "--table", "/nonexistent/t.json", "--output", "a.png"},
         "table file /nonexistent/t.json: no such file"},
        {{"--clock", "-1"}, "--clock -1"},
        {{"--azimuth", "nan"}, "--azimuth nan: not a number"},
        {{"--elevation", "12deg"}, "--elevation 12deg: not a number"},
        {{"--azimuth", "1e39"}, "--azimuth 1e39: not an angle from -1000000 to 1000000 degrees"},
        {{"--elevation", "-2e6"}, "--elevation -2e6: not an angle from"},
        {{"render", "--output", "a.png", "--azimuth", "1e308"}, "--azimuth 1e308: not an angle"},
        {{"--zoom", "21"}, "--zoom 21: not a factor from 1/3 to 20"},
        {{"--layout", "four"}, "--layout four: not single, quad, axial, coronal or sagittal"},
        {{"--layout"}, "--layout needs a value"},
        {{"--crop"}, "--crop needs a value"},
        {{"--slice-window"}, "--slice-window needs a value"},
        {{"--slice-window", "bones"},
         "--slice-window bones: not bone, soft, brain or LOW,HIGH with LOW below HIGH"},
        {{"--slice-window", "300,-100"}, "--slice-window 300,-100"},
        {{"--slice-window", "0,inf"}, "--slice-window 0,inf"},
        {{"--no-ct"}, "no scan given"},
        {{"--crop", "0:1,0:1"}, "--crop wants X0:X1,Y0:Y1,Z0:Z1"},
        {{"--crop", "0:1,0:1,0:2"}, "2 lies outside 0 to 1"},
        {{"--crop", "0:1,0.5:0.5,0:1"}, "the box is empty from front to back"},
        {{"--view", "/nonexistent/view.json"}, "view file /nonexistent/view.json: no such file"},
        {{"--output", "x.png"}, "unknown option --output"},
        {{"render"}, "render needs --output"},
        {{"render", "--output", "a.png", "--output-dir", "d"}, "render needs --output"},
        {{"render", "a", "b", "--output", "a.png"}, "several scans need --output-dir"},
        {{"render", "--output", "a.jpg"}, "--output a.jpg: a .png file"},
        {{"render", "--output", "a.mp4"}, "--output a.mp4: a .png file (or .mp4 with --turntable)"},
        {{"render", "--output", "a.png", "--turntable", "0"}, "--turntable 0"},
        {{"render", "--output", "a.png", "-geometry", "9x9"}, "unknown option -geometry"},
    };
    for (const auto& badCase : cases) {
        try {
            // An exception other than invalid_argument would leave the loop and fail the test at
            // once, with the later rows not run.
            Parse(badCase.arguments);
            // Neither fatal nor thrown, so the remaining rows still run. The reason text tells
            // which row was accepted.
            ADD_FAILURE() << "accepted: " << badCase.reason;
        } catch (const std::invalid_argument& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(badCase.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace Corvane
