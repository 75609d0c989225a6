/*
 * Keeps one texture that is made anew only when the size differs; Show dereferences it, so a Keep
 * has to come first.
 */
#include "corvane/runner/KeptPicture.h"

namespace Corvane {

void KeptPicture::Keep(int width, int height) {
    if (!Holds(width, height)) {
        m_frame = std::make_unique<OpenglFrameTexture>(width, height);
    }
    m_frame->CopyFromFramebuffer();
}

bool KeptPicture::Holds(int width, int height) const {
    return m_frame && m_frame->GetWidth() == width && m_frame->GetHeight() == height;
}

void KeptPicture::Show(Render& render) const {
    render.DrawOverWindow(*m_frame);
}

} // namespace Corvane
