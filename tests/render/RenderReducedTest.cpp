#include "DefaultView.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"
#include "support/GlReadBack.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::DefaultView;
using Testing::GlReadBack;
using Testing::Image;
using Testing::ImagesMatch;
using Testing::SyntheticVolume;

const int Steps = 400;

// A ball with a soft edge in faint noise, off centre so that a flipped or shifted picture shows.
SyntheticVolume BallVolume() {
    return SyntheticVolume(40, 44, 36, [](double x, double y, double z) {
        const double noise = 25.0 + 20.0 * std::sin(71.0 * x + 29.0 * y) * std::cos(43.0 * z);
        const double radius =
            std::sqrt((x - 0.4) * (x - 0.4) + (y - 0.55) * (y - 0.55) + (z - 0.35) * (z - 0.35));
        const double density =
            radius < 0.3 ? 70.0 + 180.0 * std::min(1.0, (0.3 - radius) / 0.12) : noise;
        return static_cast<unsigned char>(std::lround(density));
    });
}

// What linear filtering of the small picture over the whole window gives, with its edge pixels
// repeated beyond it.
Image ScaledUp(const Image& small, int width, int height) {
    Image scaled(width, height);
    const auto texel = [&](int x, int y) {
        return small.At(std::clamp(x, 0, small.Width() - 1), std::clamp(y, 0, small.Height() - 1));
    };
    for (int y = 0; y < height; ++y) {
        const double v = (y + 0.5) * small.Height() / height - 0.5;
        const int below = static_cast<int>(std::floor(v));
        const double up = v - below;
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) * small.Width() / width - 0.5;
            const int left = static_cast<int>(std::floor(u));
            const double right = u - left;
            const auto blend = [&](double Image::Rgb::*channel) {
                return (1 - up) * ((1 - right) * texel(left, below).*channel +
                                   right * texel(left + 1, below).*channel) +
                       up * ((1 - right) * texel(left, below + 1).*channel +
                             right * texel(left + 1, below + 1).*channel);
            };
            scaled.Set(
                x, y,
                {blend(&Image::Rgb::red), blend(&Image::Rgb::green), blend(&Image::Rgb::blue)});
        }
    }
    return scaled;
}

class RenderReducedTest : public Testing::RenderFixture {
protected:
    RenderReducedTest() : m_volume(BallVolume()), m_table(m_scene.BuildTransferFunction()) {}

    void Start(float orbitDegrees) {
        const DefaultView camera(orbitDegrees);
        NewRender().Init(m_volume.Voxels(), m_volume.Width(), m_volume.Height(), m_volume.Depth(),
                         m_table, 256, Step, Steps, camera.CameraInModelSpace(), camera.View(),
                         camera.Model(), Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    }

    Image FullFrame(int width, int height) {
        m_render->Reshape(width, height);
        return DrawFrame(width, height);
    }

    Image ReducedFrame(int width, int height, int divisor) {
        m_render->Reshape(width, height);
        m_render->UpdateTransferFunction();
        m_render->Clear();
        m_render->DrawReduced(divisor);
        glFinish();
        return Image::FromBackBuffer(0, 0, width, height);
    }

    SyntheticVolume m_volume;
    Scene m_scene;
    boost::shared_array<float> m_table;
};

// The reduced frame is the picture the march draws at the smaller size, stretched over the whole
// window; sizes that do not divide evenly round the small picture up.
TEST_F(RenderReducedTest, ReducedFrameIsTheSmallPictureScaledUp) {
    const struct {
        float orbitDegrees;
        float clockStep;
        int width;
        int height;
        int divisor;
    } cases[] = {
        {0.0f, 0.0f, 160, 120, 2},
        {90.0f, 6.0f, 160, 120, 2},
        {217.0f, 4.0f, 163, 121, 2},
        {33.0f, 9.0f, 150, 111, 3},
    };
    for (const auto& view : cases) {
        SCOPED_TRACE("orbit " + std::to_string(view.orbitDegrees) + ", " +
                     std::to_string(view.width) + " x " + std::to_string(view.height) + " / " +
                     std::to_string(view.divisor));
        Start(view.orbitDegrees);
        m_scene.AnimateTransferFunction(view.clockStep);
        const int smallWidth = (view.width + view.divisor - 1) / view.divisor;
        const int smallHeight = (view.height + view.divisor - 1) / view.divisor;
        const Image small = FullFrame(smallWidth, smallHeight);
        const Image reduced = ReducedFrame(view.width, view.height, view.divisor);
        EXPECT_TRUE(
            ImagesMatch(reduced, ScaledUp(small, view.width, view.height), 3 * Level, Level));
        // And it is the full picture, only blurred: a flipped or shifted one would be far off.
        EXPECT_TRUE(ImagesMatch(reduced, FullFrame(view.width, view.height), 1.0, 12 * Level));
        m_render.reset();
    }
}

// Around the scaling, the program, the active unit, the matrix mode and the 2D texture binding
// are put back, unit 0 textures with the volume again for the overlay, and the next full frame is
// the one before it.
TEST_F(RenderReducedTest, FullFramesAfterAReducedOneAreUnchanged) {
    Start(0.0f);
    const Image before = FullFrame(160, 120);
    for (const GLenum activeUnit : {GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(activeUnit);
        glMatrixMode(GL_MODELVIEW);
        const GLint program = GlReadBack::Integer(GL_CURRENT_PROGRAM);
        ReducedFrame(160, 120, 2);
        EXPECT_EQ(GlReadBack::Integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(activeUnit));
        EXPECT_EQ(GlReadBack::Integer(GL_CURRENT_PROGRAM), program);
        EXPECT_EQ(GlReadBack::Integer(GL_MATRIX_MODE), GL_MODELVIEW);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(GlReadBack::Integer(GL_TEXTURE_BINDING_2D), 0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_3D));
        glActiveTexture(activeUnit);
        EXPECT_TRUE(ImagesMatch(FullFrame(160, 120), before, 0.0, 0.0));
    }
}

} // namespace
} // namespace Corvane
