#include "DefaultView.h"
#include "RangeLayouts.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/DensityGradients.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/Render.h"
#include "corvane/render/VisibleDensityRuns.h"
#include "corvane/scene/Scene.h"
#include "support/GlReadBack.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::DefaultView;
using Testing::GlReadBack;
using Testing::Image;
using Testing::ImagesMatch;
using Testing::NamedRangeLayout;
using Testing::RangeLayouts;
using Testing::RenderFixture;
using Testing::SyntheticVolume;

const int Steps = 400;
const int ReducedDivisor = 3;

// Empty space of several kinds around material: air with faint noise, a ball with a soft edge, a
// thin dense plate and a hollow box, on a grid with odd sizes so that the cells at the far edges
// reach past the volume.
SyntheticVolume SkippingVolume() {
    return SyntheticVolume(38, 42, 30, [](double x, double y, double z) {
        const double noise = 20.0 + 20.0 * std::sin(91.0 * x + 37.0 * y) * std::cos(53.0 * z);
        const double radius =
            std::sqrt((x - 0.35) * (x - 0.35) + (y - 0.6) * (y - 0.6) + (z - 0.45) * (z - 0.45));
        double density = noise;
        if (radius < 0.22) {
            density = 60.0 + 190.0 * std::min(1.0, (0.22 - radius) / 0.1);
        }
        if (std::abs(y - 0.2) < 0.02 && x > 0.5) {
            density = 230.0;
        }
        const bool inHollowBox = x > 0.62 && x < 0.9 && y > 0.45 && y < 0.85 && z > 0.2 && z < 0.8;
        const bool inCavity = x > 0.68 && x < 0.84 && y > 0.51 && y < 0.79 && z > 0.26 && z < 0.74;
        if (inHollowBox && !inCavity) {
            density = 140.0;
        }
        return static_cast<unsigned char>(std::lround(density));
    });
}

struct View {
    const char* name;
    float orbitDegrees;
    Vector3 bboxMin;
    Vector3 bboxMax;
};

const View Views[] = {
    {"front", 0.0f, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)},
    {"side", 90.0f, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)},
    {"oblique", 217.0f, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)},
    {"clipped box", 33.0f, Vector3(0.1f, 0.15f, 0.05f), Vector3(0.8f, 0.9f, 0.95f)},
};

class RenderSkippingTest : public RenderFixture {
protected:
    RenderSkippingTest() : m_volume(SkippingVolume()) {}

    void SetUp() override {
        RenderFixture::SetUp();
        m_table = m_scene.BuildTransferFunction();
    }

    void Start(const View& view,
               const DensityRangeLevels::Layout& layout = DensityRangeLevels::Layout()) {
        const DefaultView camera(view.orbitDegrees);
        NewRender(layout).Init(m_volume.Voxels(), m_volume.Width(), m_volume.Height(),
                               m_volume.Depth(), m_table, 256, Step, Steps,
                               camera.CameraInModelSpace(), camera.View(), camera.Model(),
                               view.bboxMin, view.bboxMax);
        m_render->Reshape(ViewportWidth, ViewportHeight);
    }

    Image DrawFrame(bool skipping) {
        m_render->SetEmptySpaceSkipping(skipping);
        return RenderFixture::DrawFrame(ViewportWidth, ViewportHeight);
    }

    Image ReducedFrame(bool skipping) {
        m_render->SetEmptySpaceSkipping(skipping);
        m_render->UpdateTransferFunction();
        m_render->Clear();
        m_render->DrawReduced(ReducedDivisor);
        glFinish();
        return Image::FromBackBuffer(0, 0, ViewportWidth, ViewportHeight);
    }

    // Pixels whose colour is not the background's: a picture with none would prove nothing.
    static int DrawnPixels(const Image& image) {
        int drawn = 0;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const Image::Rgb& pixel = image.At(x, y);
                drawn += (std::abs(pixel.red - 0.5) > 2 * Level ||
                          std::abs(pixel.blue - 0.7) > 2 * Level)
                             ? 1
                             : 0;
            }
        }
        return drawn;
    }

    void ExpectSkippingKeepsThePicture(const std::string& what) {
        SCOPED_TRACE(what);
        const Image skipped = DrawFrame(true);
        const Image unskipped = DrawFrame(false);
        EXPECT_GT(DrawnPixels(unskipped), 100);
        EXPECT_TRUE(ImagesMatch(skipped, unskipped, Level, Level / 4));
    }

    void SetOnlyAlpha(const std::vector<int>& entries, float alpha) {
        for (int index = 0; index < 256; ++index) {
            const bool listed = std::find(entries.begin(), entries.end(), index) != entries.end();
            m_table[4 * index + 3] = listed ? alpha : 0.0f;
        }
    }

    SyntheticVolume m_volume;
    Scene m_scene;
    boost::shared_array<float> m_table;
};

// What depends on the cells and the radii, for each set of them.
class RenderSkippingLayoutTest : public RenderSkippingTest,
                                 public ::testing::WithParamInterface<NamedRangeLayout> {};

// The viewer's own animation, frame after frame: the set of visible densities changes with every
// step, and the skipping must follow it on the very next frame.
TEST_P(RenderSkippingLayoutTest, SkippingKeepsThePictureWhileTheTableAnimates) {
    for (const View& view : Views) {
        Start(view, GetParam().layout);
        for (const float elapsed : {0.0f, 4.0f, 3.5f, 7.5f, 6.0f}) {
            m_scene.AnimateTransferFunction(elapsed);
            ExpectSkippingKeepsThePicture(std::string(view.name) + ", after " +
                                          std::to_string(elapsed) + " s");
        }
        m_render.reset();
    }
}

// A volume whose voxels are not in the cube's proportions lies in a smaller box, and the march runs
// in its texture space: leaps over its cells must still land on the samples a plain march takes.
TEST_F(RenderSkippingTest, SkippingKeepsThePictureInABoxOfTheVolumesOwnProportions) {
    const Vector3 boxMin(0.05f, 0.0f, 0.2f);
    const Vector3 boxMax(0.95f, 1.0f, 0.8f);
    for (const View& view : {Views[0], Views[2]}) {
        Start(view);
        m_render->SetVolumeBox(boxMin, boxMax);
        m_render->SetBoundingBox(boxMin, boxMax);
        for (const float elapsed : {0.0f, 4.0f, 7.5f}) {
            m_scene.AnimateTransferFunction(elapsed);
            ExpectSkippingKeepsThePicture(std::string(view.name) + " in the box, after " +
                                          std::to_string(elapsed) + " s");
        }
        m_render.reset();
    }
}

// Single table entries with alpha: densities within one entry of one show through the table's
// linear filtering, so cells whose densities only come near it must not be skipped; material whose
// densities lie between two entries (the hollow box between 61 and 231) must be, and still not
// change the picture; a third entry widens the second run.
TEST_P(RenderSkippingLayoutTest, SkippingKeepsDensitiesNextToSingleVisibleEntries) {
    Start(Views[2], GetParam().layout);
    const std::vector<std::vector<int>> cases = {{61}, {140}, {231}, {61, 231}, {30, 61, 231}};
    for (const std::vector<int>& entries : cases) {
        SetOnlyAlpha(entries, 1.0f);
        ExpectSkippingKeepsThePicture("entries " + std::to_string(entries.front()) + " to " +
                                      std::to_string(entries.back()));
    }
}

// The reduced frame, drawn while the view moves, runs the same march on a smaller viewport.
TEST_F(RenderSkippingTest, SkippingKeepsTheReducedFrame) {
    for (const View& view : {Views[1], Views[3]}) {
        Start(view);
        for (const float elapsed : {0.0f, 7.5f}) {
            SCOPED_TRACE(std::string(view.name) + ", after " + std::to_string(elapsed) + " s");
            m_scene.AnimateTransferFunction(elapsed);
            const Image skipped = ReducedFrame(true);
            const Image unskipped = ReducedFrame(false);
            EXPECT_GT(DrawnPixels(unskipped), 100);
            EXPECT_TRUE(ImagesMatch(skipped, unskipped, Level, Level / 4));
        }
        m_render.reset();
    }
}

// The march reads densities from the gradient texture, which holds them next to the gradients;
// the volume itself stays on unit 0 as set up.
TEST_F(RenderSkippingTest, ExtraTexturesLiveOnUnitsTwoAndThreeAndUnitOneStaysActive) {
    Start(Views[0]);
    EXPECT_EQ(GlReadBack::Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(GlReadBack::UniformInt("transferFunction"), 1);
    EXPECT_EQ(GlReadBack::UniformInt("densityRanges"), 2);
    EXPECT_EQ(GlReadBack::UniformInt("gradients"), 3);
    EXPECT_EQ(GlReadBack::UniformInt("skipEmptySpace"), 1) << "skipping is on by default";

    const GLuint tableOnUnitOne = GlReadBack::Name(GL_TEXTURE_BINDING_1D);
    glActiveTexture(GL_TEXTURE0);
    const GLuint volume = GlReadBack::Name(GL_TEXTURE_BINDING_3D);
    EXPECT_NE(volume, 0u);
    EXPECT_EQ(GlReadBack::Name(GL_TEXTURE_BINDING_1D), tableOnUnitOne);
    for (const GLenum unit : {GL_TEXTURE2, GL_TEXTURE3}) {
        glActiveTexture(unit);
        const GLuint extra = GlReadBack::Name(GL_TEXTURE_BINDING_3D);
        EXPECT_NE(extra, 0u);
        EXPECT_NE(extra, volume);
    }
    glActiveTexture(GL_TEXTURE1);
}

// The range texture holds the CPU's words as they are, read texel by texel.
TEST_P(RenderSkippingLayoutTest, RangeTextureHoldsTheDensityRangeLevels) {
    Start(Views[0], GetParam().layout);
    glActiveTexture(GL_TEXTURE2);
    const DensityRangeLevels expected(m_volume.Voxels().get(), m_volume.Width(), m_volume.Height(),
                                      m_volume.Depth(), GetParam().layout);
    std::vector<unsigned short> words(expected.Texels().size());
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_SHORT, words.data());
    EXPECT_TRUE(words == expected.Texels());
    GLint filter[2] = {0, 0};
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, &filter[0]);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, &filter[1]);
    EXPECT_EQ(filter[0], GL_NEAREST);
    EXPECT_EQ(filter[1], GL_NEAREST);
    glActiveTexture(GL_TEXTURE1);
}

// The gradient texture holds the CPU's texels as they are, slab after slab, in their own axes, and
// beyond the volume's faces it gives no gradient and density 0, like the volume's own zero border.
TEST_F(RenderSkippingTest, GradientTextureHoldsTheVolumesGradientsWithAZeroBorder) {
    Start(Views[0]);
    glActiveTexture(GL_TEXTURE3);
    std::vector<unsigned char> texels(4 * static_cast<std::size_t>(m_volume.Width()) *
                                      m_volume.Height() * m_volume.Depth());
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const DensityGradients gradients(m_volume.Voxels().get(), m_volume.Width(), m_volume.Height(),
                                     m_volume.Depth());
    std::vector<unsigned char> expected(texels.size());
    gradients.Slices(0, gradients.TextureSize()[2], expected.data());
    EXPECT_TRUE(texels == expected);
    std::array<GLint, 3> size{};
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &size[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &size[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &size[2]);
    EXPECT_EQ(size, gradients.TextureSize());

    GLint wrap[3] = {0, 0, 0};
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, &wrap[0]);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, &wrap[1]);
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrap[2]);
    for (const GLint mode : wrap) {
        EXPECT_EQ(mode, GL_CLAMP_TO_BORDER);
    }
    GLfloat border[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    glGetTexParameterfv(GL_TEXTURE_3D, GL_TEXTURE_BORDER_COLOR, border);
    const float noDifference = DensityGradients::NoDifference / 255.0f;
    EXPECT_EQ(std::vector<float>(border, border + 4),
              (std::vector<float>{noDifference, noDifference, noDifference, 0.0f}));
    glActiveTexture(GL_TEXTURE1);
}

std::vector<float> ExpectedVisibleRuns(const boost::shared_array<float>& table) {
    VisibleDensityRuns visible;
    visible.Update(table.get());
    return std::vector<float>(visible.Runs().begin(), visible.Runs().end());
}

// The table upload also sets the visible runs, and leaves whichever unit was active (unit 1 after
// set-up, unit 0 after text) active, with the table still on units 0 and 1.
TEST_F(RenderSkippingTest, TableUploadSetsTheVisibleRunsAndKeepsTheActiveUnit) {
    Start(Views[0]);
    const GLuint table = GlReadBack::Name(GL_TEXTURE_BINDING_1D);
    const struct {
        GLenum activeUnit;
        std::vector<int> visibleEntries;
    } cases[] = {{GL_TEXTURE1, {90}}, {GL_TEXTURE0, {20, 200}}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.visibleEntries.front());
        glActiveTexture(testCase.activeUnit);
        SetOnlyAlpha(testCase.visibleEntries, 0.5f);
        m_render->UpdateTransferFunction();
        EXPECT_EQ(GlReadBack::Integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(testCase.activeUnit));
        EXPECT_EQ(GlReadBack::UniformFloats("visibleRuns", 4), ExpectedVisibleRuns(m_table));
        for (const GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            glActiveTexture(unit);
            EXPECT_EQ(GlReadBack::Name(GL_TEXTURE_BINDING_1D), table);
        }
        glActiveTexture(testCase.activeUnit);
    }
    m_render->DrawText("x", 5, 5, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(GlReadBack::Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RenderSkippingLayoutTest, ::testing::ValuesIn(RangeLayouts),
                         Testing::RangeLayoutName);

} // namespace
} // namespace Corvane
