#include "support/OverlayReference.h"

#include "corvane/math/Vector3.h"
#include "corvane/scene/Scene.h"

#include <boost/shared_array.hpp>

#include <cstddef>

namespace Corvane::Testing {

namespace {

const int LineBaselines[6] = {85, 70, 55, 40, 25, 10};
const Vector3 OverlayBlue(0.0f, 0.0f, 1.0f);
const std::size_t VolumeBytes = 128 * 256 * 256;

} // namespace

OverlayReference::OverlayReference(int textLeft)
    : m_textLeft(textLeft), m_render(WindowWidth, WindowHeight) {
    // An empty volume: nothing but the background behind the text.
    const boost::shared_array<unsigned char> volume(new unsigned char[VolumeBytes]());
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    m_render.Init(volume, 128, 256, 256, table, 256, scene.GetStep(), scene.GetSteps(),
                  scene.GetCameraModelPosition(), scene.GetViewMatrix(), scene.GetModelMatrix(),
                  scene.GetBboxMin(), scene.GetBboxMax());
    m_render.Reshape(WindowWidth, WindowHeight);
    // The first DrawText after Init finds texture unit 1 active, so the volume texture stays
    // enabled on unit 0 for its own text; only the viewer's very first line is drawn that way.
    m_render.DrawText("", m_textLeft, LineBaselines[0], OverlayBlue);
}

int OverlayReference::BandBottom(int line) {
    return LineBaselines[line] - 3;
}

const Image& OverlayReference::LineBand(int line, const std::string& text) {
    const auto key = std::make_pair(line, text);
    auto band = m_bands.find(key);
    if (band == m_bands.end()) {
        m_render.Clear();
        m_render.DrawText(text, m_textLeft, LineBaselines[line], OverlayBlue);
        band = m_bands
                   .emplace(key, Image::FromBackBuffer(m_textLeft, BandBottom(line),
                                                       WindowWidth - m_textLeft, BandHeight))
                   .first;
    }
    return band->second;
}

Image::Rgb OverlayReference::Background() {
    m_render.Clear();
    return Image::FromBackBuffer(0, 0, 1, 1).At(0, 0);
}

} // namespace Corvane::Testing
