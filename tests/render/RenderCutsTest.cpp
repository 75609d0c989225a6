// The crop box and the clip plane: what shows against the CPU reference, in a still table and in
// the maximum-intensity projection; pixels whose rays miss the cuts unchanged; skipping exact.
#include "ReferenceRayCaster.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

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

// A ball, a block beside it and faint noise, so that every cut takes something away.
SyntheticVolume CutVolume() {
    return SyntheticVolume(36, 40, 32, [](double x, double y, double z) {
        if (x > 0.72 && x < 0.92 && y > 0.15 && y < 0.85 && z > 0.25 && z < 0.75) {
            return static_cast<unsigned char>(160);
        }
        return static_cast<unsigned char>(
            std::lround(SyntheticVolume::BallInNoiseDensity(x, y, z)));
    });
}

// Opacity ramps up from 60; colour from blue to red.
boost::shared_array<float> StillTable() {
    boost::shared_array<float> table(new float[1024]);
    for (int entry = 0; entry < 256; ++entry) {
        const float position = static_cast<float>(entry) / 255.0f;
        table[4 * entry + 0] = position;
        table[4 * entry + 1] = 0.5f;
        table[4 * entry + 2] = 1.0f - position;
        table[4 * entry + 3] = entry < 60 ? 0.0f : 0.2f * position;
    }
    return table;
}

std::array<float, 4> PlaneThroughCentre(Vector3 normal, float shift) {
    normal.Normalize();
    return {normal.x, normal.y, normal.z, -(normal.Dot(Vector3(0.5f, 0.5f, 0.5f)) + shift)};
}

struct CutCase {
    const char* name;
    float orbitDegrees;
    Vector3 cropMin;
    Vector3 cropMax;
    std::array<float, 4> clipPlane;
};

const std::array<float, 4> NoPlane = {0.0f, 0.0f, 0.0f, 1.0f};

const CutCase Cuts[] = {
    // The front half away: seen from the front, rays start at the cut.
    {"front half cropped", 0.0f, Vector3(0, 0.5f, 0), Vector3(1, 1, 1), NoPlane},
    {"one side kept, from the side", 90.0f, Vector3(0, 0, 0), Vector3(0.5f, 1, 1), NoPlane},
    {"small box, oblique", 217.0f, Vector3(0.2f, 0.1f, 0.3f), Vector3(0.7f, 0.9f, 0.8f), NoPlane},
    {"oblique plane", 35.0f, Vector3(0, 0, 0), Vector3(1, 1, 1),
     PlaneThroughCentre(Vector3(1.0f, 1.0f, 0.5f), 0.05f)},
    {"plane facing the eye, flipped", 0.0f, Vector3(0, 0, 0), Vector3(1, 1, 1),
     PlaneThroughCentre(Vector3(0.0f, -1.0f, 0.0f), 0.1f)},
    {"box and plane", 300.0f, Vector3(0.1f, 0.2f, 0.0f), Vector3(0.9f, 0.8f, 0.6f),
     PlaneThroughCentre(Vector3(-0.3f, 0.2f, 1.0f), 0.0f)},
};

class RenderCutsTest : public RenderFixture {
protected:
    ReferenceRayCaster::Settings SettingsFor(const CutCase& cut, bool maximumIntensity) const {
        ReferenceRayCaster::Settings settings =
            ReferenceRayCaster::AtDefaultView(cut.orbitDegrees, Step, Steps);
        settings.cropMin = cut.cropMin;
        settings.cropMax = cut.cropMax;
        settings.clipPlane = cut.clipPlane;
        settings.maximumIntensity = maximumIntensity;
        settings.densityWindowMin = 70;
        settings.densityWindowMax = 240;
        return settings;
    }

    void Start(const ReferenceRayCaster::Settings& settings,
               const boost::shared_array<float>& table) {
        NewRender().Init(m_volume.Voxels(), m_volume.Width(), m_volume.Height(), m_volume.Depth(),
                         table, 256, settings.step, settings.steps, settings.camera, settings.view,
                         settings.model, settings.bboxMin, settings.bboxMax);
        m_render->Reshape(ViewportWidth, ViewportHeight);
        m_render->SetMaximumIntensity(settings.maximumIntensity);
        m_render->SetDensityWindow(settings.densityWindowMin, settings.densityWindowMax);
    }

    void ApplyCuts(const ReferenceRayCaster::Settings& settings) {
        m_render->SetCropBox(settings.cropMin, settings.cropMax);
        m_render->SetClipPlane(settings.clipPlane);
    }

    Image DrawFrame(bool skipping) {
        m_render->SetEmptySpaceSkipping(skipping);
        return RenderFixture::DrawFrame(ViewportWidth, ViewportHeight);
    }

    const SyntheticVolume m_volume = CutVolume();
};

TEST_F(RenderCutsTest, CutViewsMatchTheReferenceRayCaster) {
    const boost::shared_array<float> table = StillTable();
    for (const CutCase& cut : Cuts) {
        for (const bool maximumIntensity : {false, true}) {
            const std::string what = std::string(cut.name) +
                                     (maximumIntensity ? ", maximum intensity" : ", still table");
            const ReferenceRayCaster::Settings settings = SettingsFor(cut, maximumIntensity);
            Start(settings, table);
            ApplyCuts(settings);
            const Image actual = DrawFrame(true);
            const Image expected =
                ReferenceRayCaster(m_volume, table).Render(settings, ViewportWidth, ViewportHeight);
            EXPECT_TRUE(ImagesMatch(actual, expected, 4.0 * Level, 1.0 * Level)) << what;
            m_render.reset();
        }
    }
}

// Samples keep their places under a cut: a pixel whose ray crosses no cut is the uncut picture's,
// but for a level where rounding moves the ray's direction, which comes from the smaller proxy
// box; the cut takes something away elsewhere.
TEST_F(RenderCutsTest, PixelsWhoseRaysMissTheCutsKeepTheirColour) {
    const boost::shared_array<float> table = StillTable();
    for (const CutCase& cut : Cuts) {
        for (const bool maximumIntensity : {false, true}) {
            const std::string what = std::string(cut.name) +
                                     (maximumIntensity ? ", maximum intensity" : ", still table");
            const ReferenceRayCaster::Settings settings = SettingsFor(cut, maximumIntensity);
            Start(settings, table);
            const Image uncutPicture = DrawFrame(true);
            ApplyCuts(settings);
            const Image cutPicture = DrawFrame(true);
            const ReferenceRayCaster reference(m_volume, table);
            // The uncut picture where the rays miss the cuts, the cut one elsewhere.
            Image missedOnly = uncutPicture;
            int changed = 0;
            for (int y = 0; y < ViewportHeight; ++y) {
                for (int x = 0; x < ViewportWidth; ++x) {
                    if (!reference.MissesTheCuts(settings, x, y, ViewportWidth, ViewportHeight)) {
                        missedOnly.Ignore(x, y);
                        const Image::Rgb& before = uncutPicture.At(x, y);
                        const Image::Rgb& after = cutPicture.At(x, y);
                        changed += std::abs(before.red - after.red) > Level ||
                                           std::abs(before.green - after.green) > Level ||
                                           std::abs(before.blue - after.blue) > Level
                                       ? 1
                                       : 0;
                    }
                }
            }
            EXPECT_GT(missedOnly.ComparedPixelCount(), 500) << what;
            EXPECT_TRUE(ImagesMatch(cutPicture, missedOnly, 1.5 * Level, 0.1 * Level)) << what;
            EXPECT_GT(changed, 300) << what;
            m_render.reset();
        }
    }
}

// Leaps land on the samples a plain march takes, also where rays start and end at the cuts: the
// viewer's animated table at several clocks and maximum-intensity windows, in the unit cube and
// in a box of the volume's own proportions.
TEST_F(RenderCutsTest, SkippingKeepsCutPicturesExactly) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    for (const CutCase& cut : Cuts) {
        for (const bool maximumIntensity : {false, true}) {
            ReferenceRayCaster::Settings settings = SettingsFor(cut, maximumIntensity);
            Start(settings, table);
            ApplyCuts(settings);
            for (const bool ownProportions : {false, true}) {
                if (ownProportions) {
                    m_render->SetVolumeBox(Vector3(0.1f, 0.0f, 0.15f), Vector3(0.9f, 1.0f, 0.85f));
                    m_render->SetBoundingBox(Vector3(0.1f, 0.0f, 0.15f),
                                             Vector3(0.9f, 1.0f, 0.85f));
                }
                for (const float elapsed : {0.0f, 5.0f, 5.0f}) {
                    scene.AnimateTransferFunction(elapsed);
                    m_render->SetDensityWindow(60 + static_cast<int>(elapsed) * 10, 255);
                    const std::string what = std::string(cut.name) +
                                             (maximumIntensity ? ", maximum intensity" : "") +
                                             (ownProportions ? ", own proportions" : "") +
                                             ", after " + std::to_string(elapsed) + " s";
                    const Image skipped = DrawFrame(true);
                    const Image marched = DrawFrame(false);
                    EXPECT_TRUE(ImagesMatch(skipped, marched, 0.0, 0.0)) << what;
                }
            }
            m_render.reset();
        }
    }
}

} // namespace
} // namespace Corvane
