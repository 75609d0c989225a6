// The maximum-intensity march: grey by the density window, nothing outside the window, and the
// same picture whether it leaps over cells or not.
#include "DefaultView.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"
#include "support/GlTestEnvironment.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/TemporaryWorkingDirectory.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::DefaultView;
using Testing::GlTestEnvironment;
using Testing::Image;
using Testing::ImagesMatch;
using Testing::SyntheticVolume;
using Testing::TemporaryWorkingDirectory;

// A bright ball, a dimmer block and noisy air, so that windows can take in or leave out each.
SyntheticVolume MixedVolume() {
    // Noise stays within 0 to 30, the ball runs from 90 at its rim to 250 from 0.12 inwards, and
    // the block is flat. At radius 0.19 the ball has 90 + 160 * 0.06 / 0.12 = 170. Every density
    // therefore fits a byte.
    return SyntheticVolume(40, 44, 36, [](double x, double y, double z) {
        const double noise = 15.0 + 15.0 * std::sin(83.0 * x + 29.0 * y) * std::cos(47.0 * z);
        const double radius =
            std::sqrt((x - 0.4) * (x - 0.4) + (y - 0.55) * (y - 0.55) + (z - 0.5) * (z - 0.5));
        double density = noise;
        if (radius < 0.25) {
            density = 90.0 + 160.0 * std::min(1.0, (0.25 - radius) / 0.12);
        }
        // The ball reaches only to x = 0.65, so the block overwrites noise alone.
        if (x > 0.7 && x < 0.9 && y > 0.2 && y < 0.8 && z > 0.3 && z < 0.7) {
            density = 150.0;
        }
        return static_cast<unsigned char>(std::lround(density));
    });
}

// Holds one renderer at a time: Start builds it for a volume and an orbit, then DrawFrame can be
// called repeatedly with other windows on the same upload.
class RenderMaximumIntensityTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestEnvironment::ResetState();
        m_directory.CopyShaders();
        m_table = m_scene.BuildTransferFunction();
    }
    void TearDown() override {
        // Destroyed here rather than with the fixture's members, which would come only after the
        // GL state has been reset.
        m_render.reset();
        GlTestEnvironment::ResetState();
    }

    void Start(const SyntheticVolume& volume, float orbitDegrees) {
        const DefaultView camera(orbitDegrees);
        m_render = std::make_unique<Render>(GlTestEnvironment::WindowWidth,
                                            GlTestEnvironment::WindowHeight);
        // 400 steps of 0.004 cover 1.6, more than the 1.414 across a face of the unit cube.
        m_render->Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(), m_table,
                       256, 0.004f, 400, camera.CameraInModelSpace(), camera.View(), camera.Model(),
                       Vector3(0, 0, 0), Vector3(1, 1, 1));
        m_render->Reshape(ViewportWidth, ViewportHeight);
        m_render->SetMaximumIntensity(true);
    }

    // Sets both the window and the skipping on every call, so no frame depends on the one before
    // it. The picture is read from the back buffer, with no swap in between.
    Image DrawFrame(int windowMin, int windowMax, bool skipping) {
        m_render->SetDensityWindow(windowMin, windowMax);
        m_render->SetEmptySpaceSkipping(skipping);
        m_render->Clear();
        m_render->Draw();
        glFinish();
        return Image::FromBackBuffer(0, 0, ViewportWidth, ViewportHeight);
    }

    TemporaryWorkingDirectory m_directory;
    Scene m_scene;
    boost::shared_array<float> m_table;
    std::unique_ptr<Render> m_render;
};

bool IsBackground(const Image::Rgb& pixel) {
    return std::abs(pixel.red - 0.5) <= Level && std::abs(pixel.green - 0.5) <= Level &&
           std::abs(pixel.blue - 0.7) <= Level;
}

// Leaping over cells below the window, above it, or not above the maximum found never changes
// a pixel; every pixel is grey or the background.
TEST_F(RenderMaximumIntensityTest, LeapingKeepsThePictureExactlyAndItIsGrey) {
    // Against the volume's densities, 50..255 drops the air, 20..100 takes in its peaks and the
    // ball's rim, 140..160 brackets the block, and 240..250 leaves only the ball's core.
    const struct {
        int min;
        int max;
    } windows[] = {{50, 255}, {20, 100}, {120, 200}, {140, 160}, {240, 250}};
    for (const float orbit : {0.0f, 90.0f, 217.0f}) {
        Start(MixedVolume(), orbit);
        for (const auto& window : windows) {
            const std::string what = "orbit " + std::to_string(orbit) + ", window " +
                                     std::to_string(window.min) + ".." + std::to_string(window.max);
            const Image leaped = DrawFrame(window.min, window.max, true);
            const Image marched = DrawFrame(window.min, window.max, false);
            EXPECT_TRUE(ImagesMatch(leaped, marched, 0.0, 0.0)) << what;
            int grey = 0;
            for (int y = 0; y < marched.Height(); ++y) {
                for (int x = 0; x < marched.Width(); ++x) {
                    const Image::Rgb& pixel = marched.At(x, y);
                    // The background is itself not grey, so it must be passed over before the
                    // channels are compared.
                    if (IsBackground(pixel)) {
                        continue;
                    }
                    // An assertion, so the first coloured pixel ends the test instead of reporting
                    // thousands; TearDown still releases the renderer.
                    ASSERT_TRUE(pixel.red == pixel.green && pixel.green == pixel.blue)
                        << what << ": pixel (" << x << ", " << y << ") is " << pixel.red * 255
                        << ", " << pixel.green * 255 << ", " << pixel.blue * 255;
                    ++grey;
                }
            }
            EXPECT_GT(grey, 200) << what << ": a picture without grey proves nothing";
        }
        // Without this, the next Start would construct its renderer while the old one still
        // existed, since assignment destroys the old one last.
        m_render.reset();
    }
}

// Density 200 everywhere: the middle pixel shows 200 on the window's grey ramp, and nothing when
// the window lies above 200 (the cube's faces only blend 200 with the zero border).
TEST_F(RenderMaximumIntensityTest, GreyRunsFromBlackAtTheWindowsLowerEndToWhiteAtItsUpper) {
    Start(SyntheticVolume::Uniform(32, 200), 0.0f);
    // The expected grey is (200 - min) / (max - min): 100..250 gives 100 / 150, and 0..200 gives
    // 1, so the upper end itself still shows.
    const struct {
        int min;
        int max;
        double grey;
    } rows[] = {{100, 250, 100.0 / 150.0}, {0, 200, 1.0}, {150, 255, 50.0 / 105.0}};
    for (const auto& row : rows) {
        // The pixel is copied, as the temporary image is gone after this statement.
        const Image::Rgb middle =
            DrawFrame(row.min, row.max, true).At(ViewportWidth / 2, ViewportHeight / 2);
        EXPECT_NEAR(middle.red, row.grey, 1.5 * Level) << row.min << ".." << row.max;
        // Equal red and blue also rule out the background, whose red of 0.5 is near the last row's
        // 0.476.
        EXPECT_EQ(middle.red, middle.blue);
    }
    // 201 is the tightest lower end that excludes 200.
    EXPECT_TRUE(IsBackground(DrawFrame(201, 255, true).At(ViewportWidth / 2, ViewportHeight / 2)));
}

} // namespace
} // namespace Corvane
