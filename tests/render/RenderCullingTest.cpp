// Pixels whose rays meet nothing that may show take no march: the stencil marks only the pixels
// of bricks that may show, every pixel that shows something is among them, and the picture is the
// full march's.
#include "DefaultView.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::DefaultView;
using Testing::Image;
using Testing::ImagesMatch;
using Testing::RenderFixture;
using Testing::SyntheticVolume;

// Draws synthetic volumes through the real renderer with empty-space skipping off and on, compares
// the two pictures, and reads the stencil buffer back to see which pixels were marked. Start comes
// first, since it builds the table, hands it to a new renderer and sets the viewport. ShowFrom or
// a density window then decides what may show, and Frame draws it. MarkedPixels reads whatever the
// latest frame left in the stencil, so it has to run before another Frame call.
const int Width = 160;
const int Height = 120;

class RenderCullingTest : public RenderFixture {
protected:
    void Start(const SyntheticVolume& volume, float orbitDegrees) {
        m_table = m_scene.BuildTransferFunction();
        const DefaultView camera(orbitDegrees);
        NewRender().Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(), m_table,
                         Scene::TransferFunctionEntries, 0.004f, 400, camera.CameraInModelSpace(),
                         camera.View(), camera.Model(), Vector3(0.0f, 0.0f, 0.0f),
                         Vector3(1.0f, 1.0f, 1.0f));
        m_render->Reshape(Width, Height);
    }

    // Only densities from first on show.
    void ShowFrom(int first) {
        // Writes in place into the array that Start handed to Init, so Start has to run before
        // this, and a later Start replaces these entries. A first of 0 gives every entry an
        // opacity of 0.5; a first at or past the entry count leaves them all transparent.
        for (int entry = 0; entry < Scene::TransferFunctionEntries; ++entry) {
            m_table[4 * entry] = 0.9f;
            m_table[4 * entry + 1] = 0.8f;
            m_table[4 * entry + 2] = 0.7f;
            m_table[4 * entry + 3] = entry >= first ? 0.5f : 0.0f;
        }
    }

    Image Frame(bool skipping) {
        m_render->SetEmptySpaceSkipping(skipping);
        return DrawFrame(Width, Height);
    }

    // Pixels the last frame marked for the march.
    static int MarkedPixels(std::vector<unsigned char>* marks) {
        marks->assign(static_cast<std::size_t>(Width) * Height, 0);
        // Rows are packed without padding, so pixel (x, y) is at y * Width + x whatever the width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width, Height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, marks->data());
        int count = 0;
        for (const unsigned char mark : *marks) {
            count += mark != 0 ? 1 : 0;
        }
        return count;
    }

    // The table's blue of 0.7 equals the background's, so before shading only red and green set a
    // shown pixel apart.
    static bool Background(const Image::Rgb& pixel) {
        return std::abs(pixel.red - 0.5) <= Level && std::abs(pixel.green - 0.5) <= Level &&
               std::abs(pixel.blue - 0.7) <= Level;
    }

    Scene m_scene;
    boost::shared_array<float> m_table;
};

TEST_F(RenderCullingTest, OnlyPixelsOfBricksThatMayShowAreMarchedAndThePictureStays) {
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Without a stencil buffer glReadPixels fails and the marks stay zero, which would look like a
    // culling error.
    ASSERT_GT(stencilBits, 0) << "the test window has no stencil buffer";
    // A small dense ball off centre in faint air, and a second density that only one table shows.
    const SyntheticVolume volume(48, 48, 48, [](double x, double y, double z) {
        const double ball = std::hypot(std::hypot(x - 0.62, y - 0.4), z - 0.55);
        if (ball < 0.12) {
            return static_cast<unsigned char>(220);
        }
        return static_cast<unsigned char>(x < 0.2 ? 120 : 10);
    });
    for (const float orbit : {0.0f, 90.0f, 211.0f}) {
        SCOPED_TRACE(orbit);
        Start(volume, orbit);
        int ballMarked = 0;
        // From 200 on only the ball's 220 shows; from 100 on the 120 slab at x < 0.2 joins it. The
        // renderer stays the same, so the marks have to follow the changed table.
        for (const int first : {200, 100}) {
            SCOPED_TRACE(first);
            ShowFrom(first);
            const Image full = Frame(false);
            // Drawn after the full frame, so that the stencil read below is the culled frame's.
            const Image culled = Frame(true);
            EXPECT_TRUE(ImagesMatch(culled, full, 0.0, 0.0));
            std::vector<unsigned char> marks;
            const int marked = MarkedPixels(&marks);
            int shown = 0;
            for (int y = 0; y < Height; ++y) {
                for (int x = 0; x < Width; ++x) {
                    if (!Background(full.At(x, y))) {
                        ++shown;
                        // The check runs one way only: a marked pixel may still show background,
                        // because marking goes by whole bricks.
                        EXPECT_NE(marks[static_cast<std::size_t>(y * Width + x)], 0)
                            << "pixel " << x << ", " << y << " shows but was not marched";
                    }
                }
            }
            // Keeps the loop above from passing on an empty picture.
            EXPECT_GT(shown, 100);
            if (first == 200) {
                ballMarked = marked;
            }
        }
        // With every entry opaque enough to show, the marks cover the whole cube and give the
        // count to compare with.
        ShowFrom(0);
        Frame(true);
        std::vector<unsigned char> marks;
        const int cube = MarkedPixels(&marks);
        EXPECT_LT(ballMarked, cube / 3) << "the ball's bricks, not the cube";
    }
}

TEST_F(RenderCullingTest, AFrameInWhichNothingMayShowMarchesNoPixel) {
    Start(SyntheticVolume::Ball(32, 0.2, 0.3), 30.0f);
    ShowFrom(256);
    const Image culled = Frame(true);
    std::vector<unsigned char> marks;
    // Read before the next line draws the unculled frame.
    EXPECT_EQ(MarkedPixels(&marks), 0);
    EXPECT_TRUE(ImagesMatch(culled, Frame(false), 0.0, 0.0));
}

TEST_F(RenderCullingTest, TheProjectionCullsByItsWindow) {
    Start(SyntheticVolume::Ball(40, 0.15, 0.25), 45.0f);
    m_render->SetMaximumIntensity(true);
    m_render->SetDensityWindow(240, 255);
    const Image full = Frame(false);
    const Image culled = Frame(true);
    EXPECT_TRUE(ImagesMatch(culled, full, 0.0, 0.0));
    std::vector<unsigned char> marks;
    // Taken before the wider window's frame replaces the marks.
    const int inWindow = MarkedPixels(&marks);
    m_render->SetDensityWindow(0, 255);
    Frame(true);
    EXPECT_LT(inWindow, MarkedPixels(&marks)) << "a narrower window marks fewer pixels";
}

} // namespace
} // namespace Corvane
