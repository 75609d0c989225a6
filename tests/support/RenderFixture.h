#pragma once

#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/Render.h"
#include "support/Image.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <memory>

namespace Corvane::Testing {

// What every test of the renderer shares: a working directory holding the shaders, the GL state
// reset before and after each test, and the renderer under test, freed before that last reset.
// Needs the GL test main (GlTestEnvironment).
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new renderer for the test window in m_render; Init is left to the test.
    Render& NewRender(const DensityRangeLevels::Layout& rangeLayout = DensityRangeLevels::Layout());
    // A frame as the viewer draws it (table upload, clear, draw), read back from the lower-left
    // width x height pixels of the back buffer.
    Image DrawFrame(int width, int height);

    TemporaryWorkingDirectory m_directory;
    std::unique_ptr<Render> m_render;
};

} // namespace Corvane::Testing
