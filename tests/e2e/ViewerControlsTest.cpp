// The keys, the wheel, Shift + drag, saving, quitting, resizing and idling of the real viewer on
// the head phantom, driven with xdotool. Frames are counted by the soak run's frame counter; with
// a still table the viewer draws one frame per input and then nothing.
#include "ViewerSession.h"
#include "support/OverlayReference.h"

#include "corvane/render/Render.h"
#include "corvane/scene/CropBox.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/VolumeCuts.h"

#include "support/ImageComparison.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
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

// White text in the top left corner, where the table's name and the hint go (line 0, rows 10 to
// 28 from the top), and the lines below it, 18 rows apart.
int LabelPixels(const Image& window, int line = 0) {
    int count = 0;
    const int top = window.Height() - 10 - 18 * line;
    for (int y = top - 18; y < top; ++y) {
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

// The picture a run of the viewer saved, as its output names it.
Image SavedPicture(const std::string& output, const std::filesystem::path& directory) {
    std::smatch match;
    const std::regex saved("Saved the picture to (.*/corvane-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.png)\n");
    if (!std::regex_search(output, match, saved)) {
        ADD_FAILURE() << "no picture saved: " << output;
        return Image(1, 1);
    }
    const std::filesystem::path path = match[1].str();
    EXPECT_EQ(path.parent_path(), std::filesystem::canonical(directory));
    return ReadPng(path);
}

// Where the viewer shows a crop box of the phantom at start-up: the viewer's own logic with its
// own matrices.
CropBoxHandles StartUpHandles(const CropBox& box) {
    const Scene scene;
    VolumeCuts cuts;
    cuts.SetBox(box);
    return cuts.Handles(Render::ProjectionMatrix() * scene.GetViewMatrix() * scene.GetModelMatrix(),
                        ViewerSession::WindowWidth, ViewerSession::WindowHeight);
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

    void Start(const std::vector<std::string>& arguments = {}) {
        m_session.StartWithArguments(
            arguments, {std::string("LD_PRELOAD=") + CORVANE_FRAME_COUNTER,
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
    const Image picture = SavedPicture(m_session.Output(), m_directory.Path());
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

// The box's edges and handles show with c; a drag of the patient's left face (on the right)
// leftwards cuts the head there and leaves every pixel left of the cut as it was. With the box
// shown the saved picture is still the window, and a still table draws nothing while nothing
// happens.
TEST_F(ViewerControlsTest, DraggingACropBoxHandleCutsOnlyItsSide) {
    Start();
    // The pointer, which the screen shows, stays beside the compared part.
    m_session.Xdotool({"mousemove", "700", "580"});
    const Image start = Key("3");
    const Image shown = Key("c");
    EXPECT_GT(CountDifferences(shown, start, 0, 110, 800, 450), 500) << "edges and handles";

    const CropBoxHandles handles = StartUpHandles(CropBox());
    const int x = static_cast<int>(std::floor(handles.Handles()[1].x));
    const int y = static_cast<int>(std::floor(handles.Handles()[1].y));
    const int toX = x - 150;
    const Image dragged =
        Still({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mousemove",
               std::to_string(x - 50), std::to_string(y), "mousemove", std::to_string(toX),
               std::to_string(y), "mouseup", "1", "mousemove", "700", "580"});
    const long still = Frames();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Frames(), still) << "no frames while nothing changes";
    const Image saved = Key("s");
    EXPECT_TRUE(ImagesMatch(SavedPicture(m_session.Output(), m_directory.Path()), saved, 0.0, 0.0));

    // The box as the viewer moved it, its cut face between these columns.
    CropBox moved;
    moved.MoveFace(1, 1.0f + handles.FractionChange(1, toX - x, 0));
    const CropBoxHandles after = StartUpHandles(moved);
    EXPECT_NEAR(after.Handles()[1].x, toX + 0.5f, 3.0f) << "the face followed the pointer";
    float cutLeft = std::numeric_limits<float>::max();
    float cutRight = 0.0f;
    for (int corner = 1; corner < 8; corner += 2) {
        cutLeft = std::min(cutLeft, after.Corners()[corner].x);
        cutRight = std::max(cutRight, after.Corners()[corner].x);
    }
    const Image hidden = Key("c");
    const int left = static_cast<int>(cutLeft) - 2;
    const int right = static_cast<int>(cutRight) + 3;
    // Below the top-left lines, which now name the crop. A ray's direction comes from the smaller
    // proxy box, which rounding may move by a level.
    EXPECT_TRUE(ImagesMatch(Crop(hidden, 0, 110, left, 430), Crop(start, 0, 110, left, 430),
                            1.5 / 255, 0.1 / 255))
        << "left of the cut";
    EXPECT_GT(CountDifferences(hidden, start, right, 110, 800 - right, 430), 1000)
        << "right of the cut, the patient's left side went";
    EXPECT_EQ(LabelPixels(start, 1), 0);
    EXPECT_GT(LabelPixels(hidden, 1), 100) << "the crop's line under the table's name";

    // Shift + c gives back the whole volume.
    const Image whole = Key("C");
    EXPECT_TRUE(
        ImagesMatch(Crop(whole, 0, 110, 800, 490), Crop(start, 0, 110, 800, 490), 0.0, 0.0));
}

// p hides the half in front of the middle; Ctrl + wheel and Page Up / Page Down move the plane a
// voxel a notch or a key, there and back; Shift + p keeps the other side; p again removes it.
TEST_F(ViewerControlsTest, ClipPlaneKeysAndControlWheel) {
    Start();
    m_session.Xdotool({"mousemove", "700", "580"});
    const Image start = Key("3");
    const Image cut = Key("p");
    EXPECT_GT(CountDifferences(cut, start, 0, 110, 800, 450), 1000);
    EXPECT_GT(LabelPixels(cut, 1), 50) << "the plane's line";
    const long still = Frames();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Frames(), still) << "no frames while nothing changes";

    // Ctrl is held a moment before the first notch and after the last, so that each has it.
    const Image deeper = Still({"keydown", "ctrl", "sleep", "0.2", "click", "--repeat", "12",
                                "--delay", "50", "4", "sleep", "0.2", "keyup", "ctrl"});
    EXPECT_GT(CountDifferences(deeper, cut, 0, 110, 800, 450), 500);
    const Image back = Still({"keydown", "ctrl", "sleep", "0.2", "click", "--repeat", "12",
                              "--delay", "50", "5", "sleep", "0.2", "keyup", "ctrl"});
    // Above the overlay, whose frame time changes.
    const auto picture = [](const Image& window) { return Crop(window, 0, 110, 800, 490); };
    EXPECT_TRUE(ImagesMatch(picture(back), picture(cut), 0.0, 0.0)) << "there and back";
    // A key at a time, each after the frame of the one before: a burst of them on a busy machine
    // lost some.
    const auto pressTwelveTimes = [this](const std::string& key) {
        Image window = Key(key);
        for (int press = 1; press < 12; ++press) {
            window = Key(key);
        }
        return window;
    };
    const Image paged = pressTwelveTimes("Next");
    EXPECT_TRUE(ImagesMatch(picture(paged), picture(deeper), 0.0, 0.0))
        << "Page Down as the wheel away";
    const Image pagedBack = pressTwelveTimes("Prior");
    EXPECT_TRUE(ImagesMatch(picture(pagedBack), picture(cut), 0.0, 0.0))
        << "Page Up as the wheel towards you";

    const Image flipped = Key("P");
    EXPECT_GT(CountDifferences(flipped, cut, 0, 110, 800, 450), 1000);
    const Image removed = Key("p");
    EXPECT_TRUE(ImagesMatch(picture(removed), picture(start), 0.0, 0.0));
}

// --crop 0:0.5,0:1,0:1 keeps the patient's right half, on the viewer's left at start-up.
TEST_F(ViewerControlsTest, CropOnTheCommandLineKeepsThePatientsRightHalf) {
    Start({"--crop", "0:0.5,0:1,0:1"});
    m_session.Xdotool({"mousemove", "700", "580"});
    const Image right = Key("3");
    const int middle = ViewerSession::WindowWidth / 2;
    int leftOfMiddle = 0;
    int rightOfMiddle = 0;
    for (int y = 110; y < 560; ++y) {
        for (int x = 0; x < ViewerSession::WindowWidth; ++x) {
            const bool head = !IsBackground(right.At(x, y));
            leftOfMiddle += head && x < middle - 1 ? 1 : 0;
            rightOfMiddle += head && x > middle + 1 ? 1 : 0;
        }
    }
    EXPECT_GT(leftOfMiddle, 10000);
    EXPECT_EQ(rightOfMiddle, 0);
    EXPECT_GT(LabelPixels(right, 1), 100) << "the crop's line";
    EXPECT_EQ(m_session.ErrorOutput(), "");
}

} // namespace
} // namespace Corvane::Testing
