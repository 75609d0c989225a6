/*
 * Draws volumes through the OpenGL renderer, reads the back buffer and checks the picture against
 * a CPU ray caster, a closed formula or another frame of the same renderer. A Scenario bundles the
 * volume, table and settings, and Start hands it to a new render, so Start must run before a frame
 * is drawn or cleared. The render and its back buffer are shared state: a later clear or draw
 * replaces the pixels, so each picture is read into an Image first. Some tests then change the
 * step length and step count on the running render and compare frames without a new Init.
 */
#include "ReferenceRayCaster.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::Image;
using Testing::ImageComparison;
using Testing::ImagesMatch;
using Testing::ReferenceRayCaster;
using Testing::RenderFixture;
using Testing::SyntheticVolume;

// Small, 4:3 like the fixed projection, so the CPU reference stays quick.

boost::shared_array<float> MakeTable(const std::function<void(int entry, float* rgba)>& fill) {
    // 256 entries of four floats: entry 255 fills indices 1020 to 1023. The array starts
    // uninitialised, so fill must write all four floats of its entry.
    boost::shared_array<float> table(new float[1024]);
    for (int entry = 0; entry < 256; ++entry) {
        fill(entry, &table[4 * entry]);
    }
    return table;
}

void SetRgba(float* rgba, float red, float green, float blue, float alpha) {
    rgba[0] = red;
    rgba[1] = green;
    rgba[2] = blue;
    rgba[3] = alpha;
}

// Colour runs from blue to red with density; opacity ramps up above a threshold.
boost::shared_array<float> RampTable(int threshold, float maximumAlpha) {
    return MakeTable([=](int entry, float* rgba) {
        const float position = static_cast<float>(entry) / 255.0f;
        // The opacity jumps at the threshold instead of starting from zero there. With threshold
        // 30 and maximum 0.25, entry 29 gets 0, entry 30 gets 0.25 * 30 / 255, about 0.03, and
        // entry 255 gets 0.25.
        SetRgba(rgba, position, 0.4f, 1.0f - position,
                entry < threshold ? 0.0f : maximumAlpha * position);
    });
}

// One object feeds both the renderer and the reference, so the two pictures cannot come from
// different inputs. Copies share the table's floats through the shared_array.
struct Scenario {
    SyntheticVolume volume;
    boost::shared_array<float> table;
    ReferenceRayCaster::Settings settings;
};

class RenderPictureTest : public RenderFixture {
protected:
    void Start(const Scenario& scenario) {
        const ReferenceRayCaster::Settings& settings = scenario.settings;
        // The 256 counts table entries, not floats. The table passed must therefore hold 1024
        // floats.
        NewRender().Init(scenario.volume.Voxels(), scenario.volume.Width(),
                         scenario.volume.Height(), scenario.volume.Depth(), scenario.table, 256,
                         settings.step, settings.steps, settings.camera, settings.view,
                         settings.model, settings.bboxMin, settings.bboxMax);
        // The frames read back and the reference pictures use this same size, which a comparison
        // pixel by pixel needs.
        m_render->Reshape(ViewportWidth, ViewportHeight);
    }

    Image DrawFrame() { return RenderFixture::DrawFrame(ViewportWidth, ViewportHeight); }

    // Wipes whatever was drawn before, so a frame that is still needed must be read first.
    Image ClearedFrame() {
        m_render->Clear();
        return Image::FromBackBuffer(0, 0, ViewportWidth, ViewportHeight);
    }

    void ExpectMatchesReference(const Scenario& scenario, double maxError, double rmsError) {
        Start(scenario);
        const Image actual = DrawFrame();
        const Image expected = ReferenceRayCaster(scenario.volume, scenario.table)
                                   .Render(scenario.settings, ViewportWidth, ViewportHeight);
        // EXPECT rather than ASSERT, so the background check below still runs when the pictures
        // differ.
        EXPECT_TRUE(ImagesMatch(actual, expected, maxError, rmsError));
        ExpectOutsideOfCubeIsExactlyTheClearColour(scenario, actual, expected, ClearedFrame());
    }

    // Expected carries the silhouette mask.
    void ExpectOutsideOfCubeIsExactlyTheClearColour(const Scenario& scenario, const Image& actual,
                                                    const Image& expected, const Image& cleared) {
        // Used only for its ray geometry; no second reference picture is rendered.
        const ReferenceRayCaster reference(scenario.volume, scenario.table);
        int outside = 0;
        for (int y = 0; y < ViewportHeight; ++y) {
            for (int x = 0; x < ViewportWidth; ++x) {
                if (reference.HitsProxyBox(scenario.settings, x, y, ViewportWidth,
                                           ViewportHeight) ||
                    expected.IsIgnored(x, y)) {
                    continue;
                }
                ++outside;
                const Image::Rgb& got = actual.At(x, y);
                const Image::Rgb& want = cleared.At(x, y);
                // No tolerance here, since both colours are read from the same back buffer. ASSERT
                // leaves this function at the first wrong pixel instead of reporting each one.
                ASSERT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue)
                    << "pixel (" << x << ", " << y << ")";
            }
        }
        // If the box filled the view, the loop would compare nothing and pass without proving
        // anything.
        EXPECT_GT(outside, 0);
    }
};

// Inside a box of constant density there is no gradient and so no shading: each pixel is the
// table colour with opacity 1 - (1 - a)^n over the bounding box, n = segment length / (1/256).
TEST_F(RenderPictureTest, UniformBlockFollowsTheClosedFormOpacity) {
    // The table below repeats these values as floats, so both places must change together.
    const double colour[3] = {0.2, 0.6, 0.9};
    const double alpha = 5.0 / 255.0; // exact in the 8-bit table
    // Only the entry of the block's density is visible: density i must find entry i whole, not
    // blended with its neighbours.
    Scenario scenario{SyntheticVolume::Uniform(8, 200), MakeTable([&](int entry, float* rgba) {
                          const float visible = entry == 200 ? 1.0f : 0.0f;
                          SetRgba(rgba, 0.2f, 0.6f, 0.9f, visible * static_cast<float>(alpha));
                      }),
                      ReferenceRayCaster::AtDefaultView(0.0f, 0.001f, 1000)};
    // Well inside the volume, away from the blend towards the zero border.
    scenario.settings.bboxMin = Vector3(0.25f, 0.25f, 0.25f);
    // The box has sides of 0.5 and a diagonal of about 0.87, while 1000 steps of 0.001 add up to
    // 1.0, enough for the longest ray through it.
    scenario.settings.bboxMax = Vector3(0.75f, 0.75f, 0.75f);
    Start(scenario);
    const Image actual = DrawFrame();

    const ReferenceRayCaster geometry(scenario.volume, scenario.table);
    const double background[3] = {ReferenceRayCaster::BackgroundRed,
                                  ReferenceRayCaster::BackgroundGreen,
                                  ReferenceRayCaster::BackgroundBlue};
    Image expected(ViewportWidth, ViewportHeight);
    int covered = 0;
    for (int y = 0; y < ViewportHeight; ++y) {
        for (int x = 0; x < ViewportWidth; ++x) {
            const double length =
                geometry.SegmentLength(scenario.settings, x, y, ViewportWidth, ViewportHeight);
            // A length of 0.5 gives n = 128 and an opacity of 1 - (250/255)^128, about 0.92. A
            // length of 0 gives opacity 0 and leaves the bare background.
            const double opacity = 1.0 - std::pow(1.0 - alpha, length * 256.0);
            double pixel[3];
            for (int channel = 0; channel < 3; ++channel) {
                pixel[channel] = colour[channel] * opacity + (1.0 - opacity) * background[channel];
            }
            expected.Set(x, y, Image::Rgb{pixel[0], pixel[1], pixel[2]});
            // Counts rays that run through more than half the box's side, so grazing rays at its
            // edges do not help to meet the minimum below.
            covered += length > 0.25 ? 1 : 0;
        }
    }
    ASSERT_GT(covered, 1000) << "the box must fill a good part of the picture";
    // Sampling every 1/1000 instead of integrating moves the opacity by at most one sample's.
    EXPECT_TRUE(ImagesMatch(actual, expected, 1.5 * Level, 0.75 * Level));
}

// One step of 0.006 spans 0.006 * 256 = 1.536 reference steps, so a table opacity of 0.25 has to
// act as 1 - 0.75^1.536, about 0.36, per sample.
TEST_F(RenderPictureTest, BallMatchesTheReferenceRayCaster) {
    // A step well away from the table's reference step, so opacity correction shows.
    ExpectMatchesReference(Scenario{SyntheticVolume::Ball(32, 0.2, 0.45), RampTable(30, 0.25f),
                                    ReferenceRayCaster::AtDefaultView(0.0f, 0.006f, 400)},
                           4.0 * Level, 1.0 * Level);
}

// Here the step is shorter than the reference step, 0.0025 * 256 = 0.64, so the correction has to
// lower each sample's opacity: 0.12 becomes about 0.08.
TEST_F(RenderPictureTest, SlabSeenObliquelyMatchesTheReferenceRayCaster) {
    const boost::shared_array<float> table = MakeTable([](int entry, float* rgba) {
        SetRgba(rgba, 0.9f, 0.5f, 0.2f, entry < 100 ? 0.0f : 0.12f);
    });
    ExpectMatchesReference(Scenario{SyntheticVolume::SlabAcrossY(32, 0.35, 0.65, 180, 30), table,
                                    ReferenceRayCaster::AtDefaultView(35.0f, 0.0025f, 800)},
                           4.0 * Level, 1.0 * Level);
}

// The middle of the picture, which the slab covers.
Image CentralRegion(const Image& image) {
    // Masks a copy, so the caller's picture keeps its own mask.
    Image region = image;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            // Keeps columns 50 to 109 and rows 30 to 89. These bounds are fixed numbers and do not
            // follow ViewportWidth and ViewportHeight.
            if (x < 50 || x >= 110 || y < 30 || y >= 90) {
                region.Ignore(x, y);
            }
        }
    }
    return region;
}

// A thin translucent slab facing the eye: about half the light gets through, so the opacity
// depends on how the samples are weighted, not only on whether the ray hits something.
TEST_F(RenderPictureTest, StepLengthChangesNeitherBrightnessNorOpacity) {
    const SyntheticVolume slab = SyntheticVolume::SlabAcrossY(32, 0.45, 0.55, 200, 0);
    const boost::shared_array<float> table = MakeTable([](int entry, float* rgba) {
        // Head on, the slab is 0.1 thick, or 25.6 reference steps, so 0.97^25.6, about 0.46, of
        // the light passes.
        SetRgba(rgba, 0.1f, 0.2f, 0.1f, entry < 100 ? 0.0f : 0.03f);
    });
    Start(Scenario{slab, table, ReferenceRayCaster::AtDefaultView(0.0f, 0.001f, 1500)});
    const double fine = CentralRegion(DrawFrame()).MeanBrightness();
    const double background =
        (ReferenceRayCaster::BackgroundRed + ReferenceRayCaster::BackgroundGreen +
         ReferenceRayCaster::BackgroundBlue) /
        3.0;
    ASSERT_GT(std::fabs(fine - background), 0.1) << "the slab must stand out";
    // Step times steps stays nearly equal, 1.5 for the fine frame and 1.6 for these, so the march
    // reaches about as far and only the sampling gets coarser. At 0.008 only about 12 samples fall
    // inside the slab.
    const struct {
        float step;
        int steps;
    } coarser[] = {{0.004f, 400}, {0.008f, 200}};
    for (const auto& setting : coarser) {
        SCOPED_TRACE(setting.step);
        m_render->SetStep(setting.step);
        m_render->SetSteps(setting.steps);
        const double coarse = CentralRegion(DrawFrame()).MeanBrightness();
        EXPECT_NEAR(coarse, fine, 0.02 * fine);
        // Measures the slab's own contribution, which the background could mask in the total
        // brightness. At a contrast of 0.1, the least the assertion above lets through, the
        // tolerance is 0.005.
        EXPECT_NEAR(coarse - background, fine - background, 0.05 * std::fabs(fine - background));
    }
}

TEST_F(RenderPictureTest, NoStepLengthOrNoStepsDrawsTheBackground) {
    Start(Scenario{SyntheticVolume::Ball(16, 0.2, 0.45), RampTable(0, 1.0f),
                   ReferenceRayCaster::AtDefaultView(0.0f, 0.004f, 500)});
    const Image cleared = ClearedFrame();
    Image background(ViewportWidth, ViewportHeight);
    for (int y = 0; y < ViewportHeight; ++y) {
        for (int x = 0; x < ViewportWidth; ++x) {
            background.Set(x, y, cleared.At(x, y));
        }
    }
    // Drawn with valid settings first: if the ball were invisible anyway, the cases below would
    // pass for the wrong reason.
    const Image volume = DrawFrame();
    ASSERT_GT(ImageComparison(volume, background).MaxError(), 0.2) << "the ball is visible";
    // Zero and negative values are tried on each setting while the other stays valid, then both
    // are zero. The -0.0f compares equal to 0 but carries a sign bit.
    const struct {
        float step;
        int steps;
    } cases[] = {{0.0f, 500}, {-0.004f, 500}, {0.004f, 0}, {0.004f, -3}, {-0.0f, 0}};
    for (const auto& degenerate : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "step " << degenerate.step << ", steps " << degenerate.steps);
        // Both values are set in each round, because the render keeps running and would otherwise
        // hold the previous case's value.
        m_render->SetStep(degenerate.step);
        m_render->SetSteps(degenerate.steps);
        // bgColor and the clear colour are the same colour; the shader's rounding may differ by
        // a level from the clear's.
        EXPECT_TRUE(ImagesMatch(DrawFrame(), background, 1.0 * Level, 0.5 * Level));
    }
}

TEST_F(RenderPictureTest, AnUnchangedSceneGivesAnIdenticalFrame) {
    Start(Scenario{SyntheticVolume::Ball(32, 0.2, 0.45), RampTable(30, 0.6f),
                   ReferenceRayCaster::AtDefaultView(20.0f, 0.004f, 500)});
    const Image first = DrawFrame();
    const Image second = DrawFrame();
    const ImageComparison comparison(second, first);
    // Exact equality is fair because nothing is set between the two draws; state left behind by
    // the first frame would show up here.
    EXPECT_EQ(comparison.MaxError(), 0.0) << comparison.Describe();
}

} // namespace
} // namespace Corvane
