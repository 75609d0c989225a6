/*
 * Gives each renderer test a clean GL state and shader files, then builds the renderer and draws
 * frames on request.
 */
#include "support/RenderFixture.h"

#include "support/GlTestEnvironment.h"

#include <GL/glew.h>

namespace Corvane::Testing {

void RenderFixture::SetUp() {
    GlTestEnvironment::ResetState();
    m_directory.CopyShaders();
}

void RenderFixture::TearDown() {
    m_render.reset();
    GlTestEnvironment::ResetState();
}

Render& RenderFixture::NewRender(const DensityRangeLevels::Layout& rangeLayout) {
    // The old renderer is destroyed only after the new one is built, and references to it then
    // dangle.
    m_render = std::make_unique<Render>(GlTestEnvironment::WindowWidth,
                                        GlTestEnvironment::WindowHeight, rangeLayout);
    return *m_render;
}

Image RenderFixture::DrawFrame(int width, int height) {
    // Needs a renderer from NewRender; m_render is null before that.
    m_render->UpdateTransferFunction();
    m_render->Clear();
    m_render->Draw();
    glFinish();
    return Image::FromBackBuffer(0, 0, width, height);
}

} // namespace Corvane::Testing
