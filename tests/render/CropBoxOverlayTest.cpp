/*
 * Draws the crop box overlay into a small window and checks both the pixels it leaves and the GL
 * state it hands back. The fixture starts a renderer on a uniform volume; the first test draws the
 * overlay alone on the cleared background, the second draws it after a ray-cast frame and compares
 * the state before and after. Positions are in pointer coordinates, counted from the top, and are
 * flipped when pixels are read.
 */
#include "DefaultView.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/CropBoxOverlay.h"
#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"
#include "support/GlReadBack.h"
#include "support/GlTestEnvironment.h"
#include "support/Image.h"
#include "support/RenderFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::DefaultView;
using Testing::GlReadBack;
using Testing::Image;
using Testing::RenderFixture;
using Testing::SyntheticVolume;

const int Width = 200;
const int Height = 150;

class CropBoxOverlayTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        const DefaultView view;
        const SyntheticVolume volume = SyntheticVolume::Uniform(8, 0);
        NewRender().Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(),
                         m_scene.BuildTransferFunction(), 256, 0.01f, 100,
                         view.CameraInModelSpace(), view.View(), view.Model(), Vector3(0, 0, 0),
                         Vector3(1, 1, 1));
        m_render->Reshape(Width, Height);
    }

    // A box seen face-on: the front square (corners 0 to 3) and the back one 20 pixels inside it.
    static CropBoxOverlay::Corners SquareCorners() {
        CropBoxOverlay::Corners corners{};
        // The bits of the index place the corner: 1 is right, 2 is low, 4 is back. Corner 5 is
        // thus back, right and top, at (160.5 - 20, 20.5 + 20) = (140.5, 40.5). The halves put
        // points on pixel centres, so an edge at 20.5 falls on pixel row 20.
        for (int corner = 0; corner < 8; ++corner) {
            const float inset = (corner & 4) != 0 ? 20.0f : 0.0f;
            const bool right = (corner & 1) != 0;
            const bool low = (corner & 2) != 0;
            corners[corner] = {right ? 160.5f - inset : 40.5f + inset,
                               low ? 120.5f - inset : 20.5f + inset};
        }
        return corners;
    }

    // One centre per box face, far enough apart that the handles do not cover one another. Handle
    // 3 lies on the back square's top edge.
    static CropBoxOverlay::Handles SpreadHandles() {
        return {{{20.5f, 70.5f},
                 {180.5f, 70.5f},
                 {100.5f, 70.5f},
                 {100.5f, 40.5f},
                 {60.5f, 140.5f},
                 {140.5f, 140.5f}}};
    }

    // The pixel at pointer coordinates (x, y), counted from the top.
    static Image::Rgb PixelAt(const Image& image, int x, int y) {
        // Image rows count from the bottom, so y = 20 becomes row 150 - 1 - 20 = 129.
        return image.At(x, Height - 1 - y);
    }

    Scene m_scene;
};

// The checks do not stop the test, so one run reports every wrong colour, with what naming the
// place.
void ExpectColour(const Image::Rgb& pixel, double red, double green, double blue,
                  const char* what) {
    EXPECT_NEAR(pixel.red, red, Level) << what;
    EXPECT_NEAR(pixel.green, green, Level) << what;
    EXPECT_NEAR(pixel.blue, blue, Level) << what;
}

TEST_F(CropBoxOverlayTest, DrawsTheEdgesAndAHandleInItsAxisColourOnEachFace) {
    m_render->Clear();
    // The fourth-from-last argument names no face colour but the dragged handle: number 3 is
    // expected in white instead of its axis colour.
    CropBoxOverlay::Draw(SquareCorners(), SpreadHandles(), 3, Width, Height);
    glFinish();
    const Image image = Image::FromBackBuffer(0, 0, Width, Height);
    const double edge[3] = {1.0, 0.85, 0.2};
    // The front square's top edge, the back one's left edge and an edge joining them.
    ExpectColour(PixelAt(image, 100, 20), edge[0], edge[1], edge[2], "front edge");
    ExpectColour(PixelAt(image, 60, 70), edge[0], edge[1], edge[2], "back edge");
    // Halfway between front corner 0 at (40.5, 20.5) and back corner 4 at (60.5, 40.5).
    ExpectColour(PixelAt(image, 50, 30), edge[0], edge[1], edge[2], "edge from front to back");
    // This point lies within both squares, so seeing the background shows that the box is not
    // filled.
    ExpectColour(PixelAt(image, 100, 90), 0.5, 0.5, 0.7, "inside: the background");
    ExpectColour(PixelAt(image, 20, 70), 0.95, 0.25, 0.2, "handle 0, right to left");
    // Three pixels from the centre both ways, so the handle has to fill its corners.
    ExpectColour(PixelAt(image, 183, 73), 0.95, 0.25, 0.2, "handle 1, near its corner");
    ExpectColour(PixelAt(image, 100, 70), 0.3, 0.9, 0.3, "handle 2, front to back");
    // The back square's top edge also passes through this pixel, so white shows that handles cover
    // edges.
    ExpectColour(PixelAt(image, 100, 40), 1.0, 1.0, 1.0, "handle 3, dragged");
    ExpectColour(PixelAt(image, 60, 140), 0.3, 0.5, 1.0, "handle 4, head to feet");
    // Below the centre at 40.5, the outline reaches row 45 and has ended by row 47.
    ExpectColour(PixelAt(image, 100, 45), 0.0, 0.0, 0.0, "handle 3's outline");
    ExpectColour(PixelAt(image, 100, 47), 0.5, 0.5, 0.7, "beyond the outline");
}

// The ray caster's program, its units and matrices are as they were: the next frame draws the
// volume as if no overlay had been drawn.
TEST_F(CropBoxOverlayTest, LeavesTheRayCastersStateAsItFoundIt) {
    m_render->Clear();
    // A real frame comes first, so that the ray caster's program is current when the overlay
    // starts; the check for a nonzero program below confirms it.
    m_render->Draw();
    const GLuint program = GlReadBack::CurrentProgram();
    const GLint activeUnit = GlReadBack::Integer(GL_ACTIVE_TEXTURE);
    // Deliberately not the usual modelview mode, so an overlay that merely resets the mode to that
    // would be caught.
    glMatrixMode(GL_TEXTURE);
    // An index of -1 matches no handle, so none is dragged.
    CropBoxOverlay::Draw(SquareCorners(), SpreadHandles(), -1, Width, Height);
    EXPECT_EQ(GlReadBack::CurrentProgram(), program);
    EXPECT_NE(program, 0u);
    EXPECT_EQ(GlReadBack::Integer(GL_ACTIVE_TEXTURE), activeUnit);
    EXPECT_EQ(GlReadBack::Integer(GL_MATRIX_MODE), GL_TEXTURE);
    glMatrixMode(GL_MODELVIEW);
    // Texture enables belong to a unit, so unit 0 must be active before its 3D texture flag is
    // read.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_3D), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(GlReadBack::Floats(GL_LINE_WIDTH, 1), std::vector<float>{1.0f});
    // The identity matrix: no transform used for the overlay's window coordinates may remain here.
    EXPECT_EQ(GlReadBack::Floats(GL_MODELVIEW_MATRIX, 16),
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Puts back the unit recorded before the overlay, since the queries above moved to unit 0.
    glActiveTexture(static_cast<GLenum>(activeUnit));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
} // namespace Corvane
