/*
 * Drives one Render in a hidden GLUT window and times its frames. The constructor makes the window
 * and a private shader folder, Start builds a new renderer on a volume, and Select sets size,
 * camera and skipping for the frames that follow. Start has to come before Select, SetCropBox and
 * the timing methods, because they use m_render, which Stop empties. The timing methods and
 * ReadPicture do not set the window themselves: they work in whichever context was made current
 * last, so call Select on a contender before measuring it.
 */
#include "Contender.h"

#include "BenchClock.h"

#include <GL/glew.h>
#include <GL/glut.h>

namespace Corvane {

Contender::Contender(const std::string& name, const std::filesystem::path& pixelShader,
                     const PictureSize& windowSize)
    : m_windowSize(windowSize), m_window(CreateHiddenWindow("corvane bench: " + name, windowSize)),
      m_shaderDirectory(ShaderDirectory(name, pixelShader)) {}

// glutInit must have run before this. The window becomes GLUT's current one as it is created.
int Contender::CreateHiddenWindow(const std::string& title, const PictureSize& size) {
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(size.width, size.height);
    const int window = glutCreateWindow(title.c_str());
    // GLUT expects a display callback for a window; the frames are drawn by direct calls, so this
    // one does nothing.
    glutDisplayFunc([] {});
    glutHideWindow();
    return window;
}

// A directory holding glsl/ with the vertex and mask shaders of the source tree and the given pixel
// shader, for Render::Init, which reads them relative to the working directory.
std::filesystem::path Contender::ShaderDirectory(const std::string& name,
                                                 const std::filesystem::path& pixelShader) {
    // The name keeps the folders of different contenders apart; two of the same name would
    // overwrite each other's pixel shader.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corvane_bench_" + name);
    std::filesystem::create_directories(root / "glsl");
    // The folder outlives the run, and copy_file would otherwise throw on a file left from an
    // earlier one.
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(std::filesystem::path(CORVANE_SOURCE_DIR) / "glsl" /
                                   "vertexShader.vsh",
                               root / "glsl" / "vertexShader.vsh", overwrite);
    std::filesystem::copy_file(std::filesystem::path(CORVANE_SOURCE_DIR) / "glsl" /
                                   "maskShader.psh",
                               root / "glsl" / "maskShader.psh", overwrite);
    std::filesystem::copy_file(pixelShader, root / "glsl" / "pixelShader.psh", overwrite);
    return root;
}

void Contender::Start(const BenchVolume& volume, const boost::shared_array<float>& table,
                      const Scene& scene) {
    glutSetWindow(m_window);
    // The old renderer goes before the new one is made, while its own window is current, so that
    // any GL calls of its destructor reach the context it was built in.
    m_render.reset();
    // This changes the directory of the whole process and is not undone, so relative paths used
    // after Start resolve in the shader folder.
    std::filesystem::current_path(m_shaderDirectory);
    m_render = std::make_unique<Render>(m_windowSize.width, m_windowSize.height);
    // Only a first view to initialise with; Select replaces it.
    const OrbitedCamera camera(scene, 0.0f);
    const Volume& voxels = volume.volume;
    m_render->SetVoxelBytes(voxels.BytesPerVoxel());
    m_render->Init(voxels.Voxels(), voxels.Width(), voxels.Height(), voxels.Depth(), table,
                   scene.TableEntries(), scene.GetStep(), scene.GetSteps(), camera.modelPosition,
                   camera.view, scene.GetModelMatrix(), voxels.BoxMin(), voxels.BoxMax());
    m_render->SetVolumeBox(voxels.BoxMin(), voxels.BoxMax());
}

void Contender::Stop() {
    glutSetWindow(m_window);
    m_render.reset();
}

void Contender::Select(const PictureSize& size, const OrbitedCamera& camera, bool skipping) {
    glutSetWindow(m_window);
    m_render->Reshape(size.width, size.height);
    m_render->SetCamera(camera.modelPosition, camera.view);
    m_render->SetEmptySpaceSkipping(skipping);
}

void Contender::SetCropBox(const Vector3& cropMin, const Vector3& cropMax) {
    glutSetWindow(m_window);
    m_render->SetCropBox(cropMin, cropMax);
}

double Contender::TimeFrame() {
    const BenchClock::Clock::time_point start = BenchClock::Clock::now();
    m_render->UpdateTransferFunction();
    m_render->Clear();
    m_render->Draw();
    // GL may return before the drawing is done; without this wait the clock would cover little
    // more than issuing the commands.
    glFinish();
    return BenchClock::Milliseconds(start, BenchClock::Clock::now());
}

double Contender::MedianReducedFrame(int frames, int divisor) {
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
        const BenchClock::Clock::time_point start = BenchClock::Clock::now();
        m_render->UpdateTransferFunction();
        m_render->Clear();
        m_render->DrawReduced(divisor);
        // Finishing inside the loop keeps the work of one frame out of the next one's time.
        glFinish();
        times.push_back(BenchClock::Milliseconds(start, BenchClock::Clock::now()));
    }
    return BenchClock::Median(times);
}

double Contender::ReducedFrameTo(int width, int height) {
    const BenchClock::Clock::time_point start = BenchClock::Clock::now();
    m_render->UpdateTransferFunction();
    m_render->Clear();
    m_render->DrawReducedTo(width, height);
    glFinish();
    return BenchClock::Milliseconds(start, BenchClock::Clock::now());
}

double Contender::MedianFrame(int frames) {
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
        times.push_back(TimeFrame());
    }
    return BenchClock::Median(times);
}

double Contender::TableUploadMicroseconds(int repetitions) {
    // Drains earlier drawing first, so that the uploads do not pay for it. The second glFinish
    // comes after the clock is read, which leaves the GPU's remaining work out of the figure.
    glFinish();
    const BenchClock::Clock::time_point start = BenchClock::Clock::now();
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        m_render->UpdateTransferFunction();
    }
    const double total = BenchClock::Milliseconds(start, BenchClock::Clock::now());
    glFinish();
    // Milliseconds in all to microseconds each: 50 ms over 200 repetitions gives 250. Repetitions
    // must be above zero.
    return 1000.0 * total / repetitions;
}

std::vector<unsigned char> Contender::ReadPicture(const PictureSize& size) {
    // The cast comes first so that the product is formed in std::size_t and not in int; 800 x 600
    // needs 1,440,000 bytes.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size.width) * size.height * 3);
    glReadBuffer(GL_BACK);
    // The default alignment of 4 pads rows: at a width of 801, a row of 2403 bytes would take 2404
    // and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace Corvane
