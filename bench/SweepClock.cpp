/*
 * Builds the scene's table and then steps its animation by time differences, so Build comes first
 * to record where the clock stands.
 */
#include "SweepClock.h"

namespace Corvane {

SweepClock::SweepClock(Scene& scene) : m_scene(scene), m_seconds(0.0f) {}

boost::shared_array<float> SweepClock::Build() {
    boost::shared_array<float> table = m_scene.BuildTransferFunction();
    m_seconds = m_scene.GetAnimationTime();
    return table;
}

void SweepClock::MoveTo(float seconds) {
    // From 5 s to 3 s this passes 2.
    m_scene.AnimateTransferFunction(m_seconds - seconds);
    m_seconds = seconds;
}

} // namespace Corvane
