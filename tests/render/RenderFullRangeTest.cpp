// A scan kept at 16 bits: the maximum-intensity projection tells apart values that a squeeze into
// the default CT window's bytes would make equal, the pictures match the CPU reference, and leaping
// over empty space still changes no pixel.
#include "DefaultView.h"
#include "ReferenceRayCaster.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/StillTables.h"
#include "support/GlTestEnvironment.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/TemporaryWorkingDirectory.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <boost/shared_array.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::DefaultView;
using Testing::GlTestEnvironment;
using Testing::Image;
using Testing::ImagesMatch;
using Testing::ReferenceRayCaster;
using Testing::SyntheticVolume;
using Testing::TemporaryWorkingDirectory;

const int Side = 48;
const int Steps = 400;
const ValueMapping Hounsfield(2, -1024.0, 3071.0, "HU");
// The default CT window, -1000 to 500 HU on the bytes 0 to 254.
const ValueMapping DefaultCtBytes(1, -1000.0, -1000.0 + 255.0 / 254.0 * 1500.0, "HU");

using Values = std::function<double(double x, double y, double z, double radius)>;

// Air around a ball of soft tissue holding a shell of bone, in Hounsfield units.
double Head(double radius, double bone) {
    if (radius > 0.45) {
        return -1000.0;
    }
    if (radius > 0.3 || radius < 0.2) {
        return 40.0;
    }
    return bone;
}

// Values about the cube's centre.
boost::shared_array<unsigned char> Codes(const Values& values) {
    return SyntheticVolume::Words(Side, Hounsfield, [&values](double u, double v, double w) {
        const double x = u - 0.5;
        const double y = v - 0.5;
        const double z = w - 0.5;
        return values(x, y, z, std::sqrt(x * x + y * y + z * z));
    });
}

// Two skulls whose bone differs everywhere, but only above 600 HU.
double Pattern(double x, double y, double z) {
    return 400.0 * std::sin(31.0 * x) * std::cos(23.0 * y + 17.0 * z);
}

boost::shared_array<unsigned char> BrightInside() {
    return Codes([](double x, double y, double z, double radius) {
        return Head(radius, 1000.0 + Pattern(x, y, z));
    });
}

boost::shared_array<unsigned char> BrightOutside() {
    return Codes([](double x, double y, double z, double radius) {
        return Head(radius, 1000.0 - Pattern(x, y, z));
    });
}

class RenderFullRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestEnvironment::ResetState();
        m_directory.CopyShaders();
        m_scene.SetValueMapping(Hounsfield);
        m_scene.SetStartWindow(DefaultCtBytes);
        m_scene.SetStartTable(TransferTable::SkinOverBone);
        m_table = m_scene.BuildTransferFunction();
    }
    void TearDown() override {
        m_render.reset();
        GlTestEnvironment::ResetState();
    }

    void Start(const boost::shared_array<unsigned char>& codes, float orbitDegrees) {
        m_codes = codes;
        m_orbitDegrees = orbitDegrees;
        const DefaultView camera(orbitDegrees);
        m_render = std::make_unique<Render>(GlTestEnvironment::WindowWidth,
                                            GlTestEnvironment::WindowHeight);
        m_render->SetVoxelBytes(2);
        m_render->Init(codes, Side, Side, Side, m_table, m_scene.TableEntries(), Step, Steps,
                       camera.CameraInModelSpace(), camera.View(), camera.Model(), Vector3(0, 0, 0),
                       Vector3(1, 1, 1));
        m_render->Reshape(ViewportWidth, ViewportHeight);
    }

    Image DrawFrame(TransferTable table, bool skipping) {
        m_scene.SelectTable(table);
        m_render->UpdateTransferFunction();
        m_render->SetMaximumIntensity(table == TransferTable::MaximumIntensity);
        m_render->SetDensityWindow(m_scene.GetDensityWindowMin(), m_scene.GetDensityWindowMax());
        m_render->SetEmptySpaceSkipping(skipping);
        m_render->Clear();
        m_render->Draw();
        glFinish();
        return Image::FromBackBuffer(0, 0, ViewportWidth, ViewportHeight);
    }

    // The CPU reference's picture of the started scan, under the table and window DrawFrame last
    // set.
    Image Reference() const {
        ReferenceRayCaster::Settings settings =
            ReferenceRayCaster::AtDefaultView(m_orbitDegrees, Step, Steps);
        settings.maximumIntensity = m_scene.GetTable() == TransferTable::MaximumIntensity;
        settings.densityWindowMin = m_scene.GetDensityWindowMin();
        settings.densityWindowMax = m_scene.GetDensityWindowMax();
        return ReferenceRayCaster(m_codes, Side, Side, Side, m_table, m_scene.TableEntries())
            .Render(settings, ViewportWidth, ViewportHeight);
    }

    TemporaryWorkingDirectory m_directory;
    Scene m_scene;
    boost::shared_array<float> m_table;
    std::unique_ptr<Render> m_render;
    boost::shared_array<unsigned char> m_codes;
    float m_orbitDegrees = 0.0f;
};

// Words are filtered in float, not with the 8-bit weights of bytes: the pictures came within 0.53
// levels of the reference, half a level being the reference's background, which lies between two
// levels. The margin is for other rasterisers' rounding; a wrong table position or gradient moves
// the skull's pixels by more.
const double MaxError = 2.0 * Level;
const double RmsError = 0.75 * Level;

// Pixels that are not the background.
int ShownPixels(const Image& image) {
    const double level = 2.0 / 255.0;
    int shown = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Image::Rgb& pixel = image.At(x, y);
            shown += std::abs(pixel.red - 0.5) > level || std::abs(pixel.blue - 0.7) > level;
        }
    }
    return shown;
}

int PixelsApart(const Image& first, const Image& second, double by) {
    int apart = 0;
    for (int y = 0; y < first.Height(); ++y) {
        for (int x = 0; x < first.Width(); ++x) {
            apart += std::abs(first.At(x, y).red - second.At(x, y).red) > by ? 1 : 0;
        }
    }
    return apart;
}

TEST_F(RenderFullRangeTest, TheProjectionShowsWhatDiffersAboveTheDefaultWindow) {
    // Squeezed into the default CT window's bytes the two skulls would be the same: all of
    // their bone lies above 500 HU, on its top byte.
    EXPECT_EQ(DefaultCtBytes.CodeOf(600.0), DefaultCtBytes.HighestCode());
    EXPECT_EQ(DefaultCtBytes.CodeOf(1400.0), DefaultCtBytes.HighestCode());
    Start(BrightInside(), 30.0f);
    const Image inside = DrawFrame(TransferTable::MaximumIntensity, true);
    EXPECT_EQ(m_scene.GetWindowLevel().Text("HU"), "W 2000 L 500 HU");
    EXPECT_TRUE(ImagesMatch(inside, Reference(), MaxError, RmsError)) << "bright inside";
    m_render.reset();
    Start(BrightOutside(), 30.0f);
    const Image outside = DrawFrame(TransferTable::MaximumIntensity, true);
    EXPECT_TRUE(ImagesMatch(outside, Reference(), MaxError, RmsError)) << "bright outside";
    const int apart = PixelsApart(inside, outside, 20.0 / 255.0);
    EXPECT_GT(apart, 500) << "of " << ViewportWidth * ViewportHeight << " pixels";
    // Where the rays meet no bone, in the soft tissue's rim, nothing differs.
    EXPECT_LT(apart, 0.9 * ShownPixels(inside));
}

// The shaded tables read the table's 4096 entries and the gradients' words; the projection is seen
// from a second side here.
TEST_F(RenderFullRangeTest, PicturesMatchTheReferenceRayCaster) {
    const struct {
        float orbitDegrees;
        TransferTable table;
    } cases[] = {{30.0f, TransferTable::SkinOverBone},
                 {30.0f, TransferTable::Bone},
                 {160.0f, TransferTable::SkinOverBone},
                 {160.0f, TransferTable::Bone},
                 {160.0f, TransferTable::MaximumIntensity}};
    for (const auto& view : cases) {
        const std::string what = "orbit " + std::to_string(view.orbitDegrees) + ", table " +
                                 std::to_string(int(view.table) + 1);
        Start(BrightInside(), view.orbitDegrees);
        const Image actual = DrawFrame(view.table, true);
        EXPECT_TRUE(ImagesMatch(actual, Reference(), MaxError, RmsError)) << what;
        EXPECT_GT(ShownPixels(actual), 300) << what << ": a picture of nothing proves nothing";
        m_render.reset();
    }
}

// The skull's bone (600 to 1400 HU) lies wholly above the window's upper end (506 HU). Cropped
// through its middle, the still tables of a scan show the cut face of the shell solid, on the GPU
// as on the reference and with leaping as without; a table that hid what lies above the window
// would let the rays through the cut bone to the shell's inner surface.
TEST_F(RenderFullRangeTest, BoneAboveTheWindowStaysSolidWhereACropCutsIt) {
    Start(BrightInside(), 30.0f);
    const Vector3 cropMin(0.0f, 0.5f, 0.0f);
    const Vector3 cropMax(1.0f, 1.0f, 1.0f);
    m_render->SetCropBox(cropMin, cropMax);
    ReferenceRayCaster::Settings settings = ReferenceRayCaster::AtDefaultView(30.0f, Step, Steps);
    settings.cropMin = cropMin;
    settings.cropMax = cropMax;
    for (const TransferTable table : {TransferTable::Bone, TransferTable::SkinOverBone}) {
        const std::string what = "table " + std::to_string(int(table) + 1);
        const Image leaped = DrawFrame(table, true);
        EXPECT_TRUE(ImagesMatch(leaped, DrawFrame(table, false), 0.0, 0.0)) << what;
        const Image solid =
            ReferenceRayCaster(m_codes, Side, Side, Side, m_table, m_scene.TableEntries())
                .Render(settings, ViewportWidth, ViewportHeight);
        EXPECT_TRUE(ImagesMatch(leaped, solid, MaxError, RmsError)) << what;
        EXPECT_GT(ShownPixels(leaped), 500) << what;

        const WindowLevel window = m_scene.GetWindowLevel();
        const boost::shared_array<float> hidden(new float[4 * ValueMapping::WideEntries]);
        StillTables::Points(table, window.Low(), window.High())
            ->WriteEntries(Hounsfield, hidden.get());
        const Image hiddenPicture =
            ReferenceRayCaster(m_codes, Side, Side, Side, hidden, ValueMapping::WideEntries)
                .Render(settings, ViewportWidth, ViewportHeight);
        EXPECT_GT(PixelsApart(solid, hiddenPicture, 20.0 / 255.0), 300) << what;
    }
}

// The projection's window is --window's own when given (Scene::SetStartWindow's projection), else
// W 2000 L 500: each picture is the reference's under its window, and they differ.
TEST_F(RenderFullRangeTest, TheProjectionFollowsTheWindowItIsGiven) {
    Start(BrightInside(), 30.0f);
    const std::optional<WindowLevel> windows[] = {
        std::nullopt, WindowLevel::FromEnds(-450.0, 1050.0), WindowLevel::FromEnds(800.0, 1200.0)};
    std::vector<Image> pictures;
    for (const std::optional<WindowLevel>& window : windows) {
        m_scene.SelectTable(TransferTable::SkinOverBone);
        m_scene.SetStartWindow(DefaultCtBytes, window);
        pictures.push_back(DrawFrame(TransferTable::MaximumIntensity, true));
        EXPECT_EQ(m_scene.GetWindowLevel().Text("HU"),
                  window.value_or(Scene::ProjectionWindow).Text("HU"));
        EXPECT_TRUE(ImagesMatch(pictures.back(), Reference(), MaxError, RmsError))
            << m_scene.GetWindowLevel().Text("HU");
    }
    EXPECT_GT(PixelsApart(pictures[0], pictures[1], 20.0 / 255.0), 300);
    EXPECT_GT(PixelsApart(pictures[1], pictures[2], 20.0 / 255.0), 300);
}

TEST_F(RenderFullRangeTest, LeapingKeepsThePictureExactly) {
    for (const float orbit : {0.0f, 75.0f}) {
        Start(BrightInside(), orbit);
        for (const TransferTable table : {TransferTable::SkinOverBone, TransferTable::Bone,
                                          TransferTable::Skin, TransferTable::MaximumIntensity}) {
            const std::string what =
                "orbit " + std::to_string(orbit) + ", table " + std::to_string(int(table) + 1);
            const Image leaped = DrawFrame(table, true);
            const Image marched = DrawFrame(table, false);
            EXPECT_TRUE(ImagesMatch(leaped, marched, 0.0, 0.0)) << what;
            EXPECT_GT(ShownPixels(marched), 300) << what << ": a picture of nothing proves nothing";
        }
        m_render.reset();
    }
}

} // namespace
} // namespace Corvane
