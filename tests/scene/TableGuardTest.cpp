// Random use of the scene must never write outside the transfer-function table nor leave a
// broken entry in it. The sanitizer build's AddressSanitizer reports a stray write on its own; the
// checks here catch wrong values inside the table.

#include "corvane/scene/Scene.h"

#include "SceneExpectations.h"

#include <gtest/gtest.h>

#include <boost/shared_array.hpp>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace Corvane {
namespace {

using namespace SceneTest;

const int Entries = Scene::TransferFunctionEntries;

// Every alpha is either cleared or the ramp's value for its index; every entry has the same
// colour on the red-blue line.
void ExpectSoundTable(const boost::shared_array<float>& table, const std::string& what) {
    const float* entries = table.get();
    const float red = entries[0];
    const float blue = entries[2];
    ASSERT_TRUE(std::isfinite(red) && std::isfinite(blue)) << what;
    ASSERT_GE(red, 0.0f) << what;
    ASSERT_LE(red, 1.0f) << what;
    ASSERT_NEAR(red + blue, 1.0f, 1e-6f) << what;
    for (int index = 0; index < Entries; ++index) {
        const float* entry = entries + 4 * index;
        ASSERT_TRUE(entry[0] == red && entry[1] == 0.0f && entry[2] == blue)
            << what << ": colour of entry " << index;
        ASSERT_TRUE(entry[3] == 0.0f || entry[3] == static_cast<float>(index / 255.0))
            << what << ": alpha of entry " << index << " is " << entry[3];
    }
}

TEST(TableGuard, BuildMakesASoundTable) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    ExpectSoundTable(table, "after the build");
}

// Drives the density window past both ends of the table, as reachable from the defaults.
TEST(TableGuard, DensityWindowOutsideTheTableWritesNothingOutside) {
    struct EdgeCase {
        const char* name;
        std::vector<std::pair<int, int>> drags; // (dx, dy), in order
        bool minimumBelowZero;
    };
    std::vector<std::pair<int, int>> belowZero(16, {-4, 0}); // min 2
    belowZero.insert(belowZero.end(), 7, {0, -4});           // widen past 0: min -19
    std::vector<std::pair<int, int>> aboveTable(8, {0, -4}); // counter runs ahead at 255
    aboveTable.insert(aboveTable.end(), 42, {0, 4});         // ends cross: min 152, max 129
    aboveTable.insert(aboveTable.end(), 42, {4, 0});         // both up: min 278, max 255
    const EdgeCase cases[] = {{"lower end below 0", belowZero, true},
                              {"lower end above 255", aboveTable, false}};
    for (const EdgeCase& edge : cases) {
        Scene scene;
        const boost::shared_array<float> table = scene.BuildTransferFunction();
        for (const auto& drag : edge.drags) {
            scene.HandleMouse(MiddleDrag(drag.first, drag.second), 0.0f);
        }
        if (edge.minimumBelowZero) {
            ASSERT_LT(scene.GetDensityWindowMin(), 0) << edge.name;
        } else {
            ASSERT_GT(scene.GetDensityWindowMin(), 255) << edge.name;
        }
        for (float elapsed : {0.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f}) {
            scene.AnimateTransferFunction(elapsed);
            ASSERT_NO_FATAL_FAILURE(ExpectSoundTable(table, edge.name));
        }
        if (!edge.minimumBelowZero) {
            for (int index = 0; index < Entries; ++index) {
                EXPECT_EQ(table[4 * index + 3], 0.0f)
                    << edge.name << ": everything is below the window, entry " << index;
            }
        }
    }
}

// Random mouse events, menu choices and animation steps with a fixed seed. mt19937's output is
// fixed by the standard; the mapping to events is done here, not by library distributions.
class RandomUse {
public:
    explicit RandomUse(Scene& scene) : m_scene(scene), m_random(20260105u) {}

    void Next() {
        switch (Below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            MouseEvent();
            break;
        case 4:
        case 5:
            MenuChoice();
            break;
        default:
            m_scene.AnimateTransferFunction(ElapsedTime());
            break;
        }
    }

private:
    unsigned Below(unsigned bound) { return static_cast<unsigned>(m_random() % bound); }

    // Mostly the small moves that the thresholds care about, sometimes wild ones.
    int Movement() {
        const int small[] = {-5, -4, -4, -3, 0, 3, 4, 4, 5};
        return Below(8) == 0 ? static_cast<int>(Below(801)) - 400 : small[Below(9)];
    }

    void MouseEvent() {
        const int buttons[] = {LeftButton, MiddleButton, MiddleButton, MiddleButton, RightButton};
        const int button = buttons[Below(5)];
        const int state = Below(6) == 0 ? ButtonUp : ButtonDown;
        const int previousX = static_cast<int>(Below(800));
        const int previousY = static_cast<int>(Below(600));
        m_scene.HandleMouse(GlutWrapper::MouseState(button, state, previousX + Movement(),
                                                    previousY + Movement(), previousX, previousY),
                            ElapsedTime());
    }

    void MenuChoice() {
        void (Scene::*const choices[])() = {&Scene::IncreaseStep,
                                            &Scene::DecreaseStep,
                                            &Scene::IncreaseStepNumber,
                                            &Scene::DecreaseStepNumber,
                                            &Scene::IncreaseAnimationTime,
                                            &Scene::DecreaseAnimationTime,
                                            &Scene::Pause,
                                            &Scene::Play,
                                            &Scene::Play};
        (m_scene.*choices[Below(9)])();
    }

    float ElapsedTime() {
        switch (Below(8)) {
        case 0:
            return 0.0f;
        case 1:
            return static_cast<float>(Below(200000)) / 1000.0f;
        default:
            return static_cast<float>(Below(100000)) / 1000000.0f;
        }
    }

    Scene& m_scene;
    std::mt19937 m_random;
};

TEST(TableGuard, RandomUseNeverWritesOutsideTheTableNorProducesNaN) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    RandomUse randomUse(scene);
    int windowOutsideTable = 0;
    for (int event = 0; event < 20000; ++event) {
        randomUse.Next();
        const std::string what = "event " + std::to_string(event);
        ASSERT_NO_FATAL_FAILURE(ExpectSoundTable(table, what));
        const int minimum = scene.GetDensityWindowMin();
        const int width = scene.GetDensityWindowWidth();
        ASSERT_LE(scene.GetDensityWindowMax(), 255) << what;
        ASSERT_TRUE(width >= 2 && width <= 254) << what;
        if (minimum < 0 || minimum > 255) {
            ++windowOutsideTable;
        } else if (!scene.IsPaused()) {
            scene.AnimateTransferFunction(0.0f);
            ASSERT_EQ(table[4 * minimum + 3], 0.0f) << what;
        }
        const Vector3& camera = scene.GetCameraModelPosition();
        ASSERT_TRUE(std::isfinite(camera.x) && std::isfinite(camera.y) && std::isfinite(camera.z))
            << what;
        for (int index = 0; index < 16; ++index) {
            ASSERT_TRUE(std::isfinite(scene.GetViewMatrix().Data()[index])) << what;
        }
        const float animationTime = scene.GetAnimationTime();
        ASSERT_TRUE(animationTime > 0.9f && animationTime < 50.2f) << what;
    }
    // The walk must have taken the window off the table, or it proved little.
    EXPECT_GT(windowOutsideTable, 0);
}

// Still tables, the reset, the wheel, the arrows and Shift drags mixed with window drags, the
// window taken off the table included: the table stays inside its guards with entries from 0 to 1
// and nothing outside the window, and the eye stays finite within the zoom limits.
TEST(TableGuard, RandomSteeringNeverWritesOutsideTheTable) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    std::mt19937 random(20261216u);
    const auto below = [&random](int bound) { return static_cast<int>(random() % bound); };
    const TransferTable tables[] = {TransferTable::Animated,   TransferTable::Skin,
                                    TransferTable::Bone,       TransferTable::SkinOverBone,
                                    TransferTable::SoftTissue, TransferTable::MaximumIntensity};
    int stillWindowsOffTheTable = 0;
    for (int event = 0; event < 20000; ++event) {
        const int dx = below(11) - 5;
        const int dy = below(11) - 5;
        switch (below(8)) {
        case 0:
            scene.SelectTable(tables[below(6)]);
            break;
        case 1:
            scene.HandleWheel(below(2) == 0 ? below(40) - 20 : below(3) - 1);
            break;
        case 2:
            scene.TurnHorizontally(static_cast<float>(below(3) - 1) * 5.0f);
            scene.TurnVertically(static_cast<float>(below(3) - 1) * 5.0f);
            break;
        case 3: {
            GlutWrapper::MouseState drag(LeftButton, ButtonDown, 400 + dx * 40, 300 + dy * 40, 400,
                                         300, true);
            scene.HandleMouse(drag, 0.1f);
            break;
        }
        case 4:
            if (below(50) == 0) {
                scene.Reset();
            }
            break;
        default:
            scene.HandleMouse(
                GlutWrapper::MouseState(MiddleButton, ButtonDown, 400 + dx, 300 + dy, 400, 300),
                0.1f);
            break;
        }
        const std::string what = "event " + std::to_string(event);
        const int minimum = scene.GetDensityWindowMin();
        const int maximum = scene.GetDensityWindowMax();
        for (int index = 0; index < Entries && scene.TableHoldsStill(); ++index) {
            for (int channel = 0; channel < 4; ++channel) {
                const float value = table[4 * index + channel];
                ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << what << ", entry " << index;
            }
            if (index < minimum || index > maximum) {
                ASSERT_EQ(table[4 * index + 3], 0.0f) << what << ", entry " << index;
            }
        }
        stillWindowsOffTheTable += scene.TableHoldsStill() && minimum < 0 ? 1 : 0;
        const Vector3 eye = scene.GetCamera().Position();
        ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) << what;
        ASSERT_GE(eye.Length(), Camera::NearestDistance - 1e-4f) << what;
        ASSERT_LE(eye.Length(), Camera::FarthestDistance + 1e-4f) << what;
    }
    EXPECT_GT(stillWindowsOffTheTable, 0) << "the walk must take a still window off the table";
}

} // namespace
} // namespace Corvane
