#include "PictureRenderer.h"

#include "ContextOnThread.h"

#include "corvane/main/ScanVolumeSource.h"
#include "corvane/render/ShaderFiles.h"
#include "corvane/scan/IntensityWindow.h"

#include <mutex>
#include <stdexcept>

namespace Corvane {

namespace {

// Python's threads run while a renderer draws; the renderers share EGL's one display and GLEW's
// entry points, so one of them works at a time.
std::mutex& DrawingLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

PictureRenderer::PictureRenderer(const ArrayScan& scan, const ViewRequest& firstView,
                                 const std::string& window, std::size_t memoryBudget) {
    const std::lock_guard<std::mutex> drawing(DrawingLock());
    m_context = std::make_unique<OpenglOffscreenContext>(firstView.Width(), firstView.Height());
    const ContextOnThread current(*m_context);
    ShaderFiles::RequireReadable();
    ImportOptions options = scan.Options();
    if (!window.empty()) {
        options.window = window;
    }
    // As corvane render does: the source lets go of the scan's voxels once the textures exist.
    auto source = std::make_unique<ScanVolumeSource>(scan.Voxels(), options, memoryBudget);
    m_picture = std::make_unique<StillPicture>(source.get(), firstView);
}

void PictureRenderer::SetView(const ViewRequest& view, const std::string& window) {
    if ((view.width && *view.width != Width()) || (view.height && *view.height != Height())) {
        throw std::invalid_argument("size " + std::to_string(view.Width()) + "x" +
                                    std::to_string(view.Height()) + ": this renderer draws " +
                                    std::to_string(Width()) + "x" + std::to_string(Height()) +
                                    " pictures (make another for another size)");
    }
    const std::lock_guard<std::mutex> drawing(DrawingLock());
    const ContextOnThread current(*m_context);
    std::optional<ValueMapping> windowedBytes;
    if (!window.empty()) {
        // As ScanVolumeSource::WindowedBytes says a window given with --window.
        const IntensityWindow named = IntensityWindow::Named(window);
        windowedBytes = ValueMapping::WindowedBytes(named.Low(), named.High(), named.Top(),
                                                    m_picture->Mapping().Unit());
    }
    m_picture->Request(view, windowedBytes);
}

std::vector<unsigned char> PictureRenderer::Draw(float turnDegrees, bool overlay) {
    const std::lock_guard<std::mutex> drawing(DrawingLock());
    const ContextOnThread current(*m_context);
    return m_picture->Draw(turnDegrees, overlay);
}

PictureRenderer::~PictureRenderer() {
    const std::lock_guard<std::mutex> drawing(DrawingLock());
    {
        // The picture's GL objects go while its context is current, then the context.
        const ContextOnThread current(*m_context);
        m_picture.reset();
    }
    m_context.reset();
}

} // namespace Corvane
