#pragma once

#include "corvane/opengl/OpenglFrameTexture.h"
#include "corvane/render/Render.h"

#include <memory>

namespace Corvane {

// The last full frame as it was before the lines over it, so that a frame which only changes those
// lines (a loading level's progress, the fading hint) draws it again instead of marching every ray
// once more: on a slow volume the progress would otherwise cost a full frame per percent.
class KeptPicture {
public:
    // Copies the window's width x height pixels.
    void Keep(int width, int height);
    // Whether a picture of that size is kept.
    bool Holds(int width, int height) const;
    // Draws the kept picture over the whole window, pixel for pixel.
    void Show(Render& render) const;

private:
    std::unique_ptr<OpenglFrameTexture> m_frame;
};

} // namespace Corvane
