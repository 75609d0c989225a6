/*
 * Runs the real viewer on a small synthetic volume and checks what appears on the screen: the
 * overlay's text, the background, the volume, the effect of menu choices and drags, and how
 * start-up fails. The tests of a running viewer start it, wait until the overlay reads as expected
 * and only then send input, so that nothing is sent before the first frame. Overlay text is
 * compared without tolerance with a reference drawing. The failure cases each spoil one thing in a
 * directory of their own and compare exit code and output. Image rows count from the bottom, while
 * captures and drags count from the top.
 */
#include "ViewerSession.h"
#include "support/OverlayReference.h"

#include "corvane/opengl/OpenglGpuProgram.h"
#include "corvane/opengl/OpenglGpuShader.h"
#include "corvane/platform/Utf8Text.h"
#include "support/ImageComparison.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing {
namespace {

// One byte per voxel, so a complete file holds 128 * 256 * 256 = 8388608 bytes, the number that
// the short-volume case expects in the viewer's message.
constexpr int VolumeWidth = 128;
constexpr int VolumeHeight = 256;
constexpr int VolumeDepth = 256;

// A ball in the middle and a block off to one side, so that turning the camera changes the
// picture; air everywhere else. Near the red end of its sweep the animated table leaves only
// densities from 206 up (the default width counter) opaque, so these stay visible throughout.
void WriteTestVolume(const std::filesystem::path& path) {
    std::vector<char> voxels(static_cast<std::size_t>(VolumeWidth) * VolumeHeight * VolumeDepth);
    std::size_t index = 0;
    for (int z = 0; z < VolumeDepth; ++z) {
        for (int y = 0; y < VolumeHeight; ++y) {
            // x runs fastest, then y, then z, and index just follows along; another nesting of the
            // loops would put the shapes along other axes.
            for (int x = 0; x < VolumeWidth; ++x, ++index) {
                // Voxel centres in the unit cube: x = 0 gives 0.5 / 128 = 0.004. A fraction spans
                // twice as many voxels along y and z as along x, so the ball's radius of 0.22 is
                // about 28 voxels along x and 56 along the other two axes.
                const double u = (x + 0.5) / VolumeWidth;
                const double v = (y + 0.5) / VolumeHeight;
                const double w = (z + 0.5) / VolumeDepth;
                const double distance = std::sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) +
                                                  (w - 0.5) * (w - 0.5));
                // Along x the block takes voxels 10 to 27 (10.5 / 128 = 0.082, 27.5 / 128 =
                // 0.215), along y and z 77 to 178. The ball begins at u = 0.5 - 0.22 = 0.28, so
                // the two never overlap.
                const bool inBlock =
                    u > 0.08 && u < 0.22 && v > 0.3 && v < 0.7 && w > 0.3 && w < 0.7;
                // Where char is signed, 240 becomes -16, whose byte is still 0xF0, so the file
                // holds the unsigned density.
                voxels[index] = static_cast<char>(distance < 0.22 ? 240 : (inBlock ? 225 : 0));
            }
        }
    }
    // An output stream creates a file but not its directory, so data must exist first.
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a viewer starts.
    std::ofstream(path, std::ios::binary)
        .write(voxels.data(), static_cast<std::streamsize>(voxels.size()));
}

using OverlayLines = std::array<std::string, 6>;

// Indexed by overlay line. Entry 0 is the frame time, which no fixed string can match, so it stays
// empty and comparisons begin at entry 1.
const OverlayLines DefaultLines = {"",
                                   "Animation time:15s",
                                   "Step size: 0.001",
                                   "Number of steps: 1000",
                                   "Density window: 50, 255",
                                   "Density window width: 206"};

// The region of the window that shows the volume: everything but the overlay's block.
int VolumeDifferences(const Image& first, const Image& second) {
    // Two rectangles leave the overlay out: the full width above its top line, and below that the
    // columns left of its text. Were the overlay included, the changing frame time would count as
    // a difference even while the picture is paused.
    const int overlayTop = OverlayReference::BandBottom(0) + OverlayReference::BandHeight;
    return CountDifferences(first, second, 0, overlayTop, ViewerSession::WindowWidth,
                            ViewerSession::WindowHeight - overlayTop) +
           CountDifferences(first, second, 0, 0, OverlayReference::TextLeft, overlayTop);
}

class ViewerEndToEndTest : public ::testing::Test {
protected:
    // Only prepares the files. The viewer is not started here, so a test must call Start before it
    // waits or sends input.
    ViewerEndToEndTest() : m_session(m_directory.Path()) {
        m_directory.CopyShaders();
        WriteTestVolume(m_directory.Path() / "data" / "VisMale.raw");
    }

    OverlayReference& Reference() {
        // Built on first use and then kept for the rest of the test, so references returned
        // earlier stay valid.
        if (!m_reference) {
            m_reference = std::make_unique<OverlayReference>();
        }
        return *m_reference;
    }

    // Lines 2 to 6 (the ones that do not depend on time) equal, pixel for pixel, the reference
    // drawing of the expected strings. picture holds the window from row `bottom` and column
    // `left` on.
    ::testing::AssertionResult OverlayShows(const Image& picture, const OverlayLines& lines,
                                            int left = 0, int bottom = 0) {
        for (int line = 1; line < 6; ++line) {
            const Image& expected = Reference().LineBand(line, lines[line]);
            const Image actual = Crop(picture, OverlayReference::TextLeft - left,
                                      OverlayReference::BandBottom(line) - bottom,
                                      OverlayReference::BandWidth, OverlayReference::BandHeight);
            const ::testing::AssertionResult match = ImagesMatch(actual, expected, 0.0, 0.0);
            if (!match) {
                return ::testing::AssertionFailure() << "line " << line + 1 << " is not \""
                                                     << lines[line] << "\": " << match.message();
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Polls just the lines that are compared; returns the whole window once they match.
    Image WaitForOverlay(const OverlayLines& lines) {
        const int blockBottom = OverlayReference::BandBottom(5);
        const int blockHeight =
            OverlayReference::BandBottom(1) + OverlayReference::BandHeight - blockBottom;
        // Turns a distance from the bottom into one from the top, as Capture takes it: in a window
        // 600 high, a block 90 high that starts at row 10 has its top at 600 - 10 - 90 = 500.
        const int blockTop = ViewerSession::WindowHeight - blockBottom - blockHeight;
        m_session.WaitUntil(
            [this, &lines, blockBottom](const Image& block) {
                return OverlayShows(block, lines, OverlayReference::TextLeft, blockBottom);
            },
            "the overlay to read \"" + lines[3] + "\", \"" + lines[4] + "\", \"" + lines[5] + "\"",
            [this, blockTop, blockHeight] {
                return m_session.Capture(OverlayReference::TextLeft, blockTop,
                                         OverlayReference::BandWidth, blockHeight);
            });
        // A new capture, taken after the one that matched, so it can show a later frame. That is
        // why callers compare the overlay in it once more.
        return m_session.Window();
    }

    // The order of these members matters: m_session is built from the path of m_directory, and
    // destruction runs backwards, so the session ends before its directory goes.
    TemporaryWorkingDirectory m_directory;
    ViewerSession m_session;
    std::unique_ptr<OverlayReference> m_reference;
};

TEST_F(ViewerEndToEndTest, ShowsTheVolumeOverTheBackgroundWithTheOverlay) {
    m_session.Start();
    const Image window = WaitForOverlay(DefaultLines);
    EXPECT_TRUE(OverlayShows(window, DefaultLines));

    const Image::Rgb background = Reference().Background();
    // 6 x 6 pixels at each corner, from the lower left, counter-clockwise.
    const int corners[4][2] = {{0, 0}, {794, 0}, {794, 594}, {0, 594}};
    // An exact comparison, which stops at the first wrong pixel. The squares at 794 and 594 end at
    // column 799 and row 599.
    for (const auto& corner : corners) {
        for (int y = corner[1]; y < corner[1] + 6; ++y) {
            for (int x = corner[0]; x < corner[0] + 6; ++x) {
                const Image::Rgb& pixel = window.At(x, y);
                ASSERT_TRUE(pixel.red == background.red && pixel.green == background.green &&
                            pixel.blue == background.blue)
                    << "corner pixel (" << x << ", " << y << ") is " << pixel.red * 255 << ", "
                    << pixel.green * 255 << ", " << pixel.blue * 255;
            }
        }
    }
    // Checks the reference colour itself, since the corners were only compared with it. One level
    // of tolerance is needed because 0.5 * 255 = 127.5 and 0.7 * 255 = 178.5 are not whole bytes.
    EXPECT_NEAR(background.red, 0.5, 1.0 / 255);
    EXPECT_NEAR(background.green, 0.5, 1.0 / 255);
    EXPECT_NEAR(background.blue, 0.7, 1.0 / 255);

    int volumePixels = 0;
    for (int y = 250; y < 350; ++y) {
        for (int x = 350; x < 450; ++x) {
            const Image::Rgb& pixel = window.At(x, y);
            volumePixels += (pixel.red != background.red || pixel.green != background.green ||
                             pixel.blue != background.blue)
                                ? 1
                                : 0;
        }
    }
    EXPECT_GT(volumePixels, 9000) << "of the 10000 pixels in the middle";

    // The first line's value changes from frame to frame; its label does not.
    const std::string label = "Frame time: ";
    // Glyphs are 9 pixels wide, so the 12 characters, with the trailing space, take 108 pixels;
    // the changing number starts right after them.
    const int labelWidth = 9 * static_cast<int>(label.size());
    const Image expectedLabel =
        Crop(Reference().LineBand(0, label), 0, 0, labelWidth, OverlayReference::BandHeight);
    const Image actualLabel =
        Crop(window, OverlayReference::TextLeft, OverlayReference::BandBottom(0), labelWidth,
             OverlayReference::BandHeight);
    EXPECT_TRUE(ImagesMatch(actualLabel, expectedLabel, 0.0, 0.0));
}

TEST_F(ViewerEndToEndTest, DecreaseStepNumberFromTheMenuShowsNineHundredSeventyFive) {
    m_session.Start();
    WaitForOverlay(DefaultLines);
    m_session.ChooseMenuEntry(3);
    OverlayLines lines = DefaultLines;
    // Only this line may change: 1000 - 25 = 975. The other entries keep their defaults and are
    // compared too.
    lines[3] = "Number of steps: 975";
    EXPECT_TRUE(OverlayShows(WaitForOverlay(lines), lines));
}

TEST_F(ViewerEndToEndTest, PauseFreezesTheVolumeALeftDragTurnsItAndPlayResumes) {
    m_session.Start();
    const Image first = WaitForOverlay(DefaultLines);
    // Shows that the picture does move before the pause; otherwise the equality below would also
    // hold for a viewer that never animates.
    m_session.WaitUntil([&first](const Image& now) { return VolumeDifferences(now, first) > 0; },
                        "the animation to change the picture");

    // Two changes of the frame-time line: the frame under way when the choice arrived, then one
    // that began after it.
    m_session.ChooseMenuEntry(6);
    const Image paused = m_session.WaitForFrames(2);
    const Image stillPaused = m_session.WaitForFrames(2);
    EXPECT_EQ(VolumeDifferences(paused, stillPaused), 0) << "the picture changed during the pause";

    m_session.Drag(1, 300, 300, 360, 300);
    // Frames while the view moves are drawn at reduced resolution; the full one follows once the
    // input has rested.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Image turned = m_session.WaitForFrames(2);
    EXPECT_GT(VolumeDifferences(turned, stillPaused), 1000) << "the left drag did not turn it";
    const Image turnedLater = m_session.WaitForFrames(2);
    EXPECT_EQ(VolumeDifferences(turned, turnedLater), 0) << "still paused after the drag";

    m_session.ChooseMenuEntry(7);
    // Compared with the last paused picture, not with the first: the drag has already made it
    // differ from the first, so that would prove nothing.
    m_session.WaitUntil(
        [&turnedLater](const Image& now) { return VolumeDifferences(now, turnedLater) > 0; },
        "the animation to resume after Play");
}

TEST_F(ViewerEndToEndTest, MiddleDragUpwardsWidensTheDensityWindow) {
    m_session.Start();
    WaitForOverlay(DefaultLines);
    m_session.Drag(2, 400, 300, 400, 260);
    OverlayLines lines = DefaultLines;
    // The drag goes from 300 up to 260. The lower end falls by 3 and the width grows by 6, while
    // the upper end still reads 255. The width shown is therefore not the span of the two ends,
    // which would be 255 - 47 + 1 = 209.
    lines[4] = "Density window: 47, 255";
    lines[5] = "Density window width: 212";
    EXPECT_TRUE(OverlayShows(WaitForOverlay(lines), lines));
}

// Polls a corner of where the window would be until the viewer ends, or a minute has passed
// (a viewer that hangs fails the exit check after); true if a frame (the background colour)
// ever showed there.
bool ShowedAFrameBeforeEnding(ViewerSession& session, const Image::Rgb& background) {
    bool showed = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The wait for the exit is also the pause between captures, 20 ms at most. The function can
    // return with the viewer still running, after a frame or after the minute, so the caller must
    // wait for the exit itself.
    while (!session.Viewer().WaitForExit(std::chrono::milliseconds(20)) &&
           std::chrono::steady_clock::now() < giveUp) {
        const Image::Rgb corner = session.Capture(2, 2, 1, 1).At(0, 0);
        showed = showed || (corner.red == background.red && corner.green == background.green &&
                            corner.blue == background.blue);
        if (showed) {
            break;
        }
    }
    return showed;
}

// The driver's log, as this process's identical Mesa writes it for the same file.
std::string CompileErrorMessage(const std::string& whenCompiled) {
    // Stays as it is if nothing is thrown, so the check of the prefix fails and prints this text.
    std::string message = whenCompiled;
    try {
        OpenglGpuShader shader(L"glsl\\pixelShader.psh", 1);
    } catch (const std::wstring& thrown) {
        message = ToUtf8String(thrown);
    }
    // With start position 0, rfind can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(message.rfind("[ERROR] Compiling shader error: ", 0), 0u) << message;
    return message;
}

std::string UndeclaredNameMessage() {
    // Makes sure the expected log is about the undeclared name, so that the case cannot pass on
    // some other compile error.
    const std::string message = CompileErrorMessage("the broken shader compiled");
    EXPECT_NE(message.find("undeclared"), std::string::npos) << message;
    return message;
}

// A log that is not UTF-8: the #error line quotes a Latin-1 byte back. The invalid byte becomes
// U+FFFD and the rest of the log stays.
std::string NonUtf8LogMessage() {
    const std::string message = CompileErrorMessage("the shader with a Latin-1 byte compiled");
    EXPECT_NE(message.find("#error caf\xEF\xBF\xBD is Latin-1"), std::string::npos) << message;
    return message;
}

// The driver's link log, as this process's Mesa writes it for the same files; it may run over
// several lines.
std::string LinkErrorMessage() {
    std::string message = "the program linked";
    try {
        // Both shaders have to compile for the linker to run; a compile error would carry another
        // prefix and fail the check below.
        OpenglGpuProgram program(L"glsl\\vertexShader.vsh", L"glsl\\pixelShader.psh");
    } catch (const std::wstring& thrown) {
        message = ToUtf8String(thrown);
    }
    EXPECT_EQ(message.rfind("[ERROR] Linking shader program error: ", 0), 0u) << message;
    return message;
}

std::function<std::string()> Text(const std::string& text) {
    // Gives fixed messages the same type as those computed from the driver. The text is captured
    // by copy, because the argument is gone by the time the function is called.
    return [text] { return text; };
}

TEST_F(ViewerEndToEndTest, StartUpFailuresEndWithStatusOneAndTheMessageBeforeAnyFrame) {
    const std::string brokenShader =
        "#version 120\nvoid main() {\n    gl_FragColor = vec4(undeclared);\n}\n";
    // Each case has a name for the trace, a step that spoils an otherwise complete directory,
    // extra environment for the viewer, and a function for the expected message. It is a function
    // because driver logs can be produced only once the spoilt shader is in place.
    const struct {
        const char* name;
        std::function<void(const TemporaryWorkingDirectory&)> prepare;
        std::vector<std::string> environment;
        std::function<std::string()> message;
    } cases[] = {
        {"missing volume",
         [](const TemporaryWorkingDirectory& d) { d.RemoveFile("data/VisMale.raw"); },
         {},
         Text("Volume data file not found: data/VisMale.raw")},
        {"short volume",
         [](const TemporaryWorkingDirectory& d) {
             d.WriteFile("data/VisMale.raw", std::string(1000, '\x40'));
         },
         {},
         Text("Volume data file too short: data/VisMale.raw holds 1000 bytes, 8388608 needed")},
        {"missing pixel shader",
         [](const TemporaryWorkingDirectory& d) { d.RemoveFile("glsl/pixelShader.psh"); },
         {},
         Text("[ERROR] Shader file couldn't be loaded. Method ReadSourceFile")},
        {"missing vertex shader",
         [](const TemporaryWorkingDirectory& d) { d.RemoveFile("glsl/vertexShader.vsh"); },
         {},
         Text("[ERROR] Shader file couldn't be loaded. Method ReadSourceFile")},
        {"pixel shader that does not compile",
         [&brokenShader](const TemporaryWorkingDirectory& d) {
             d.WriteFile("glsl/pixelShader.psh", brokenShader);
         },
         {},
         UndeclaredNameMessage},
        {"pixel shader whose log is not UTF-8",
         [](const TemporaryWorkingDirectory& d) {
             // 0xE9 would open a three-byte sequence in UTF-8, but a space follows it, so the byte
             // is invalid there.
             d.WriteFile("glsl/pixelShader.psh",
                         "#version 120\n#error caf\xE9 is Latin-1\nvoid main() {}\n");
         },
         {},
         NonUtf8LogMessage},
        {"vertex shader that compiles but does not link",
         [](const TemporaryWorkingDirectory& d) {
             // A function but no main: valid to compile, yet the linker finds no entry point for
             // the vertex stage.
             d.WriteFile("glsl/vertexShader.vsh",
                         "#version 120\nvec4 Unused() { return gl_Vertex; }\n");
         },
         {},
         LinkErrorMessage},
        {"fifo in place of the volume",
         [](const TemporaryWorkingDirectory& d) {
             // The volume must go first, as mkfifo fails on an existing name. Opening a fifo for
             // reading normally blocks until a writer comes, and none does here, so a viewer that
             // opened it that way would hang instead of reporting the error.
             d.RemoveFile("data/VisMale.raw");
             mkfifo((d.Path() / "data" / "VisMale.raw").c_str(), 0644);
         },
         {},
         Text("Volume data file is not a regular file: data/VisMale.raw")},
        {"context older than OpenGL 2.1",
         [](const TemporaryWorkingDirectory&) {},
         {"MESA_GL_VERSION_OVERRIDE=2.0"},
         Text("[ERROR] Opengl 2.1 required.")},
    };
    const Image::Rgb background = Reference().Background();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A directory and session for each case, so nothing spoilt carries over to the next; the
        // fixture's own session is not started in this test.
        TemporaryWorkingDirectory directory;
        directory.CopyShaders();
        WriteTestVolume(directory.Path() / "data" / "VisMale.raw");
        testCase.prepare(directory);
        // Must follow prepare, since the shader messages come from compiling or linking the files
        // as they are now.
        const std::string expected = testCase.message();

        ViewerSession session(directory.Path());
        session.Start(testCase.environment);
        EXPECT_FALSE(ShowedAFrameBeforeEnding(session, background));
        // Exit code and output are final only after the exit, so a viewer that is still running
        // ends the test here.
        ASSERT_TRUE(session.Viewer().WaitForExit(std::chrono::seconds(60)));
        EXPECT_EQ(session.Viewer().ExitCode(), 1);
        // The whole error output, with exactly one newline: a further warning or a repeated
        // message fails the case.
        EXPECT_EQ(session.ErrorOutput(), expected + "\n");
        EXPECT_EQ(session.Output(), "");
    }
}

} // namespace
} // namespace Corvane::Testing
