#pragma once

#include "BenchOptions.h"
#include "BenchVolume.h"
#include "OrbitedCamera.h"
#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"

#include <boost/shared_array.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

// One renderer with a pixel shader of its own, in a hidden window of its own, and so a GL context
// of its own: each renderer's bindings live in its own context, so contenders never disturb each
// other. The window is as large as the largest picture; smaller pictures use its lower-left part
// through the viewport.
class Contender {
public:
    Contender(const std::string& name, const std::filesystem::path& pixelShader,
              const PictureSize& windowSize);
    Contender(const Contender&) = delete;
    Contender& operator=(const Contender&) = delete;

    void Start(const BenchVolume& volume, const boost::shared_array<float>& table,
               const Scene& scene);
    void Stop();
    void Select(const PictureSize& size, const OrbitedCamera& camera, bool skipping);
    // What shows of the volume, in model space (Render::SetCropBox).
    void SetCropBox(const Vector3& cropMin, const Vector3& cropMax);
    // The viewer's frame without the overlay and the swap, finished before the clock stops.
    double TimeFrame();
    // The same at 1 / divisor of the size, scaled up, as the viewer draws while the view moves.
    double MedianReducedFrame(int frames, int divisor);
    // One reduced frame at width x height, scaled up to the selected size.
    double ReducedFrameTo(int width, int height);
    double MedianFrame(int frames);
    // The table upload alone, as the CPU sees it, in microseconds.
    double TableUploadMicroseconds(int repetitions);
    // The picture of the latest frame, from the back buffer, RGB rows from the bottom.
    static std::vector<unsigned char> ReadPicture(const PictureSize& size);

private:
    static int CreateHiddenWindow(const std::string& title, const PictureSize& size);
    static std::filesystem::path ShaderDirectory(const std::string& name,
                                                 const std::filesystem::path& pixelShader);

    PictureSize m_windowSize;
    int m_window;
    std::filesystem::path m_shaderDirectory;
    std::unique_ptr<Render> m_render;
};

} // namespace Corvane
