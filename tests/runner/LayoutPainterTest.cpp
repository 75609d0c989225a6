// Slice views as drawn: each plane against the scan's own values (interpolated between voxel
// centres as the texture does), the marks of the scan's six sides at the sides the radiological
// placement puts them, and the 3D view moved into its four-up pane unchanged.
#include "render/SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/runner/LayoutPainter.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/runner/TextLayout.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/Scene.h"
#include "support/GlTestEnvironment.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/TemporaryWorkingDirectory.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Corvane {
namespace {

using Testing::GlTestEnvironment;
using Testing::Image;
using Testing::ImagesMatch;
using Testing::SyntheticVolume;
using Testing::TemporaryWorkingDirectory;

const int Width = GlTestEnvironment::WindowWidth;
const int Height = GlTestEnvironment::WindowHeight;
// With the spacing the box measures 18 x 10 x 16. Each axis needs at least two voxels, so that
// opposite sides are different voxels and Interpolated has a neighbour to blend with.
const Volume::Size Size = {12, 10, 8};
// Unequal, so that every view's proportions differ from its voxel counts'.
const Volume::Spacing Spacing = {1.5f, 1.0f, 2.0f};

// The six sides' marks; x grows toward the patient's right, y toward the back, z toward the feet.
const unsigned char RightSide = 250;
const unsigned char LeftSide = 60;
const unsigned char FrontSide = 210;
const unsigned char BackSide = 80;
const unsigned char HeadSide = 180;
const unsigned char FeetSide = 110;

// Where sides meet, x wins over y and y over z: voxel (0, 0, 0) is LeftSide, not FrontSide or
// HeadSide. A picture's corners therefore say nothing about its top and bottom marks.
unsigned char MarkedDensity(int i, int j, int k) {
    if (i == Size[0] - 1) {
        return RightSide;
    }
    if (i == 0) {
        return LeftSide;
    }
    if (j == 0) {
        return FrontSide;
    }
    if (j == Size[1] - 1) {
        return BackSide;
    }
    if (k == 0) {
        return HeadSide;
    }
    if (k == Size[2] - 1) {
        return FeetSide;
    }
    // Inner voxels run from 133 at (1, 1, 1) to 154 at (10, 8, 6), clear of all six marks, and
    // change along every axis so that a shifted slice or a swapped axis alters the values.
    return static_cast<unsigned char>(130 + i + j + k);
}

SyntheticVolume MarkedVolume() {
    return SyntheticVolume(Size[0], Size[1], Size[2], [](double x, double y, double z) {
        // A centre scaled back by the size lands near i + 0.5, so truncation recovers i with half
        // a voxel to spare for rounding.
        return MarkedDensity(static_cast<int>(x * Size[0]), static_cast<int>(y * Size[1]),
                             static_cast<int>(z * Size[2]));
    });
}

// The density at a continuous voxel index, trilinear between the centres, the edge voxels held
// out to the volume's faces.
double Interpolated(const ScanPoint& point) {
    int low[3];
    double weight[3];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The index is held between the first and last centres, which is what extends the edge
        // voxels: -0.4 becomes 0 and 11.3 on x becomes 11.
        const double held = std::clamp(point[axis], 0.0, Size[axis] - 1.0);
        // The lower neighbour stops one short of the last voxel so that low + 1 exists. On x an
        // index of 11 gives low 10 with weight 1, which is voxel 11 alone; 3.25 gives low 3 with
        // weight 0.25.
        low[axis] = std::min(static_cast<int>(std::floor(held)), Size[axis] - 2);
        low[axis] = std::max(low[axis], 0);
        weight[axis] = held - low[axis];
    }
    double sum = 0.0;
    // Each bit of corner picks the low or high neighbour on one axis: corner 5, binary 101, is
    // high on x and z and low on y. The eight weights add up to 1.
    for (int corner = 0; corner < 8; ++corner) {
        double cornerWeight = 1.0;
        int index[3];
        for (int axis = 0; axis < 3; ++axis) {
            const int high = (corner >> axis) & 1;
            index[axis] = std::min(low[axis] + high, Size[static_cast<std::size_t>(axis)] - 1);
            cornerWeight *= high ? weight[axis] : 1.0 - weight[axis];
        }
        sum += cornerWeight * MarkedDensity(index[0], index[1], index[2]);
    }
    return sum;
}

double Grey(double density, const Scene& scene) {
    // The window maps linearly to 0..1 and clips outside it; a window from 50 to 200 would turn
    // 125 into 0.5. Treating the width as at least 1 avoids dividing by zero when both ends meet.
    const double low = scene.GetDensityWindowMin();
    const double high = scene.GetDensityWindowMax();
    return std::clamp((density - low) / std::max(high - low, 1.0), 0.0, 1.0);
}

bool IsGrey(const Image::Rgb& colour) {
    // One and a half levels lets channels differ by one level of rounding but not by two. Black
    // and white count as grey too.
    const double level = 1.5 / 255.0;
    return std::fabs(colour.red - colour.green) < level &&
           std::fabs(colour.green - colour.blue) < level;
}

// Draws one marked volume through a real Render and LayoutPainter and reads the window back. The
// scene, the views and the renderer must agree on the volume's size and shape, which SetUp
// arranges; the tests then vary only the layout, the crosshair and the renderer's viewport.
class LayoutPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestEnvironment::ResetState();
        m_directory.CopyShaders();
        const SyntheticVolume volume = MarkedVolume();
        const boost::shared_array<float> table = m_scene.BuildTransferFunction();
        m_render = std::make_unique<Render>(Width, Height);
        m_render->Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(), table,
                       Scene::TransferFunctionEntries, m_scene.GetStep(), m_scene.GetSteps(),
                       m_scene.GetCameraModelPosition(), m_scene.GetViewMatrix(),
                       m_scene.GetModelMatrix(), m_scene.GetBboxMin(), m_scene.GetBboxMax());
        // Init received the scene's earlier box. The box shaped by the spacing now replaces it in
        // both the scene and the renderer, before the scene is uploaded.
        const Volume shaped(Size, Spacing, volume.Voxels());
        m_scene.SetBoundingBox(shaped.BoxMin(), shaped.BoxMax());
        m_render->SetVolumeBox(shaped.BoxMin(), shaped.BoxMax());
        m_render->Reshape(Width, Height);
        SceneHandover::Upload(m_scene, *m_render);
        m_painter = std::make_unique<LayoutPainter>(Width, Height);
        m_painter->Init();
        m_views.Resize(Width, Height);
        m_views.SetVolume(Size, Spacing);
    }
    void TearDown() override {
        // Both are released here because the fixture's members would otherwise be destroyed only
        // after ResetState has run.
        m_painter.reset();
        m_render.reset();
        GlTestEnvironment::ResetState();
    }

    Image DrawLayout(ViewLayout layout) {
        m_views.SetLayout(layout);
        m_render->Clear();
        // The painter gets the volume's picture as a callback, so it decides when in the layout
        // the 3D view is drawn.
        m_painter->Draw(*m_render, m_scene, m_views, [this] {
            m_render->Clear();
            m_render->Draw();
        });
        // Drawing has to be complete before the back buffer is read.
        glFinish();
        return Image::FromBackBuffer(0, 0, Width, Height);
    }

    // What the slice view alone should show: the window's grey of the interpolated densities;
    // lines and letters (in colour) are left out, and so is what lies outside the slice.
    Image ExpectedSlice(const Image& drawn, SliceOrientation orientation) const {
        // The view spans the whole window, so drawn must come from a single-slice layout and not
        // from the four-up one.
        const SliceView view(orientation, Size, Spacing, Width, Height);
        // The slice is taken from the crosshair at the time of this call, so it must not move
        // between drawing and comparing.
        const int slice =
            m_views.GetCrosshair().Point()[static_cast<std::size_t>(view.NormalAxis())];
        Image expected(Width, Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const double centreX = x + 0.5;
                const double centreY = y + 0.5;
                // The one-pixel margin keeps out border pixels that the picture may cover only in
                // part.
                const bool inside = centreX > view.PictureLeft() + 1.0 &&
                                    centreX < view.PictureLeft() + view.PictureWidth() - 1.0 &&
                                    centreY > view.PictureBottom() + 1.0 &&
                                    centreY < view.PictureBottom() + view.PictureHeight() - 1.0;
                // The drawn picture itself decides which pixels are skipped, so a slice wrongly
                // drawn in colour would drop out unnoticed. Callers must also check how many
                // pixels were compared.
                if (!inside || !IsGrey(drawn.At(x, y))) {
                    expected.Ignore(x, y);
                    continue;
                }
                const double grey =
                    Grey(Interpolated(view.PointAt(centreX, centreY, slice)), m_scene);
                expected.Set(x, y, {grey, grey, grey});
            }
        }
        return expected;
    }

    TemporaryWorkingDirectory m_directory;
    Scene m_scene;
    LinkedViews m_views;
    std::unique_ptr<Render> m_render;
    std::unique_ptr<LayoutPainter> m_painter;
};

TEST_F(LayoutPainterTest, EachSliceViewShowsTheScansValuesWithItsSidesWhereTheyBelong) {
    const struct {
        ViewLayout layout;
        SliceOrientation orientation;
        // The marks at the picture's left, right, top and bottom edges.
        unsigned char left;
        unsigned char right;
        unsigned char top;
        unsigned char bottom;
    } cases[] = {
        {ViewLayout::Axial, SliceOrientation::Axial, RightSide, LeftSide, FrontSide, BackSide},
        {ViewLayout::Coronal, SliceOrientation::Coronal, RightSide, LeftSide, HeadSide, FeetSide},
        {ViewLayout::Sagittal, SliceOrientation::Sagittal, FrontSide, BackSide, HeadSide, FeetSide},
    };
    // The point is an inner voxel on every axis. A slice through an outer voxel would show one
    // side's mark all over instead of four marks at its edges.
    m_views.MoveCrosshair({4.0, 3.0, 5.0});
    for (const auto& row : cases) {
        const char* name = SliceView::Name(row.orientation);
        const Image drawn = DrawLayout(row.layout);
        const Image expected = ExpectedSlice(drawn, row.orientation);
        const SliceView view(row.orientation, Size, Spacing, Width, Height);
        // Lines, captions and letters are all that is left out.
        EXPECT_GT(expected.ComparedPixelCount(), 0.95 * view.PictureWidth() * view.PictureHeight())
            << name;
        EXPECT_TRUE(ImagesMatch(drawn, expected, 3.0 / 255.0, 1.0 / 255.0)) << name;
        // A third of the way along each edge, two pixels inside: in the edge voxels' outer half.
        const int left = static_cast<int>(view.PictureLeft()) + 2;
        // Subtracting 3 mirrors the 2 added on the left: for a picture from 100 to 300 the columns
        // are 102 and 297, whose centres both lie 2.5 pixels inside.
        const int right = static_cast<int>(view.PictureLeft() + view.PictureWidth()) - 3;
        const int bottom = static_cast<int>(view.PictureBottom()) + 2;
        const int top = static_cast<int>(view.PictureBottom() + view.PictureHeight()) - 3;
        const int acrossThird = static_cast<int>(view.PictureLeft() + view.PictureWidth() / 3.0);
        const int upThird = static_cast<int>(view.PictureBottom() + view.PictureHeight() / 3.0);
        // The expected picture takes its placement from SliceView, so a mirrored view could match
        // it. These probes tie each edge to a named side independently.
        const struct {
            int x;
            int y;
            unsigned char mark;
            const char* edge;
        } probes[] = {{left, upThird, row.left, "left"},
                      {right, upThird, row.right, "right"},
                      {acrossThird, top, row.top, "top"},
                      {acrossThird, bottom, row.bottom, "bottom"}};
        for (const auto& probe : probes) {
            // The mark passes through the scene's window like any density, so the expected red is
            // not simply mark / 255.
            EXPECT_NEAR(drawn.At(probe.x, probe.y).red, Grey(probe.mark, m_scene), 2.0 / 255.0)
                << name << " " << probe.edge;
        }
    }
}

TEST_F(LayoutPainterTest, FourUpMovesTheVolumesPictureIntoItsPaneUnchanged) {
    // The renderer first takes the pane's size and draws alone at the window's origin, giving a
    // reference with the same pixel count as the pane.
    m_render->Reshape(ViewportLayout::Panes(ViewLayout::Quad, Width, Height).front().width,
                      ViewportLayout::Panes(ViewLayout::Quad, Width, Height).front().height);
    const ViewportLayout::Pane pane =
        ViewportLayout::Panes(ViewLayout::Quad, Width, Height).front();
    m_render->Clear();
    m_render->Draw();
    glFinish();
    Image alone = Image::FromBackBuffer(0, 0, pane.width, pane.height);
    // The full window size is restored, as SetUp left it, before the painter draws the whole
    // layout.
    m_render->Reshape(Width, Height);
    const Image quad = DrawLayout(ViewLayout::Quad);
    Image inPane(pane.width, pane.height);
    // The letters along the edges are the layout's own.
    const std::array<TextLayout::Placed, 4> letters =
        TextLayout::Letters(pane, {'R', 'S', 'L', 'I'}, true);
    for (int y = 0; y < pane.height; ++y) {
        for (int x = 0; x < pane.width; ++x) {
            // Pane pixel (x, y) sits at (left + x, bottom + y) in the window. Letter boxes are in
            // window coordinates too, whereas the ignored pixels belong to the reference, which
            // starts at 0.
            inPane.Set(x, y, quad.At(pane.left + x, pane.bottom + y));
            for (const TextLayout::Placed& letter : letters) {
                const TextLayout::Rectangle box = letter.Box();
                if (box.Contains(pane.left + x, pane.bottom + y)) {
                    alone.Ignore(x, y);
                }
            }
        }
    }
    // Zero tolerance: outside the letters the pane must repeat the reference exactly, so any
    // scaling or offset by a pixel would show.
    EXPECT_TRUE(ImagesMatch(inPane, alone, 0.0, 0.0));
    // The borders are grey, the slice panes black outside their pictures.
    EXPECT_NEAR(quad.At(pane.left - 1, 10).red, LayoutPainter::BorderColour.x, 1.0 / 255.0);
    EXPECT_NEAR(quad.At(0, 0).red, 0.0, 1.0 / 255.0);
}

} // namespace
} // namespace Corvane
