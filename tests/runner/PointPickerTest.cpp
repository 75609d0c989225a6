// x picks where the picture's march first passes half its opacity: the CPU reference ray caster,
// which mirrors the shader, finds the same point within the march's start offset of one step.
#include "render/ReferenceRayCaster.h"
#include "render/SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "corvane/runner/PointPicker.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/Scene.h"
#include "support/GlTestEnvironment.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace Corvane {
namespace {

using Testing::GlTestEnvironment;
using Testing::ReferenceRayCaster;
using Testing::SyntheticVolume;
using Testing::TemporaryWorkingDirectory;

const int Width = GlTestEnvironment::WindowWidth;
const int Height = GlTestEnvironment::WindowHeight;
const int Side = 48;

// A soft ball with a dense block beside it, so that rays meet surfaces at many depths.
SyntheticVolume BallAndBlock() {
    return SyntheticVolume(Side, Side, Side, [](double x, double y, double z) {
        const double radius =
            std::sqrt((x - 0.45) * (x - 0.45) + (y - 0.5) * (y - 0.5) + (z - 0.55) * (z - 0.55));
        if (x > 0.72 && x < 0.9 && y > 0.2 && y < 0.6 && z > 0.3 && z < 0.8) {
            return static_cast<unsigned char>(240);
        }
        return static_cast<unsigned char>(
            std::lround(std::clamp(255.0 * (0.35 - radius) / 0.15, 0.0, 255.0)));
    });
}

// How far the picked point lies from the reference's, in voxels.
double VoxelDistance(const ScanPoint& point, const std::array<double, 3>& expected) {
    double squared = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double voxel = expected[axis] * Side - 0.5;
        squared += (point[axis] - voxel) * (point[axis] - voxel);
    }
    return std::sqrt(squared);
}

class PointPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestEnvironment::ResetState();
        m_directory.CopyShaders();
        m_table = m_scene.BuildTransferFunction();
        m_render = std::make_unique<Render>(Width, Height);
        m_render->Init(m_volume.Voxels(), Side, Side, Side, m_table, Scene::TransferFunctionEntries,
                       m_scene.GetStep(), m_scene.GetSteps(), m_scene.GetCameraModelPosition(),
                       m_scene.GetViewMatrix(), m_scene.GetModelMatrix(), m_scene.GetBboxMin(),
                       m_scene.GetBboxMax());
        m_shape.size = {Side, Side, Side};
        m_shape.spacing = {1.0f, 1.0f, 1.0f};
        m_shape.boxMin = Vector3(0.0f, 0.0f, 0.0f);
        m_shape.boxMax = Vector3(1.0f, 1.0f, 1.0f);
        m_views.Resize(Width, Height);
        m_views.SetVolume(m_shape.size, m_shape.spacing);
    }
    void TearDown() override {
        m_render.reset();
        GlTestEnvironment::ResetState();
    }

    static ReferenceRayCaster::Settings SettingsOf(const Scene& scene) {
        return {Render::ProjectionMatrix(),
                scene.GetViewMatrix(),
                scene.GetModelMatrix(),
                scene.GetCameraModelPosition(),
                scene.GetBboxMin(),
                scene.GetBboxMax(),
                scene.GetStep(),
                scene.GetSteps()};
    }

    TemporaryWorkingDirectory m_directory;
    SyntheticVolume m_volume = BallAndBlock();
    Scene m_scene;
    boost::shared_array<float> m_table;
    std::unique_ptr<Render> m_render;
    SceneHandover::VolumeShape m_shape;
    LinkedViews m_views;
};

TEST_F(PointPickerTest, PicksWhereTheReferenceMarchFirstPassesHalfItsOpacity) {
    const ReferenceRayCaster reference(m_volume, m_table);
    // The default view and one turned and tilted; in the single view and in four-up's 3D pane.
    const struct {
        ViewLayout layout;
        float turn;
        float tilt;
    } cases[] = {{ViewLayout::Single, 0.0f, 0.0f}, {ViewLayout::Quad, 35.0f, -20.0f}};
    // A sample's distance along the ray, in voxels, plus the reference's start offset.
    const double tolerance = (1.0 + 0.01) * m_scene.GetStep() * Side;
    for (const auto& row : cases) {
        m_scene.TurnHorizontally(row.turn);
        m_scene.TurnVertically(row.tilt);
        m_views.SetLayout(row.layout);
        const ViewportLayout::Pane pane = m_views.Panes().front();
        int picked = 0;
        for (int y = 3; y < pane.height; y += 16) {
            for (int x = 5; x < pane.width; x += 16) {
                m_views.HandleMouse(GlutWrapper::MouseState(0, 1, pane.left + x,
                                                            Height - 1 - (pane.bottom + y), 0, 0));
                const std::optional<ScanPoint> point =
                    PointPicker::Pick(m_scene, m_views, m_shape, Height);
                const std::optional<std::array<double, 3>> expected =
                    reference.FirstPassing(SettingsOf(m_scene), x, y, pane.width, pane.height, 0.5);
                ASSERT_EQ(point.has_value(), expected.has_value()) << x << ", " << y;
                if (!point) {
                    continue;
                }
                ++picked;
                EXPECT_LE(VoxelDistance(*point, *expected), tolerance) << x << ", " << y;
            }
        }
        EXPECT_GT(picked, 20) << ViewportLayout::Name(row.layout);
    }
    // Over a slice view there is nothing to pick.
    m_views.HandleMouse(GlutWrapper::MouseState(0, 1, 100, 100, 0, 0));
    EXPECT_FALSE(PointPicker::Pick(m_scene, m_views, m_shape, Height).has_value());
}

// A CT kept at 16 bits, under a window 80 HU wide: the codes' top eight bits alone would step
// every 16 HU, five steps across the window, and the pick would land off the picture's surface.
TEST_F(PointPickerTest, PicksOnSixteenBitCodesUnderANarrowWindow) {
    const ValueMapping hounsfield(2, -1024.0, 3071.0, "HU");
    // Soft tissue rising from 0 HU at the ball's edge to 80 HU at its centre; air around it.
    const boost::shared_array<unsigned char> bytes =
        SyntheticVolume::Words(Side, hounsfield, [](double x, double y, double z) {
            const double radius =
                std::sqrt((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) + (z - 0.5) * (z - 0.5));
            return radius > 0.4 ? -1000.0 : 80.0 * (0.4 - radius) / 0.4;
        });
    // A scene of its own: the fixture's has built a table of bytes.
    Scene scene;
    scene.SetValueMapping(hounsfield);
    scene.SetStartWindow(ValueMapping::WindowedBytes(0.0, 80.0, 254, "HU"));
    scene.SetStartTable(TransferTable::Skin);
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    m_render = std::make_unique<Render>(Width, Height);
    m_render->SetVoxelBytes(2);
    m_render->Init(bytes, Side, Side, Side, table, scene.TableEntries(), scene.GetStep(),
                   scene.GetSteps(), scene.GetCameraModelPosition(), scene.GetViewMatrix(),
                   scene.GetModelMatrix(), scene.GetBboxMin(), scene.GetBboxMax());
    const ReferenceRayCaster reference(bytes, Side, Side, Side, table, scene.TableEntries());
    const double tolerance = (1.0 + 0.01) * scene.GetStep() * Side;
    const ViewportLayout::Pane pane = m_views.Panes().front();
    int picked = 0;
    for (int y = 3; y < pane.height; y += 16) {
        for (int x = 5; x < pane.width; x += 16) {
            m_views.HandleMouse(
                GlutWrapper::MouseState(0, 1, pane.left + x, Height - 1 - (pane.bottom + y), 0, 0));
            const std::optional<ScanPoint> point =
                PointPicker::Pick(scene, m_views, m_shape, Height);
            const std::optional<std::array<double, 3>> expected =
                reference.FirstPassing(SettingsOf(scene), x, y, pane.width, pane.height, 0.5);
            // The soft ball leaves many rays ending near half their opacity, where the last bits
            // decide.
            if (point.has_value() != expected.has_value()) {
                const auto passes = [&](double opacity) {
                    return reference
                        .FirstPassing(SettingsOf(scene), x, y, pane.width, pane.height, opacity)
                        .has_value();
                };
                EXPECT_TRUE(passes(0.49) && !passes(0.51)) << x << ", " << y;
                continue;
            }
            if (!point) {
                continue;
            }
            ++picked;
            EXPECT_LE(VoxelDistance(*point, *expected), tolerance) << x << ", " << y;
        }
    }
    EXPECT_GT(picked, 20);
}

} // namespace
} // namespace Corvane
