#include "corvane/runner/Runner.h"
#include "corvane/render/VolumeReadBack.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/InteractionPace.h"

#include "corvane/scene/Scene.h"
#include "corvane/scene/StillTables.h"
#include "corvane/window/MouseState.h"
#include "support/GlReadBack.h"
#include "support/GlTestEnvironment.h"
#include "support/ImageComparison.h"
#include "support/OverlayReference.h"
#include "support/TemporaryWorkingDirectory.h"
#include "support/XScreen.h"

#include <GL/glew.h>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Corvane {
namespace {

using Testing::GlReadBack;
using Testing::Image;

constexpr int Width = 800;
constexpr int Height = 600;
constexpr int LeftButton = 0;
constexpr int ButtonDown = 0;
constexpr float StepSentinel = 0.5f;
constexpr int StepsSentinel = 7;

// Density 240 everywhere: the whole cube is visible, so the overlay lies partly over the volume.
// The animated table keeps some opacity from 206 to 254 through the whole sweep (255 itself is
// never given any).
void WriteSolidVolume(const Testing::TemporaryWorkingDirectory& directory) {
    directory.WriteFile("data/VisMale.raw", std::string(128 * 256 * 256, '\xf0'));
}

float UniformFloat(const char* name) {
    return GlReadBack::UniformFloats(name, 1)[0];
}

std::array<float, 3> UniformVector(const char* name) {
    const std::vector<float> values = GlReadBack::UniformFloats(name, 3);
    return {values[0], values[1], values[2]};
}

// GL hands matrices back column by column; Matrix4 keeps rows.
std::array<float, 16> UniformMatrixRows(const char* name) {
    const std::vector<float> columns = GlReadBack::UniformFloats(name, 16);
    std::array<float, 16> rows{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            rows[row * 4 + column] = columns[column * 4 + row];
        }
    }
    return rows;
}

std::array<float, 3> Components(const Vector3& vector) {
    return {vector.x, vector.y, vector.z};
}

std::array<float, 16> Rows(const Matrix4& matrix) {
    std::array<float, 16> rows{};
    std::copy(matrix.Data(), matrix.Data() + 16, rows.begin());
    return rows;
}

void SetStepSentinels() {
    glUniform1f(GlReadBack::UniformLocation("step"), StepSentinel);
    glUniform1i(GlReadBack::UniformLocation("steps"), StepsSentinel);
}

std::vector<float> TransferFunctionTexture() {
    std::vector<float> table(Scene::TransferFunctionFloats);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, table.data());
    return table;
}

// The texture keeps 8 bits per channel.
::testing::AssertionResult TablesMatch(const std::vector<float>& texture, const float* expected) {
    for (std::size_t index = 0; index < texture.size(); ++index) {
        if (std::abs(texture[index] - expected[index]) > 0.6f / 255.0f) {
            return ::testing::AssertionFailure()
                   << "float " << index << " (entry " << index / 4 << "): texture "
                   << texture[index] << ", table " << expected[index];
        }
    }
    return ::testing::AssertionSuccess();
}

struct SceneValues {
    float step;
    int steps;
    float animationTime;
    bool paused;
};

SceneValues ValuesOf(const Scene& scene) {
    return {scene.GetStep(), scene.GetSteps(), scene.GetAnimationTime(), scene.IsPaused()};
}

// A small solid volume, as a scan opened by name would give it, with the table it starts with.
class SolidVolumeSource : public IVolumeSource {
public:
    explicit SolidVolumeSource(TransferTable startTable) : m_startTable(startTable) {}

    Volume Load(const VolumeLimits&) override {
        const Volume::Size size = {16, 16, 16};
        boost::shared_array<unsigned char> voxels(new unsigned char[Volume::VoxelCount(size)]);
        std::fill_n(voxels.get(), Volume::VoxelCount(size), static_cast<unsigned char>(240));
        return Volume(size, {1.0f, 1.0f, 1.0f}, voxels);
    }
    TransferTable StartTable() const override { return m_startTable; }
    void BuildingTextures() override {}
    void Ready() override {}
    std::size_t MemoryBudget() const override { return SceneHandover::TextureMemoryBudget; }

private:
    TransferTable m_startTable;
};

// A solid volume whose crop box comes in, when asked for, as 8 x 8 x 8 voxels of density 100
// lying exactly in the box.
class DetailVolumeSource : public SolidVolumeSource {
public:
    using Fractions = std::array<double, 3>;

    DetailVolumeSource() : SolidVolumeSource(TransferTable::MaximumIntensity) {}

    void RequestDetail(const Fractions& low, const Fractions& high) override {
        requests.push_back({low, high});
        const bool whole = low == Fractions{0, 0, 0} && high == Fractions{1, 1, 1};
        m_waiting = !whole;
    }
    std::optional<Detail> TakeDetail() override {
        if (!DetailArrived()) {
            return std::nullopt;
        }
        m_waiting = false;
        const Volume::Size size = {8, 8, 8};
        boost::shared_array<unsigned char> voxels(new unsigned char[Volume::VoxelCount(size)]);
        std::fill_n(voxels.get(), Volume::VoxelCount(size), static_cast<unsigned char>(100));
        return Detail{Volume(size, {1.0f, 1.0f, 1.0f}, voxels), requests.back()[0],
                      requests.back()[1]};
    }

    bool DetailArrived() const override { return m_waiting && detailLanded; }

    // A finer whole volume, 32 voxels a side, once finerReady is set: taken once.
    std::optional<Volume> TakeFinerVolume() override {
        if (!finerReady || finerTaken) {
            return std::nullopt;
        }
        finerTaken = true;
        const Volume::Size size = {32, 32, 32};
        boost::shared_array<unsigned char> voxels(new unsigned char[Volume::VoxelCount(size)]);
        std::fill_n(voxels.get(), Volume::VoxelCount(size), static_cast<unsigned char>(240));
        return Volume(size, {0.5f, 0.5f, 0.5f}, voxels);
    }

    bool FinerVolumeArrived() const override { return finerReady && !finerTaken; }

    std::vector<std::array<Fractions, 2>> requests;
    // Whether the detail asked for has come in.
    bool detailLanded = true;
    bool finerReady = false;
    bool finerTaken = false;

private:
    bool m_waiting = false;
};

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Testing::GlTestEnvironment::ResetState();
        m_directory.CopyShaders();
        WriteSolidVolume(m_directory);
    }

    // Tests that look at uniforms and textures only draw into a few pixels, which keeps their
    // frames cheap.
    // A runner on source whose crop box, 0:0.5,0.25:1,0:1, has just been asked for in detail.
    static std::unique_ptr<Runner> AskingForTheBox(DetailVolumeSource& source) {
        auto runner = std::make_unique<Runner>(Width, Height, &source);
        runner->Init();
        runner->Reshape(8, 6);
        runner->Frame(0.1f);
        runner->GetCuts().SetBox(CropBox::Parse("0:0.5,0.25:1,0:1"));
        runner->Frame(0.1f);
        return runner;
    }

    std::unique_ptr<Runner> StartedRunner(int width = Width, int viewportWidth = 8,
                                          int viewportHeight = 6) {
        auto runner = std::make_unique<Runner>(width, Height);
        runner->Init();
        runner->Reshape(viewportWidth, viewportHeight);
        return runner;
    }

    Testing::TemporaryWorkingDirectory m_directory;
};

TEST_F(RunnerTest, MenuHasTheEightEntriesInIdOrder) {
    const Runner runner(Width, Height);
    const std::vector<std::string> labels = {"Increase Step",
                                             "Decrease Step",
                                             "Increase Step Number",
                                             "Decrease Step Number",
                                             "Increase Animation Time",
                                             "Decrease Animation Time",
                                             "Pause",
                                             "Play"};
    const std::vector<GlutWrapper::MenuEntry>& entries = runner.GetMenuEntries();
    ASSERT_EQ(entries.size(), labels.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(entries[index].label, labels[index]);
        EXPECT_EQ(entries[index].id, static_cast<int>(index));
    }
}

// Each id changes its scene value, and ids 0 to 3 also pass the new value to the shader at once.
TEST_F(RunnerTest, EveryMenuIdDoesItsRow) {
    const Scene defaults;
    const SceneValues start = ValuesOf(defaults);
    const struct {
        int id;
        SceneValues expected;
        bool setsStep;
        bool setsSteps;
    } rows[] = {
        {0, {start.step + 0.0001f, 1000, 15.0f, false}, true, false},
        {1, {start.step - 0.0001f, 1000, 15.0f, false}, true, false},
        {2, {start.step, 1000, 15.0f, false}, false, true},
        {3, {start.step, 975, 15.0f, false}, false, true},
        {4, {start.step, 1000, 15.0f + 0.1f, false}, false, false},
        {5, {start.step, 1000, 15.0f - 0.1f, false}, false, false},
        {6, {start.step, 1000, 15.0f, true}, false, false},
        {7, {start.step, 1000, 15.0f, false}, false, false},
        {-1, start, false, false},
        {8, start, false, false},
        {1000, start, false, false},
        {INT_MIN, start, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("id " + std::to_string(row.id));
        const std::unique_ptr<Runner> runner = StartedRunner();
        SetStepSentinels();
        runner->MenuSelected(row.id);
        const SceneValues now = ValuesOf(runner->GetScene());
        EXPECT_EQ(now.step, row.expected.step);
        EXPECT_EQ(now.steps, row.expected.steps);
        EXPECT_EQ(now.animationTime, row.expected.animationTime);
        EXPECT_EQ(now.paused, row.expected.paused);
        EXPECT_EQ(UniformFloat("step"), row.setsStep ? now.step : StepSentinel);
        EXPECT_EQ(GlReadBack::UniformInt("steps"), row.setsSteps ? now.steps : StepsSentinel);
    }
}

TEST_F(RunnerTest, PlayAfterPauseResumes) {
    const std::unique_ptr<Runner> runner = StartedRunner();
    runner->MenuSelected(6);
    runner->MenuSelected(6);
    runner->MenuSelected(7);
    EXPECT_FALSE(runner->GetScene().IsPaused());
}

// At a limit the scene refuses the change, and the uniform is still set again to its value.
TEST_F(RunnerTest, StepUniformsAreSetAgainAtTheirLimits) {
    const struct {
        int id;
        std::function<bool(const Scene&)> canMove;
        bool isStep;
    } limits[] = {
        {0, [](const Scene& s) { return s.CanIncreaseStep(); }, true},
        {1, [](const Scene& s) { return s.CanDecreaseStep(); }, true},
        {2, [](const Scene& s) { return s.CanIncreaseStepNumber(); }, false},
        {3, [](const Scene& s) { return s.CanDecreaseStepNumber(); }, false},
    };
    for (const auto& limit : limits) {
        SCOPED_TRACE("id " + std::to_string(limit.id));
        const std::unique_ptr<Runner> runner = StartedRunner();
        while (limit.canMove(runner->GetScene())) {
            runner->MenuSelected(limit.id);
        }
        const SceneValues atLimit = ValuesOf(runner->GetScene());
        SetStepSentinels();
        runner->MenuSelected(limit.id);
        const SceneValues after = ValuesOf(runner->GetScene());
        EXPECT_EQ(after.step, atLimit.step);
        EXPECT_EQ(after.steps, atLimit.steps);
        if (limit.isStep) {
            EXPECT_EQ(UniformFloat("step"), atLimit.step);
        } else {
            EXPECT_EQ(GlReadBack::UniformInt("steps"), atLimit.steps);
        }
    }
}

// The texture must hold the table as this frame's animation left it: animate, then upload.
TEST_F(RunnerTest, FrameAnimatesTheTableBeforeUploadingIt) {
    const std::unique_ptr<Runner> runner = StartedRunner();
    Scene reference;
    const boost::shared_array<float> table = reference.BuildTransferFunction();
    const std::vector<float> initial(table.get(), table.get() + Scene::TransferFunctionFloats);
    glActiveTexture(GL_TEXTURE1);
    ASSERT_TRUE(TablesMatch(TransferFunctionTexture(), initial.data()));

    const float frameTimes[] = {0.5f, 3.0f, 0.02f};
    for (const float frameTime : frameTimes) {
        SCOPED_TRACE("frame of " + std::to_string(frameTime) + " s");
        runner->Frame(frameTime);
        reference.AnimateTransferFunction(frameTime);
        EXPECT_TRUE(TablesMatch(TransferFunctionTexture(), table.get()));
    }
    EXPECT_FALSE(TablesMatch(TransferFunctionTexture(), initial.data()))
        << "the animation should have changed the table";
}

// Camera, model matrix and box reach the shader every frame, whatever the uniforms held before;
// the mouse moves the camera with the latest frame's time, and the shader learns it next frame.
TEST_F(RunnerTest, FrameSendsTheSceneToTheShaderAndTheMouseUsesTheLatestFrameTime) {
    const std::unique_ptr<Runner> runner = StartedRunner();
    const Scene& scene = runner->GetScene();
    const Vector3 start = scene.GetCameraModelPosition();

    // Before any frame the elapsed time is 0: a left drag turns nothing.
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, ButtonDown, 110, 100, 100, 100));
    EXPECT_EQ(Components(scene.GetCameraModelPosition()), Components(start));

    glUniform3f(GlReadBack::UniformLocation("xCameraPosition"), 9.0f, 9.0f, 9.0f);
    glUniform3f(GlReadBack::UniformLocation("bboxMin"), 9.0f, 9.0f, 9.0f);
    glUniform3f(GlReadBack::UniformLocation("bboxMax"), 9.0f, 9.0f, 9.0f);
    const std::vector<float> nines(16, 9.0f);
    glUniformMatrix4fv(GlReadBack::UniformLocation("viewMatrix"), 1, GL_FALSE, nines.data());
    glUniformMatrix4fv(GlReadBack::UniformLocation("modelMatrix"), 1, GL_FALSE, nines.data());
    runner->Frame(1.0f);
    EXPECT_EQ(UniformVector("xCameraPosition"), Components(start));
    EXPECT_EQ(UniformVector("bboxMin"), Components(scene.GetBboxMin()));
    EXPECT_EQ(UniformVector("bboxMax"), Components(scene.GetBboxMax()));
    EXPECT_EQ(UniformMatrixRows("viewMatrix"), Rows(scene.GetViewMatrix()));
    EXPECT_EQ(UniformMatrixRows("modelMatrix"), Rows(scene.GetModelMatrix()));

    // One second per frame turns the camera by 90 degrees per event.
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, ButtonDown, 120, 100, 110, 100));
    const Vector3 turned = scene.GetCameraModelPosition();
    EXPECT_NEAR(turned.x, 2.5f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.5f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.5f, 1e-5f);
    EXPECT_EQ(UniformVector("xCameraPosition"), Components(start)) << "sent before the frame";

    runner->Frame(0.02f);
    EXPECT_EQ(UniformVector("xCameraPosition"), Components(turned));
    EXPECT_EQ(UniformMatrixRows("viewMatrix"), Rows(scene.GetViewMatrix()));
}

TEST_F(RunnerTest, ReshapeSetsTheViewport) {
    const std::unique_ptr<Runner> runner = StartedRunner(Width, Width, Height);
    runner->Reshape(640, 480);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

// What the screen shows after a frame: the background where the cube is not (cleared), the cube
// (drawn after the clear) and the six lines exactly in blue on top of it (written after the
// volume), all visible (swapped). A runner made 630 wide and then reshaped to the window's 800
// puts the lines 230 pixels from the window's right edge, at x = 570, partly over the cube.
TEST_F(RunnerTest, FrameClearsDrawsWritesTheOverlayOverTheVolumeAndSwaps) {
    const int runnerWidth = 630;
    Testing::OverlayReference reference(Width - 230);
    const std::unique_ptr<Runner> runner = StartedRunner(runnerWidth, Width, Height);
    // The first text after start-up is drawn with the volume texture still on (see the
    // reference); a second frame shows the overlay as every later one does.
    runner->Frame(14.0f);
    const std::array<std::string, 6> lines = {
        "Frame time: 0.25s",     "Animation time:15s",      "Step size: 0.001",
        "Number of steps: 1000", "Density window: 50, 255", "Density window width: 206"};
    std::vector<Image> expectedBands;
    for (int line = 0; line < 6; ++line) {
        expectedBands.push_back(reference.LineBand(line, lines[static_cast<std::size_t>(line)]));
    }
    const Image::Rgb background = reference.Background();

    glutShowWindow();
    XSync(glXGetCurrentDisplay(), False);
    glutMainLoopEvent();
    runner->Frame(0.25f);
    XSync(glXGetCurrentDisplay(), False);
    const Testing::XScreen screen(std::getenv("DISPLAY"));
    const Image window = screen.Capture(0, 0, Width, Height);
    glutHideWindow();
    glutMainLoopEvent();

    const auto isBackground = [&background](const Image::Rgb& pixel) {
        return pixel.red == background.red && pixel.green == background.green &&
               pixel.blue == background.blue;
    };
    EXPECT_TRUE(isBackground(window.At(2, 2)));
    EXPECT_TRUE(isBackground(window.At(Width - 3, Height - 3)));
    const Image::Rgb middle = window.At(Width / 2, Height / 2);
    EXPECT_FALSE(isBackground(middle));
    EXPECT_GT(middle.red, middle.blue) << "the volume should be at the red end of the sweep";

    for (int line = 0; line < 6; ++line) {
        const Image& expected = expectedBands[static_cast<std::size_t>(line)];
        const int bottom = Testing::OverlayReference::BandBottom(line);
        for (int y = 0; y < expected.Height(); ++y) {
            for (int x = 0; x < expected.Width(); ++x) {
                const Image::Rgb& want = expected.At(x, y);
                const Image::Rgb& got = window.At(reference.Left() + x, bottom + y);
                const bool wantText = !isBackground(want);
                const bool gotText = got.red == 0.0 && got.green == 0.0 && got.blue == 1.0;
                ASSERT_EQ(gotText, wantText)
                    << "line " << line + 1 << " pixel (" << x << ", " << y << ") shows "
                    << got.red * 255 << ", " << got.green * 255 << ", " << got.blue * 255;
            }
        }
    }
    int volumeInBands = 0;
    for (int y = Testing::OverlayReference::BandBottom(5);
         y < Testing::OverlayReference::BandBottom(0) + 15; ++y) {
        for (int x = reference.Left(); x < Width; ++x) {
            const Image::Rgb& pixel = window.At(x, y);
            const bool text = pixel.red == 0.0 && pixel.green == 0.0 && pixel.blue == 1.0;
            volumeInBands += !text && !isBackground(pixel) ? 1 : 0;
        }
    }
    EXPECT_GT(volumeInBands, 1000) << "the lines should lie partly over the volume";
}

// Keys 2 to 6 reach the shader on the next frame: the still table's entries in the texture, the
// maximum-intensity switch and the density window; key 1 brings the animated table back.
TEST_F(RunnerTest, TableKeysReachTheShaderOnTheNextFrame) {
    const std::unique_ptr<Runner> runner = StartedRunner();
    const struct {
        unsigned char key;
        TransferTable table;
    } rows[] = {{'2', TransferTable::Skin},
                {'3', TransferTable::Bone},
                {'4', TransferTable::SkinOverBone},
                {'5', TransferTable::SoftTissue},
                {'6', TransferTable::MaximumIntensity}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("key ") + static_cast<char>(row.key));
        runner->KeyPressed(row.key);
        runner->MouseEvent(GlutWrapper::MouseState(1, ButtonDown, 390, 300, 400, 300));
        runner->Frame(0.5f);
        EXPECT_EQ(runner->GetScene().GetTable(), row.table);
        std::vector<float> expected(Scene::TransferFunctionFloats);
        StillTables::Write(row.table, 47, 252, expected.data());
        glActiveTexture(GL_TEXTURE1);
        EXPECT_TRUE(TablesMatch(TransferFunctionTexture(), expected.data()));
        EXPECT_EQ(GlReadBack::UniformInt("maximumIntensity"),
                  row.table == TransferTable::MaximumIntensity ? 1 : 0);
        EXPECT_EQ(UniformFloat("densityWindowMin"), 47.0f);
        EXPECT_EQ(UniformFloat("densityWindowMax"), 252.0f);
        runner->MouseEvent(GlutWrapper::MouseState(1, ButtonDown, 400, 300, 390, 300));
    }
    runner->KeyPressed('1');
    runner->Frame(0.0f);
    EXPECT_EQ(GlReadBack::UniformInt("maximumIntensity"), 0);
    EXPECT_FALSE(runner->GetScene().TableHoldsStill());
}

// t opens the editor on the table shown; a click on its plot adds a point and the next frame's
// texture holds the edited table; Delete removes the point again, w writes the table, and once t
// closes the editor a press at the bottom of the window turns the view as before.
TEST_F(RunnerTest, TheTableEditorEditsTheTableTheShaderReads) {
    const std::unique_ptr<Runner> runner = StartedRunner(Width, Width, Height);
    runner->KeyPressed('3');
    runner->KeyPressed('t');
    const TableEditor& editor = runner->GetTableEditor();
    ASSERT_TRUE(editor.IsOpen());
    EXPECT_EQ(editor.Table().Name(), "bone");
    const std::size_t pointCount = editor.Table().Points().size();

    const int x = static_cast<int>(editor.XOf(100.0));
    const int y = Height - static_cast<int>(editor.YOf(0.5f));
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, ButtonDown, x, y, x, y));
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, 1, x, y, x, y));
    ASSERT_EQ(editor.Table().Points().size(), pointCount + 1);
    ASSERT_TRUE(runner->GetScene().ShownPoints());
    EXPECT_EQ(*runner->GetScene().ShownPoints(), editor.Table());
    EXPECT_NEAR(runner->GetScene().TransferFunction()[4 * 100 + 3], 0.5f, 0.02f);
    runner->Frame(0.1f);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(
        TablesMatch(TransferFunctionTexture(), runner->GetScene().TransferFunction().get()));

    runner->KeyPressed(127);
    EXPECT_EQ(editor.Table().Points().size(), pointCount);
    EXPECT_EQ(runner->GetScene().ShownPoints()->Points().size(), pointCount);
    runner->KeyPressed('w');
    std::size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        written += entry.path().filename().string().rfind("corvane-table-", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(written, 1u);

    runner->KeyPressed('t');
    EXPECT_FALSE(editor.IsOpen());
    const Vector3 eye = runner->GetScene().GetCamera().Position();
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, ButtonDown, x, y, x, y));
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, ButtonDown, x + 20, y, x, y));
    EXPECT_NE(runner->GetScene().GetCamera().Position().x, eye.x);
}

// The animated table needs every frame; a still one only a frame after something that may
// change the picture. A pointer moving with no button down changes nothing.
// Draws a frame with the window shown and reads it back from the screen after the swap; the
// lower right, where the frame time changes, is left out.
Image FrameOnScreen(Runner& runner, float elapsedTime) {
    glutShowWindow();
    XSync(glXGetCurrentDisplay(), False);
    glutMainLoopEvent();
    runner.Frame(elapsedTime);
    XSync(glXGetCurrentDisplay(), False);
    const Testing::XScreen screen(std::getenv("DISPLAY"));
    const Image window = screen.Capture(0, 0, Width - 240, Height);
    glutHideWindow();
    glutMainLoopEvent();
    return window;
}

// A middle drag takes the window left and back: the frames while it moves are reduced, blurring
// the cube's edges, and once it rests the full picture is as before.
TEST_F(RunnerTest, MovingInputDrawsReducedFramesUntilItRests) {
    constexpr int MiddleButton = 1;
    const std::unique_ptr<Runner> runner = StartedRunner(Width, Width, Height);
    runner->MenuSelected(6);
    FrameOnScreen(*runner, 0.1f);
    const Image still = FrameOnScreen(*runner, 0.1f);
    runner->MouseEvent(GlutWrapper::MouseState(MiddleButton, ButtonDown, 390, 300, 400, 300));
    runner->MouseEvent(GlutWrapper::MouseState(MiddleButton, ButtonDown, 400, 300, 390, 300));
    EXPECT_EQ(runner->GetScene().GetDensityWindowMin(), 50);
    const Image moving = FrameOnScreen(*runner, 0.1f);
    EXPECT_TRUE(runner->NeedsFrame()) << "until the input has rested";
    const Image rested = FrameOnScreen(*runner, 0.3f);
    EXPECT_GT(Testing::ImageComparison(moving, still).MaxError(), 0.1)
        << "a reduced frame blurs the cube's edges";
    EXPECT_TRUE(Testing::ImagesMatch(moving, still, 1.0, 12.0 / 255));
    EXPECT_TRUE(Testing::ImagesMatch(rested, still, 0.0, 0.0));
}

TEST_F(RunnerTest, AStillTableAsksForFramesOnlyAfterInputs) {
    const std::unique_ptr<Runner> runner = StartedRunner();
    runner->Frame(0.1f);
    EXPECT_TRUE(runner->NeedsFrame()) << "animated";
    runner->KeyPressed('3');
    EXPECT_TRUE(runner->NeedsFrame()) << "the new table is not drawn yet";
    runner->Frame(0.1f);
    EXPECT_FALSE(runner->NeedsFrame());

    // Inputs that move the view ask for reduced frames until they have rested, then one full frame:
    // three frames of 0.1 s for a rest of 0.3 s. Others ask for one frame.
    const struct {
        std::function<void(Runner&)> input;
        int frames;
    } inputs[] = {
        {[](Runner& r) {
             r.MouseEvent(GlutWrapper::MouseState(LeftButton, ButtonDown, 5, 0, 0, 0));
         },
         3},
        {[](Runner& r) { r.MouseWheel(-1); }, 3},
        {[](Runner& r) { r.SpecialKeyPressed(100); }, 3},
        {[](Runner& r) { r.KeyPressed('h'); }, 1},
        {[](Runner& r) { r.KeyPressed('c'); }, 1},
        {[](Runner& r) { r.KeyPressed('p'); }, 1},
        {[](Runner& r) { r.ControlWheel(1); }, 3},
        {[](Runner& r) { r.SpecialKeyPressed(105); }, 3},
        {[](Runner& r) { r.KeyPressed('P'); }, 1},
        {[](Runner& r) { r.KeyPressed('C'); }, 1},
        {[](Runner& r) { r.MenuSelected(2); }, 1},
        {[](Runner& r) { r.Reshape(8, 6); }, 1},
    };
    for (std::size_t input = 0; input < std::size(inputs); ++input) {
        inputs[input].input(*runner);
        int frames = 0;
        while (runner->NeedsFrame() && frames < 10) {
            runner->Frame(0.1f);
            ++frames;
        }
        EXPECT_EQ(frames, inputs[input].frames) << "input " << input;
    }
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, 1, 30, 40, 20, 40));
    EXPECT_FALSE(runner->NeedsFrame()) << "passive motion";
    runner->KeyPressed('1');
    runner->Frame(0.1f);
    EXPECT_TRUE(runner->NeedsFrame()) << "animated again";
}

// The crop box and the clip plane reach the shader with every frame, in model space.
TEST_F(RunnerTest, TheCutsReachTheShaderOnTheNextFrame) {
    const std::unique_ptr<Runner> runner = StartedRunner();
    runner->Frame(0.1f);
    EXPECT_EQ(UniformVector("cropMin"), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(UniformVector("cropMax"), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(GlReadBack::UniformFloats("clipPlane", 4), (std::vector<float>{0, 0, 0, 1}));

    runner->GetCuts().SetBox(CropBox::Parse("0:0.5,0.25:1,0:1"));
    runner->KeyPressed('p');
    runner->SpecialKeyPressed(105);
    runner->Frame(0.1f);
    // The first axis runs from the patient's right, against the volume's x.
    EXPECT_EQ(UniformVector("cropMin"), (std::array<float, 3>{0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(UniformVector("cropMax"), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    const ClipPlane::KeptSide kept = runner->GetCuts().Plane().Kept();
    EXPECT_EQ(GlReadBack::UniformFloats("clipPlane", 4),
              (std::vector<float>{kept[0], kept[1], kept[2], kept[3]}));
    EXPECT_NEAR(kept[3], -(0.5f + 1.0f / 256), 1e-6f) << "a voxel beyond the middle";
}

// The crop box is asked for in the volume's own fractions; its detail replaces the volume, placed
// in the box, until the slice planes show (or the box changes), and the volume comes back whole.
TEST_F(RunnerTest, TheCropBoxComesInDetailAndTheWholeVolumeComesBack) {
    DetailVolumeSource source;
    const std::unique_ptr<Runner> runner = AskingForTheBox(source);
    ASSERT_FALSE(source.requests.empty());
    EXPECT_EQ(source.requests.back()[0], (DetailVolumeSource::Fractions{0.5, 0.25, 0.0}));
    EXPECT_EQ(source.requests.back()[1], (DetailVolumeSource::Fractions{1.0, 1.0, 1.0}));
    runner->Frame(0.1f);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{8.0f, 8.0f, 8.0f}));
    EXPECT_EQ(UniformVector("volumeBoxMin"), (std::array<float, 3>{0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(VolumeReadBack::Densities({8, 8, 8}),
              std::vector<unsigned char>(8 * 8 * 8, static_cast<unsigned char>(100)));

    const std::size_t asked = source.requests.size();
    runner->KeyPressed('g');
    runner->Frame(0.1f);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{16.0f, 16.0f, 16.0f}));
    EXPECT_EQ(UniformVector("volumeBoxMin"), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(VolumeReadBack::Densities({16, 16, 16}),
              std::vector<unsigned char>(16 * 16 * 16, static_cast<unsigned char>(240)));
    ASSERT_EQ(source.requests.size(), asked + 1) << "the detail in flight is called off";
    EXPECT_EQ(source.requests.back()[1], (DetailVolumeSource::Fractions{1.0, 1.0, 1.0}));

    runner->KeyPressed('g');
    runner->Frame(0.1f);
    runner->Frame(0.1f);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{8.0f, 8.0f, 8.0f}));
    runner->KeyPressed('C');
    runner->Frame(0.1f);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{16.0f, 16.0f, 16.0f}));
}

// A finer whole level that comes in while the box's detail shows waits behind it: the detail
// stays, and is not asked for again; once the box goes, the finer level comes in.
TEST_F(RunnerTest, AFinerLevelWaitsWhileTheBoxShowsItsDetail) {
    DetailVolumeSource source;
    const std::unique_ptr<Runner> runner = AskingForTheBox(source);
    runner->Frame(0.1f);
    ASSERT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{8.0f, 8.0f, 8.0f}));
    const std::size_t asked = source.requests.size();

    source.finerReady = true;
    runner->Frame(0.1f);
    runner->Frame(0.1f);
    EXPECT_FALSE(source.finerTaken);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{8.0f, 8.0f, 8.0f}));
    EXPECT_EQ(source.requests.size(), asked);

    runner->KeyPressed('C');
    runner->Frame(0.1f);
    runner->Frame(0.1f);
    EXPECT_TRUE(source.finerTaken);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{32.0f, 32.0f, 32.0f}));
}

// Frames until the runner asks for none, at most ten.
int Settle(Runner& runner) {
    int frames = 0;
    while (runner.NeedsFrame() && frames < 10) {
        runner.Frame(0.1f);
        ++frames;
    }
    return frames;
}

// A level or a box that lands while the viewer waits for input asks for the frame that shows it,
// and no more; a finer level that waits behind the box's detail asks for none until the box goes.
TEST_F(RunnerTest, ALevelOrABoxLandingWithNoInputAsksForTheFrameThatShowsIt) {
    DetailVolumeSource source;
    source.detailLanded = false;
    const std::unique_ptr<Runner> runner = AskingForTheBox(source);
    // A key of no command: the hint goes, which would otherwise ask for frames while it fades.
    runner->KeyPressed(' ');
    ASSERT_LT(Settle(*runner), 10);
    ASSERT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{16.0f, 16.0f, 16.0f}));

    source.detailLanded = true;
    EXPECT_TRUE(runner->NeedsFrame()) << "the box's detail";
    EXPECT_EQ(Settle(*runner), 1);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{8.0f, 8.0f, 8.0f}));

    source.finerReady = true;
    EXPECT_FALSE(runner->NeedsFrame()) << "a level behind the box's detail";
    runner->KeyPressed('C');
    ASSERT_LT(Settle(*runner), 10);
    EXPECT_TRUE(source.finerTaken);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{32.0f, 32.0f, 32.0f}));

    DetailVolumeSource levels;
    Runner levelRunner(Width, Height, &levels);
    levelRunner.Init();
    levelRunner.Reshape(8, 6);
    levelRunner.KeyPressed(' ');
    ASSERT_LT(Settle(levelRunner), 10);
    levels.finerReady = true;
    EXPECT_TRUE(levelRunner.NeedsFrame()) << "a finer level";
    EXPECT_EQ(Settle(levelRunner), 1);
    EXPECT_TRUE(levels.finerTaken);
    EXPECT_EQ(UniformVector("volumeSize"), (std::array<float, 3>{32.0f, 32.0f, 32.0f}));
}

// A scan opened by name starts with its source's still table, draws nothing more once nothing
// changes, and the reset key brings that table back rather than the sweep.
TEST_F(RunnerTest, AVolumeSourceStartsWithItsTableAndResetReturnsToIt) {
    for (const TransferTable startTable :
         {TransferTable::SkinOverBone, TransferTable::MaximumIntensity}) {
        SCOPED_TRACE(StillTables::Name(startTable));
        SolidVolumeSource source(startTable);
        Runner runner(Width, Height, &source);
        runner.Init();
        runner.Reshape(8, 6);
        EXPECT_EQ(runner.GetScene().GetTable(), startTable);
        runner.KeyPressed('1');
        runner.Frame(0.1f);
        EXPECT_FALSE(runner.GetScene().TableHoldsStill());

        runner.KeyPressed('r');
        runner.Frame(0.1f);
        EXPECT_EQ(runner.GetScene().GetTable(), startTable);
        EXPECT_EQ(GlReadBack::UniformInt("maximumIntensity"),
                  startTable == TransferTable::MaximumIntensity ? 1 : 0);
        // The start's reduced frames give way to the full picture once the pace rests.
        runner.Frame(static_cast<float>(InteractionPace::RestSeconds));
        EXPECT_FALSE(runner.NeedsFrame()) << "a still table draws nothing while nothing changes";
    }
}

// A volume with a slice window of its own, as a scan opened by name has.
class SliceWindowVolumeSource : public SolidVolumeSource {
public:
    SliceWindowVolumeSource() : SolidVolumeSource(TransferTable::Bone) {}
    std::optional<WindowLevel> SliceWindow() const override { return WindowLevel(100.0, 50.0); }
};

// In four-up a Ctrl + left drag moves the window of the view it starts in: the axial view's (top
// left) the slice window, the 3D view's (top right) the tables'. Over the volume's 0 to 255 a pixel
// moves either by 255 / 1024.
TEST_F(RunnerTest, ACtrlDragMovesTheWindowOfTheViewItStartsIn) {
    SliceWindowVolumeSource source;
    Runner runner(800, 600, &source);
    runner.Init();
    runner.Frame(0.1f);
    runner.KeyPressed('l');
    ASSERT_EQ(runner.GetViews().GetLayout(), ViewLayout::Quad);
    ASSERT_TRUE(runner.GetScene().SliceWindow());
    const WindowLevel tables = runner.GetScene().GetWindowLevel();
    const auto controlDrag = [&runner](int fromX, int fromY, int toX, int toY) {
        runner.MouseEvent(
            GlutWrapper::MouseState(LeftButton, ButtonDown, fromX, fromY, fromX, fromY, false, true));
        runner.MouseEvent(
            GlutWrapper::MouseState(LeftButton, ButtonDown, toX, toY, fromX, fromY, false, true));
        runner.MouseEvent(GlutWrapper::MouseState(LeftButton, 1, toX, toY, toX, toY, false, true));
        runner.Frame(0.1f);
    };
    const double perPixel = 255.0 / 1024.0;

    controlDrag(200, 150, 220, 140);
    EXPECT_DOUBLE_EQ(runner.GetScene().SliceWindow()->Width(), 50.0 + 20 * perPixel);
    EXPECT_DOUBLE_EQ(runner.GetScene().SliceWindow()->Level(), 100.0 + 10 * perPixel);
    EXPECT_EQ(runner.GetScene().GetWindowLevel().Width(), tables.Width());
    EXPECT_EQ(runner.GetScene().GetWindowLevel().Level(), tables.Level());
    EXPECT_EQ(runner.GetViews().GetCrosshair().Point(),
              Crosshair::Centre(runner.GetViews().VolumeSize()));

    const WindowLevel slices = *runner.GetScene().SliceWindow();
    controlDrag(600, 150, 560, 150);
    EXPECT_DOUBLE_EQ(runner.GetScene().GetWindowLevel().Width(), tables.Width() - 40 * perPixel);
    EXPECT_EQ(runner.GetScene().SliceWindow()->Width(), slices.Width());
    EXPECT_EQ(runner.GetScene().SliceWindow()->Level(), slices.Level());
}

// The image with the lines at the top left out of comparisons: the status line, and the table's
// line that it pushes down.
Image WithoutStatusRows(Image image) {
    const int statusRows = 80;
    for (int y = image.Height() - statusRows; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            image.Ignore(x, y);
        }
    }
    return image;
}

// A solid volume whose status line the test sets, as a loading level's progress would change it.
class StatusVolumeSource : public SolidVolumeSource {
public:
    StatusVolumeSource() : SolidVolumeSource(TransferTable::MaximumIntensity) {}
    std::string StatusText() const override { return status; }

    std::string status;
};

// A frame asked for by the status line alone draws the picture kept from the last full frame
// instead of marching again: a change to the scene that no input announced stays unseen until
// one does. The kept picture is the full frame's, pixel for pixel.
TEST_F(RunnerTest, AFrameForTheStatusLineAloneShowsTheKeptPicture) {
    StatusVolumeSource source;
    Runner runner(Width, Height, &source);
    runner.Init();
    runner.Reshape(Width, Height);
    runner.MenuSelected(6);
    for (int frame = 0; frame < 10 && runner.NeedsFrame(); ++frame) {
        runner.Frame(static_cast<float>(InteractionPace::RestSeconds));
    }
    ASSERT_FALSE(runner.NeedsFrame());
    const Image full = FrameOnScreen(runner, 0.1f);

    // Behind the runner's back: half the cube cropped away.
    runner.GetCuts().SetBox(CropBox::Parse("0:0.5,0:1,0:1"));
    source.status = "loading level 0: 5 %";
    std::this_thread::sleep_for(Runner::StatusInterval);
    EXPECT_TRUE(runner.NeedsFrame());
    const Image kept = FrameOnScreen(runner, 0.1f);
    EXPECT_FALSE(runner.NeedsFrame());
    source.status = "loading level 0: 6 %";
    EXPECT_FALSE(runner.NeedsFrame()) << "the status line waits its interval";
    std::this_thread::sleep_for(Runner::StatusInterval);
    EXPECT_TRUE(runner.NeedsFrame());
    // The status line is the only difference: the picture's rows under it match exactly.
    EXPECT_GT(Testing::ImageComparison(kept, full).MaxError(), 0.1) << "the status line shows";
    EXPECT_TRUE(Testing::ImagesMatch(WithoutStatusRows(kept), full, 0.0, 0.0));

    runner.KeyPressed('o');
    runner.KeyPressed('o');
    const Image redrawn = FrameOnScreen(runner, 0.1f);
    EXPECT_GT(Testing::ImageComparison(WithoutStatusRows(redrawn), full).MaxError(), 0.1)
        << "an input redraws the picture with the scene as it is";
}

// A scan's full frame may take seconds: its first picture is drawn as a moving view's is, and the
// full one follows once the pace rests. The default volume's first frame is full.
TEST_F(RunnerTest, AScansFirstPictureComesReducedThenFull) {
    SolidVolumeSource source(TransferTable::MaximumIntensity);
    Runner runner(Width, Height, &source);
    runner.Init();
    runner.Reshape(Width, Height);
    // Pause: the hint goes, nothing else changes.
    runner.MenuSelected(6);
    const Image first = FrameOnScreen(runner, 0.1f);
    EXPECT_TRUE(runner.NeedsFrame()) << "the full picture is still to come";
    const Image rested = FrameOnScreen(runner, static_cast<float>(InteractionPace::RestSeconds));
    EXPECT_FALSE(runner.NeedsFrame());
    const Image again = FrameOnScreen(runner, 0.1f);
    EXPECT_GT(Testing::ImageComparison(first, rested).MaxError(), 0.1)
        << "a reduced frame blurs the cube's edges";
    EXPECT_TRUE(Testing::ImagesMatch(first, rested, 1.0, 12.0 / 255));
    EXPECT_TRUE(Testing::ImagesMatch(rested, again, 0.0, 0.0));

    const std::unique_ptr<Runner> plain = StartedRunner(Width, Width, Height);
    plain->MenuSelected(6);
    const Image plainFirst = FrameOnScreen(*plain, 0.1f);
    EXPECT_TRUE(Testing::ImagesMatch(plainFirst, FrameOnScreen(*plain, 0.1f), 0.0, 0.0))
        << "the default volume starts full";
}

// The hint spends frame time from the second frame on (the first one's holds the start-up) and
// goes at the first input; h shows and hides the help.
TEST_F(RunnerTest, HintFadesWithFrameTimeAndGoesAtTheFirstKey) {
    std::unique_ptr<Runner> runner = StartedRunner();
    runner->Frame(30.0f);
    EXPECT_EQ(runner->HintOpacity(), 1.0f) << "start-up time does not count";
    runner->Frame(5.0f);
    EXPECT_NEAR(runner->HintOpacity(), 0.5f, 1e-6f);

    runner = StartedRunner();
    runner->Frame(0.1f);
    EXPECT_FALSE(runner->HelpVisible());
    runner->SpecialKeyPressed(1);
    EXPECT_EQ(runner->HintOpacity(), 0.0f);
    EXPECT_TRUE(runner->HelpVisible());
    runner->KeyPressed('h');
    EXPECT_FALSE(runner->HelpVisible());
}

// Ctrl + Shift + left drag pans the 3D view and nothing else (neither the orbit nor the window of a
// Ctrl drag); the projection the shader reads follows; `z` makes the crop box fill the view.
TEST_F(RunnerTest, ControlShiftDragPansAndZFramesTheCropBox) {
    const std::unique_ptr<Runner> runner = StartedRunner(Width, Width, Height);
    runner->Frame(0.1f);
    const Vector3 eye = runner->GetScene().GetCamera().Position();
    const int windowMin = runner->GetScene().GetDensityWindowMin();
    runner->MouseEvent(
        GlutWrapper::MouseState(LeftButton, ButtonDown, 100, 100, 100, 100, true, true));
    runner->MouseEvent(
        GlutWrapper::MouseState(LeftButton, ButtonDown, 140, 120, 100, 100, true, true));
    runner->MouseEvent(GlutWrapper::MouseState(LeftButton, 1, 140, 120, 140, 120));
    EXPECT_EQ(runner->GetScene().GetFraming().Pan(),
              (std::array<float, 2>{2.0f * 40 / Width, -2.0f * 20 / Height}));
    EXPECT_EQ(runner->GetScene().GetCamera().Position().x, eye.x);
    EXPECT_EQ(runner->GetScene().GetCamera().Position().z, eye.z);
    EXPECT_EQ(runner->GetScene().GetDensityWindowMin(), windowMin);
    runner->Frame(0.1f);
    const std::array<float, 16> projection = UniformMatrixRows("projectionMatrix");
    EXPECT_EQ(projection, Rows(SceneHandover::Projection(runner->GetScene())));
    EXPECT_NE(projection, Rows(Render::ProjectionMatrix()));

    runner->GetCuts().SetBox(CropBox::Parse("0:0.25,0:0.25,0:0.25"));
    runner->KeyPressed('z');
    EXPECT_GT(runner->GetScene().GetFraming().Magnification(), 2.0f);
    runner->KeyPressed('r');
    EXPECT_EQ(runner->GetScene().GetFraming().Magnification(), 1.0f);
    EXPECT_EQ(runner->GetScene().GetFraming().Pan(), (std::array<float, 2>{0.0f, 0.0f}));
}

// The value under the pointer comes from the renderer's texture, voxel for voxel: on a volume whose
// densities say where they are, hovering over a slice view asks for a frame, and `x` and a click
// print the voxel's line.
TEST_F(RunnerTest, TheValueLineReadsTheVoxelUnderThePointerFromTheTexture) {
    std::string voxels(128 * 256 * 256, '\0');
    for (std::size_t z = 0; z < 256; ++z) {
        for (std::size_t y = 0; y < 256; ++y) {
            for (std::size_t x = 0; x < 128; ++x) {
                voxels[(z * 256 + y) * 128 + x] = static_cast<char>((x + 3 * y + 7 * z) % 256);
            }
        }
    }
    m_directory.WriteFile("data/VisMale.raw", voxels);
    const std::unique_ptr<Runner> runner = StartedRunner(Width, Width, Height);
    runner->KeyPressed('l');
    runner->Frame(0.1f);
    const struct {
        int x;
        int y;
    } pointers[] = {{200, 150}, {200, 450}, {620, 400}};
    for (const auto& pointer : pointers) {
        runner->MouseEvent(GlutWrapper::MouseState(LeftButton, 1, pointer.x, pointer.y, 0, 0));
        ASSERT_TRUE(runner->GetViews().PointAtPointer()) << pointer.x;
        EXPECT_TRUE(runner->NeedsFrame()) << "the line under the pointer";
        const ScanPoint point = *runner->GetViews().PointAtPointer();
        const long x = std::lround(point[0]);
        const long y = std::lround(point[1]);
        const long z = std::lround(point[2]);
        const std::string expected = "Pointer: " + std::to_string((x + 3 * y + 7 * z) % 256) +
                                     " at voxel (" + std::to_string(x) + ", " + std::to_string(y) +
                                     ", " + std::to_string(z) + ")\n";
        ::testing::internal::CaptureStdout();
        runner->KeyPressed('x');
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
        ::testing::internal::CaptureStdout();
        runner->MouseEvent(
            GlutWrapper::MouseState(LeftButton, ButtonDown, pointer.x, pointer.y, 0, 0));
        runner->MouseEvent(GlutWrapper::MouseState(LeftButton, 1, pointer.x, pointer.y, 0, 0));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected) << "a click";
        runner->Frame(0.1f);
    }
}

// A picture that cannot be saved costs one line on standard error, and the viewer goes on.
TEST_F(RunnerTest, AFailedSaveIsOneLineOnStandardErrorAndFramesGoOn) {
    const std::unique_ptr<Runner> runner = StartedRunner();
    const std::filesystem::path gone = m_directory.Path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    runner->KeyPressed('3');
    runner->KeyPressed('s');
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    runner->Frame(0.1f);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string output = ::testing::internal::GetCapturedStdout();
    std::filesystem::current_path(m_directory.Path());
    EXPECT_EQ(errors.rfind("Could not save the picture to ./corvane-", 0), 0u) << errors;
    EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(output, "");
    EXPECT_FALSE(runner->NeedsFrame()) << "the request is spent";
    runner->Frame(0.1f);
}

} // namespace
} // namespace Corvane
