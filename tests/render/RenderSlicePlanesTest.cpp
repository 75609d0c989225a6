// The slice planes in the 3D view against the CPU reference: opaque and textured where nothing in
// front hides them, hidden behind the volume's surface, cut with the volume; and the picture
// without them unchanged afterwards.
#include "ReferenceRayCaster.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/render/SlicePlanesPainter.h"
#include "corvane/scene/SlicePlanes.h"
#include "corvane/volume/ValueMapping.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::Image;
using Testing::ImagesMatch;
using Testing::ReferenceRayCaster;
using Testing::RenderFixture;
using Testing::SyntheticVolume;

const int Steps = 400;
const Volume::Size Size = {36, 40, 32};
const Crosshair::Voxel Point = {21, 17, 14};

// The ball's outer shell nearly opaque, its core and the noise invisible.
boost::shared_array<float> SurfaceTable() {
    boost::shared_array<float> table(new float[1024]);
    for (int entry = 0; entry < 256; ++entry) {
        const float position = static_cast<float>(entry) / 255.0f;
        table[4 * entry + 0] = position;
        table[4 * entry + 1] = 0.6f;
        table[4 * entry + 2] = 1.0f - position;
        table[4 * entry + 3] = entry >= 60 && entry < 130 ? 0.5f : 0.0f;
    }
    return table;
}

struct PlanesCase {
    const char* name;
    float orbitDegrees;
    Vector3 cropMin;
    Vector3 cropMax;
    std::array<float, 4> clipPlane;
    int densityWindowMin;
    int densityWindowMax;
};

const std::array<float, 4> NoPlane = {0.0f, 0.0f, 0.0f, 1.0f};

const PlanesCase Cases[] = {
    {"oblique, whole window", 30.0f, Vector3(0, 0, 0), Vector3(1, 1, 1), NoPlane, 0, 255},
    {"from behind, narrow window", 200.0f, Vector3(0, 0, 0), Vector3(1, 1, 1), NoPlane, 15, 120},
    {"shell cut open by the crop box and the clip plane",
     20.0f,
     Vector3(0.0f, 0.3f, 0.0f),
     Vector3(0.9f, 1.0f, 1.0f),
     {-0.3f, 0.2f, 0.95f, -0.2f},
     0,
     255},
};

class RenderSlicePlanesTest : public RenderFixture {
protected:
    static ReferenceRayCaster::Settings SettingsFor(const PlanesCase& planesCase) {
        ReferenceRayCaster::Settings settings =
            ReferenceRayCaster::AtDefaultView(planesCase.orbitDegrees, Step, Steps);
        settings.cropMin = planesCase.cropMin;
        settings.cropMax = planesCase.cropMax;
        settings.clipPlane = planesCase.clipPlane;
        settings.densityWindowMin = planesCase.densityWindowMin;
        settings.densityWindowMax = planesCase.densityWindowMax;
        return settings;
    }

    void Start(const ReferenceRayCaster::Settings& settings) {
        NewRender().Init(m_volume.Voxels(), m_volume.Width(), m_volume.Height(), m_volume.Depth(),
                         m_table, 256, settings.step, settings.steps, settings.camera,
                         settings.view, settings.model, settings.bboxMin, settings.bboxMax);
        m_render->Reshape(ViewportWidth, ViewportHeight);
        m_render->SetCropBox(settings.cropMin, settings.cropMax);
        m_render->SetClipPlane(settings.clipPlane);
        m_painter.Init();
    }

    static SlicePlanesPainter::Planes PlanesFor(const ReferenceRayCaster::Settings& settings) {
        const SlicePlanes planes(settings.bboxMin, settings.bboxMax, Size, Point);
        SlicePlanesPainter::Planes painted{{},
                                           planes.TexturePoint(),
                                           settings.projection * settings.view * settings.model,
                                           Vector3(static_cast<float>(Size[0]),
                                                   static_cast<float>(Size[1]),
                                                   static_cast<float>(Size[2])),
                                           settings.densityWindowMin,
                                           settings.densityWindowMax,
                                           static_cast<float>(ValueMapping().PositionScale())};
        for (const SlicePlanes::Polygon& polygon :
             planes.Shown(settings.cropMin, settings.cropMax, settings.clipPlane)) {
            SlicePlanesPainter::Polygon corners;
            for (const SlicePlanes::Corner& corner : polygon) {
                corners.push_back({corner.position, corner.textureCoordinate});
            }
            painted.polygons.push_back(corners);
        }
        return painted;
    }

    Image DrawWithPlanes(const ReferenceRayCaster::Settings& settings) {
        m_render->UpdateTransferFunction();
        m_render->Clear();
        m_painter.Draw(PlanesFor(settings), ViewportWidth, ViewportHeight,
                       [this] { m_render->Draw(); });
        glFinish();
        return Image::FromBackBuffer(0, 0, ViewportWidth, ViewportHeight);
    }

    Image Reference(ReferenceRayCaster::Settings settings) const {
        settings.slicePlanesPoint =
            SlicePlanes(settings.bboxMin, settings.bboxMax, Size, Point).TexturePoint();
        return ReferenceRayCaster(m_volume, m_table)
            .Render(settings, ViewportWidth, ViewportHeight);
    }

    // A ball whose surface the planes cross, in faint noise that the table hides but the planes
    // show.
    const SyntheticVolume m_volume = SyntheticVolume::BallInNoise(Size[0], Size[1], Size[2]);
    const boost::shared_array<float> m_table = SurfaceTable();
    SlicePlanesPainter m_painter;
};

TEST_F(RenderSlicePlanesTest, PlanesMatchTheReferenceRayCaster) {
    for (const PlanesCase& planesCase : Cases) {
        const ReferenceRayCaster::Settings settings = SettingsFor(planesCase);
        Start(settings);
        EXPECT_TRUE(
            ImagesMatch(DrawWithPlanes(settings), Reference(settings), 3.0 * Level, 1.0 * Level))
            << planesCase.name;
        m_render.reset();
    }
}

// Both ways round occur in the picture compared above: planes in front of the ball's surface, and
// the surface in front of the planes.
TEST_F(RenderSlicePlanesTest, PlanesShowInFrontOfTheSurfaceAndHideBehindIt) {
    ReferenceRayCaster::Settings settings = SettingsFor(Cases[0]);
    settings.slicePlanesPoint =
        SlicePlanes(settings.bboxMin, settings.bboxMax, Size, Point).TexturePoint();
    const ReferenceRayCaster reference(m_volume, m_table);
    int planeInFront = 0;
    int surfaceInFront = 0;
    for (int y = 0; y < ViewportHeight; ++y) {
        for (int x = 0; x < ViewportWidth; ++x) {
            const std::optional<double> opacity =
                reference.OpacityAtSlicePlane(settings, x, y, ViewportWidth, ViewportHeight);
            planeInFront += opacity && *opacity < 0.01 ? 1 : 0;
            surfaceInFront += opacity && *opacity > 0.99 ? 1 : 0;
        }
    }
    EXPECT_GT(planeInFront, 500);
    EXPECT_GT(surfaceInFront, 500);
}

// The painter leaves the state Render's drawing relies on, and the march without planes.
TEST_F(RenderSlicePlanesTest, PictureWithoutPlanesIsUnchangedAfterThem) {
    const ReferenceRayCaster::Settings settings = SettingsFor(Cases[0]);
    Start(settings);
    const Image before = DrawFrame(ViewportWidth, ViewportHeight);
    GLint programBefore = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &programBefore);
    const Image withPlanes = DrawWithPlanes(settings);
    GLint programAfter = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &programAfter);
    EXPECT_EQ(programAfter, programBefore);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_3D));
    EXPECT_FALSE(ImagesMatch(withPlanes, before, 0.0, 0.0));
    EXPECT_TRUE(ImagesMatch(DrawFrame(ViewportWidth, ViewportHeight), before, 0.0, 0.0));
}

} // namespace
} // namespace Corvane
