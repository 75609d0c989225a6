#pragma once

#include "corvane/scene/Scene.h"

#include <boost/shared_array.hpp>

namespace Corvane {

// Moves the scene's clock to given seconds. The build leaves the clock at the end of the sweep
// running back, and the positions are visited from the end downwards, so one step of the
// difference gets there; the table is rewritten in place, as in the viewer.
class SweepClock {
public:
    explicit SweepClock(Scene& scene);
    boost::shared_array<float> Build();
    void MoveTo(float seconds);

private:
    Scene& m_scene;
    float m_seconds;
};

} // namespace Corvane
