// The keys, the wheel, Shift + drag, saving, quitting, resizing and idling of the real viewer on
// the head phantom, driven with xdotool. Frames are counted by the soak run's frame counter; with
// a still table the viewer draws one frame per input and then nothing.
#include "ViewerSession.h"
#include "support/OverlayReference.h"

#include "support/ImageComparison.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

// How long a still viewer must stay without frames to count as settled.
const std::chrono::milliseconds SettleTime(700);
const std::chrono::seconds FrameTimeout(120);

bool IsBackground(const Image::Rgb& pixel) {
    return std::abs(pixel.red - 0.5) <= 1.0 / 255 && std::abs(pixel.green - 0.5) <= 1.0 / 255 &&
           std::abs(pixel.blue - 0.7) <= 1.0 / 255;
}

// Pixels of the head, away from the overlay (bottom right) and the labels (top left).
int CountPixels(const Image& window, const std::function<bool(const Image::Rgb&)>& counts) {
    int count = 0;
    for (int y = 110; y < window.Height() - 40; ++y) {
        for (int x = 0; x < window.Width(); ++x) {
            count += counts(window.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

int HeadPixels(const Image& window) {
    return CountPixels(window, [](const Image::Rgb& pixel) { return !IsBackground(pixel); });
}

// Skin's colour, shaded or not: clearly redder than green.
int SkinPixels(const Image& window) {
    return CountPixels(window, [](const Image::Rgb& pixel) {
        return !IsBackground(pixel) && pixel.red - pixel.green > 0.12;
    });
}

// White text in the top left corner, where the table's name and the hint go.
int LabelPixels(const Image& window) {
    int count = 0;
    for (int y = window.Height() - 30; y < window.Height(); ++y) {
        for (int x = 0; x < 400; ++x) {
            const Image::Rgb& pixel = window.At(x, y);
            count += pixel.red > 0.95 && pixel.green > 0.95 && pixel.blue > 0.95 ? 1 : 0;
        }
    }
    return count;
}

Image ReadPng(const std::filesystem::path& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.string().c_str())) {
        ADD_FAILURE() << "not a PNG file: " << path << ": " << png.message;
        return Image(1, 1);
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    EXPECT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) << png.message;
    const int width = static_cast<int>(png.width);
    const int height = static_cast<int>(png.height);
    Image image(width, height);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* pixel =
                rgb.data() + 3 * (static_cast<std::size_t>(row) * width + x);
            image.Set(x, height - 1 - row, {pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0});
        }
    }
    return image;
}

class ViewerControlsTest : public ::testing::Test {
protected:
    ViewerControlsTest() : m_session(m_directory.Path()) {
        m_directory.CopyShaders();
        // The phantom program writes the head, as the soak run has it.
        const std::filesystem::path volume = m_directory.Path() / "data" / "VisMale.raw";
        EXPECT_EQ(ChildProcess::Run({CORVANE_PHANTOM, volume.string()}, ChildProcess::Options(),
                                    std::chrono::seconds(120)),
                  0);
    }

    void Start() {
        m_session.Start({std::string("LD_PRELOAD=") + CORVANE_FRAME_COUNTER,
                         "CORVANE_FRAME_COUNT_FILE=" + (m_directory.Path() / "frames").string()});
        WaitForFramesAbove(0);
    }

    long Frames() const {
        std::ifstream file(m_directory.Path() / "frames");
        long count = 0;
        file >> count;
        return count;
    }

    void WaitForFramesAbove(long count) {
        const auto deadline = std::chrono::steady_clock::now() + FrameTimeout;
        while (Frames() <= count) {
            ASSERT_FALSE(m_session.Viewer().HasExited()) << m_session.ErrorOutput();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no frame came";
            std::this_thread::sleep_for(50ms);
        }
    }

    // Sends an input, waits for the frame it causes and then until no frame came for a while;
    // returns the window as it stays.
    Image Still(const std::vector<std::string>& xdotool) {
        const long before = Frames();
        m_session.Xdotool(xdotool);
        WaitForFramesAbove(before);
        long seen = Frames();
        auto quietSince = std::chrono::steady_clock::now();
        const auto deadline = quietSince + FrameTimeout;
        while (std::chrono::steady_clock::now() - quietSince < SettleTime) {
            EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "frames keep coming";
            std::this_thread::sleep_for(50ms);
            if (Frames() != seen) {
                seen = Frames();
                quietSince = std::chrono::steady_clock::now();
            }
        }
        return m_session.Window();
    }

    Image Key(const std::string& key) { return Still({"key", key}); }

    TemporaryWorkingDirectory m_directory;
    ViewerSession m_session;
};

// Skin shows the skin; bone hides the skin's pixels and leaves only the skull, smaller; the
// maximum-intensity projection is grey. A still table is named at the top left; the animated
// one is not, and draws on without input.
TEST_F(ViewerControlsTest, TableKeysChangeThePicture) {
    Start();
    const Image skin = Key("2");
    const Image bone = Key("3");
    const Image layered = Key("4");
    const Image soft = Key("5");
    const Image projection = Key("6");

    EXPECT_GT(SkinPixels(skin), 20000);
    EXPECT_LT(SkinPixels(bone), 50);
    EXPECT_LT(HeadPixels(bone), HeadPixels(skin) - 5000) << "the skin's outline went";
    int skinBesideBone = 0;
    for (int y = 110; y < 560; ++y) {
        for (int x = 0; x < 800; ++x) {
            skinBesideBone += IsBackground(bone.At(x, y)) && !IsBackground(layered.At(x, y));
        }
    }
    EXPECT_GT(skinBesideBone, 5000) << "translucent skin around the bone";
    EXPECT_GT(CountPixels(soft, [](const Image::Rgb& p) { return p.red > 2 * p.blue; }), 10000)
        << "reddish soft tissue";
    EXPECT_GT(HeadPixels(projection), 20000);
    EXPECT_EQ(CountPixels(projection,
                          [](const Image::Rgb& p) {
                              return !IsBackground(p) && (p.red != p.green || p.green != p.blue);
                          }),
              0)
        << "every pixel of the projection is grey";
    for (const Image* still : {&skin, &bone, &layered, &soft, &projection}) {
        EXPECT_GT(LabelPixels(*still), 100) << "the table's name";
    }

    const long before = Frames();
    m_session.Xdotool({"key", "1"});
    WaitForFramesAbove(before + 3);
    EXPECT_EQ(LabelPixels(m_session.Window()), 0) << "no name for the default";
}

// The middle drag moves the window of a still table and redraws at once, and nothing outside
// the window shows: 26 narrowings take it to 128..177, above the skin (118) and below the bone
// (228 and up).
TEST_F(ViewerControlsTest, MiddleDragMovesTheWindowOfAStillTableAtOnce) {
    Start();
    const Image skin = Key("2");
    std::vector<std::string> drag = {"mousemove", "400", "200", "mousedown", "2"};
    for (int event = 1; event <= 26; ++event) {
        drag.insert(drag.end(), {"mousemove", "400", std::to_string(200 + 5 * event)});
    }
    drag.insert(drag.end(), {"mouseup", "2"});
    const Image narrowed = Still(drag);
    // Only the boundaries of the bone, where its density blends into the soft tissue's, pass
    // through the window: the skull's outline, smaller than the skin's.
    EXPECT_LT(HeadPixels(narrowed), HeadPixels(skin) - 5000);
}

// Frames drawn while a drag moves the window are reduced; once it rests the full picture comes
// back: a drag left and back again (the window's upper end starts at its limit) leaves the
// picture as it was before, pixel for pixel.
TEST_F(ViewerControlsTest, TheRestedPictureAfterADragIsTheStillOne) {
    Start();
    const Image start = Key("3");
    const Image rested =
        Still({"mousemove", "400", "300", "mousedown", "2", "mousemove", "390", "300", "mousemove",
               "400", "300", "mouseup", "2", "mousemove", "700", "580"});
    // The pointer, which the screen shows, ends beside the compared part, as at the start.
    EXPECT_TRUE(ImagesMatch(Crop(rested, 0, 0, 560, 600), Crop(start, 0, 0, 560, 600), 0.0, 0.0));
}

TEST_F(ViewerControlsTest, ArrowsShiftDragWheelAndResetMoveTheCamera) {
    Start();
    const Image start = Key("3");
    const Image right = Key("Right");
    EXPECT_GT(CountDifferences(right, start, 0, 110, 800, 450), 1000);
    const Image back = Key("Left");
    EXPECT_LT(CountDifferences(back, start, 0, 110, 800, 450), 50);
    const Image up = Key("Up");
    EXPECT_GT(CountDifferences(up, start, 0, 110, 800, 450), 1000);
    Key("Down");

    // A plain left drag straight down turns nothing; with Shift it turns the volume.
    const Image plain = Still(
        {"mousemove", "400", "200", "mousedown", "1", "mousemove", "400", "260", "mouseup", "1"});
    EXPECT_LT(CountDifferences(plain, start, 0, 110, 800, 450), 50);
    const Image shifted = Still({"mousemove", "400", "200", "keydown", "shift", "mousedown", "1",
                                 "mousemove", "400", "260", "mouseup", "1", "keyup", "shift"});
    EXPECT_GT(CountDifferences(shifted, start, 0, 110, 800, 450), 1000);

    // The wheel: away from the user zooms in, towards zooms out.
    m_session.Xdotool({"key", "r"});
    const int size = HeadPixels(Key("3"));
    const Image closer = Still({"click", "--repeat", "3", "--delay", "50", "4"});
    EXPECT_GT(HeadPixels(closer), size * 5 / 4);
    const Image farther = Still({"click", "--repeat", "8", "--delay", "50", "5"});
    EXPECT_LT(HeadPixels(farther), size * 4 / 5);

    m_session.Xdotool({"key", "r"});
    const Image reset = Key("3");
    EXPECT_TRUE(
        ImagesMatch(Crop(reset, 0, 110, 800, 450), Crop(start, 0, 110, 800, 450), 0.0, 0.0));
}

TEST_F(ViewerControlsTest, HelpKeyShowsAndHidesThePanel) {
    Start();
    const Image before = Key("3");
    const Image shown = Key("h");
    const int darkened = CountDifferences(shown, before, 0, 110, 450, 490);
    EXPECT_GT(darkened, 50000) << "the panel covers the top left";
    const Image hidden = Key("F1");
    EXPECT_EQ(CountDifferences(hidden, before, 0, 110, 800, 490), 0);
}

// The saved file holds what the screen shows, and its path is printed.
TEST_F(ViewerControlsTest, SavedPictureEqualsTheWindow) {
    Start();
    Key("3");
    const Image window = Key("s");
    const std::string output = m_session.Output();
    std::smatch match;
    const std::regex saved("Saved the picture to (.*/corvane-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.png)\n");
    ASSERT_TRUE(std::regex_search(output, match, saved)) << output;
    const std::filesystem::path path = match[1].str();
    EXPECT_EQ(path.parent_path(), std::filesystem::canonical(m_directory.Path()));
    const Image picture = ReadPng(path);
    ASSERT_EQ(picture.Width(), ViewerSession::WindowWidth);
    ASSERT_EQ(picture.Height(), ViewerSession::WindowHeight);
    EXPECT_TRUE(ImagesMatch(picture, window, 0.0, 0.0));
    EXPECT_EQ(m_session.ErrorOutput(), "");
}

// A view saved with v, rendered without a display at the same size, is the picture the viewer
// showed once o has hidden the overlay, pixel for pixel.
TEST_F(ViewerControlsTest, ASavedViewRendersToThePictureOnScreen) {
    Start();
    Key("4");
    Key("Right");
    Key("Up");
    Still({"mousemove", "400", "300", "click", "--repeat", "2", "4"});
    const Image withOverlay = Key("3");
    const Image withoutOverlay = Key("o");
    EXPECT_GT(CountDifferences(withOverlay, withoutOverlay, 560, 0, 240, 110), 500)
        << "o did not hide the statistics";
    EXPECT_GT(CountDifferences(withOverlay, withoutOverlay, 0, 560, 300, 40), 50)
        << "o did not hide the table's name";
    Key("v");
    Key("s");
    const std::string output = m_session.Output();
    std::smatch view;
    ASSERT_TRUE(std::regex_search(
        output, view, std::regex("Saved the view to (.*/corvane-view-[0-9]{8}-[0-9]{6}\\.json)\n")))
        << output;
    std::smatch picture;
    ASSERT_TRUE(std::regex_search(output, picture, std::regex("Saved the picture to (.*\\.png)\n")))
        << output;

    ChildProcess::Options options;
    options.workingDirectory = m_directory.Path();
    options.errorFile = m_directory.Path() / "render-errors.txt";
    ASSERT_EQ(ChildProcess::Run({"env", "-u", "DISPLAY", CORVANE_PROGRAM, "render", "--view",
                                 view[1].str(), "--output", "rendered.png"},
                                options, std::chrono::seconds(300)),
              0)
        << ReadFile(options.errorFile);
    const Image rendered = ReadPng(m_directory.Path() / "rendered.png");
    const Image shown = ReadPng(picture[1].str());
    ASSERT_EQ(rendered.Width(), ViewerSession::WindowWidth);
    ASSERT_EQ(rendered.Height(), ViewerSession::WindowHeight);
    EXPECT_TRUE(ImagesMatch(rendered, shown, 0.0, 0.0));
    EXPECT_TRUE(ImagesMatch(shown, withoutOverlay, 0.0, 0.0));
}

TEST_F(ViewerControlsTest, QAndEscapeQuitWithStatusZero) {
    for (const char* key : {"q", "Escape"}) {
        TemporaryWorkingDirectory directory;
        directory.CopyShaders();
        directory.WriteFile("data/VisMale.raw", std::string(128 * 256 * 256, '\x40'));
        ViewerSession session(directory.Path());
        session.Start();
        session.WaitForFrames(1);
        session.Xdotool({"key", key});
        ASSERT_TRUE(session.Viewer().WaitForExit(std::chrono::seconds(60))) << key;
        EXPECT_EQ(session.Viewer().ExitCode(), 0) << key;
    }
}

// After a resize the six lines keep 230 pixels from the right edge and their heights above the
// bottom edge.
TEST_F(ViewerControlsTest, OverlayFollowsTheRightEdgeAfterAResize) {
    Start();
    Key("3");
    const int width = 1000;
    const int height = 700;
    const Image resized = Still({"search", "--name", "Corvane", "windowsize", "%1",
                                 std::to_string(width), std::to_string(height)});
    const Image window = m_session.Capture(0, 0, width, height);
    OverlayReference reference;
    const std::vector<std::string> lines = {"",
                                            "Animation time:15s",
                                            "Step size: 0.001",
                                            "Number of steps: 1000",
                                            "Density window: 50, 255",
                                            "Density window width: 206"};
    for (int line = 1; line < 6; ++line) {
        const Image actual = Crop(window, width - 230, OverlayReference::BandBottom(line),
                                  OverlayReference::BandWidth, OverlayReference::BandHeight);
        EXPECT_TRUE(ImagesMatch(
            actual, reference.LineBand(line, lines[static_cast<std::size_t>(line)]), 0.0, 0.0))
            << "line " << line + 1;
    }
    EXPECT_GT(LabelPixels(window), 100) << "the table's name keeps to the top left";
}

// With a still table and nothing happening no frame is drawn; the animated table draws on.
TEST_F(ViewerControlsTest, StillTableDrawsNothingWithoutInput) {
    Start();
    Key("5");
    const long still = Frames();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Frames(), still);
    m_session.Xdotool({"mousemove", "100", "100", "mousemove", "300", "200"});
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(Frames(), still) << "moving the pointer changes nothing";

    m_session.Xdotool({"key", "1"});
    WaitForFramesAbove(still + 3);
}

} // namespace
} // namespace Corvane::Testing
