#pragma once

#include "ArrayScan.h"

#include "corvane/main/MovieEncoder.h"
#include "corvane/main/StillPicture.h"
#include "corvane/opengl/OpenglOffscreenContext.h"
#include "corvane/scene/ViewRequest.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// corvane render's picture of one scan, kept: its context, textures and scene stay, so that every
// further picture only draws. The scan goes through the command line's start-up path (its window,
// codes, reduction and textures); each picture's view through its view options.
class PictureRenderer {
public:
    // window: --window's text, or empty for the scan's own (its options' or the default).
    PictureRenderer(const ArrayScan& scan, const ViewRequest& firstView, const std::string& window,
                    std::size_t memoryBudget);
    ~PictureRenderer();
    PictureRenderer(const PictureRenderer&) = delete;
    PictureRenderer& operator=(const PictureRenderer&) = delete;

    int Width() const { return m_context->Width(); }
    int Height() const { return m_context->Height(); }
    // The view from the start as the scan came in; window as --window says it, or empty for the
    // renderer's own. Throws std::invalid_argument when the request asks for another size.
    void SetView(const ViewRequest& view, const std::string& window);
    // 8-bit RGB, bottom row first, turned by degrees about the screen's vertical axis.
    std::vector<unsigned char> Draw(float turnDegrees, bool overlay);

private:
    std::unique_ptr<OpenglOffscreenContext> m_context;
    std::unique_ptr<StillPicture> m_picture;
};

} // namespace Corvane
