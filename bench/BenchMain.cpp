// Frame times of the viewer's renderer under Mesa's llvmpipe (or whatever driver the display
// offers), side by side in one run:
//   naive     the first ray caster of bench/NaivePixelShader.psh (1000 samples, nothing skipped)
//   full      the production shader with empty-space skipping switched off
//   skipping  the production shader as the viewer runs it
// for the default view at three clock positions of the sweep and four orbit angles, on the head
// phantom and on the CT bunny when it is present, at 400 x 300, 800 x 600 and 1600 x 1200.
// Every frame is the viewer's own: table upload, clear, draw, then glFinish. It also prints the
// largest pixel difference between the skipping and the full pictures.
//
// Run: xvfb-run -a -s "-screen 0 1920x1280x24" build/bench/corvane_bench [--quick]

#include "OrbitedCamera.h"
#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/Render.h"
#include "corvane/render/VisibleDensityRuns.h"
#include "volumes/HeadPhantom.h"
#include "corvane/scene/Scene.h"

#include <GL/glew.h>
#include <GL/glut.h>

#include <boost/shared_array.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int VolumeWidth = 128;
const int VolumeHeight = 256;
const int VolumeDepth = 256;
const std::size_t VolumeBytes = static_cast<std::size_t>(VolumeWidth) * VolumeHeight * VolumeDepth;

struct Size {
    int width;
    int height;
};

struct Options {
    bool quick = false;
    std::string bunnyPath = CORVANE_SOURCE_DIR "/../shared/volumes/ct_bunny.raw.gz";
    int frames = 3;
    std::vector<Size> sizes = {{400, 300}, {800, 600}, {1600, 1200}};
    std::vector<float> clockSeconds = {15.0f, 7.5f, 0.0f};
    std::vector<float> angles = {0.0f, 90.0f, 180.0f, 270.0f};
};

const char* const Usage = "usage: corvane_bench [--quick] [--frames N] [--bunny FILE.raw[.gz]]\n";

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string name = argv[index];
        const bool hasValue = index + 1 < argc;
        if (name == "--quick") {
            options.quick = true;
            options.frames = 1;
            options.sizes = {{800, 600}};
            options.angles = {0.0f, 180.0f};
        } else if (name == "--frames" && hasValue) {
            options.frames = std::max(1, std::stoi(argv[++index]));
        } else if (name == "--bunny" && hasValue) {
            options.bunnyPath = argv[++index];
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    return options;
}

double Milliseconds(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return file ? one + " " + five + " " + fifteen : std::string("unknown");
}

// ---- volumes ----

struct Volume {
    std::string name;
    boost::shared_array<unsigned char> voxels;
};

Volume HeadPhantomVolume() {
    const std::vector<unsigned char> generated = Corvane::HeadPhantom::Generate();
    boost::shared_array<unsigned char> voxels(new unsigned char[VolumeBytes]);
    std::copy(generated.begin(), generated.end(), voxels.get());
    return {"phantom", voxels};
}

// Reads a raw volume, through gzip when the name ends in .gz. Empty when the file is not there.
boost::shared_array<unsigned char> ReadVolumeFile(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        return {};
    }
    const bool packed = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    const std::string command = "gzip -dc '" + path + "'";
    FILE* file = packed ? popen(command.c_str(), "r") : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    boost::shared_array<unsigned char> voxels(new unsigned char[VolumeBytes]);
    const std::size_t read = std::fread(voxels.get(), 1, VolumeBytes, file);
    if (packed) {
        pclose(file);
    } else {
        std::fclose(file);
    }
    if (read != VolumeBytes) {
        throw std::runtime_error(path + " does not hold " + std::to_string(VolumeBytes) + " bytes");
    }
    return voxels;
}

// ---- windows and renderers ----

// One hidden window, and so one GL context, per shader: each renderer's bindings live in its own
// context, so the two never disturb each other. Windows are as large as the largest picture;
// smaller pictures use the lower-left part through the viewport.
int CreateHiddenWindow(const char* title, const Size& size) {
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(size.width, size.height);
    const int window = glutCreateWindow(title);
    glutDisplayFunc([] {});
    glutHideWindow();
    return window;
}

// A directory holding glsl/ with the vertex shader of the source tree and the given pixel shader,
// for Render::Init, which reads both relative to the working directory.
std::filesystem::path ShaderDirectory(const std::string& name,
                                      const std::filesystem::path& pixelShader) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("corvane_bench_" + name);
    std::filesystem::create_directories(root / "glsl");
    const auto overwrite = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(std::filesystem::path(CORVANE_SOURCE_DIR) / "glsl" /
                                   "vertexShader.vsh",
                               root / "glsl" / "vertexShader.vsh", overwrite);
    std::filesystem::copy_file(pixelShader, root / "glsl" / "pixelShader.psh", overwrite);
    return root;
}

class Contender {
public:
    Contender(int window, std::filesystem::path shaderDirectory)
        : m_window(window), m_shaderDirectory(std::move(shaderDirectory)) {}

    void Start(const Volume& volume, const boost::shared_array<float>& table,
               const Corvane::Scene& scene, const Size& windowSize) {
        glutSetWindow(m_window);
        m_render.reset();
        std::filesystem::current_path(m_shaderDirectory);
        m_render = std::make_unique<Corvane::Render>(windowSize.width, windowSize.height);
        const Corvane::OrbitedCamera camera(scene, 0.0f);
        m_render->Init(volume.voxels, VolumeWidth, VolumeHeight, VolumeDepth, table,
                       Corvane::Scene::TransferFunctionEntries, scene.GetStep(), scene.GetSteps(),
                       camera.modelPosition, camera.view, scene.GetModelMatrix(),
                       scene.GetBboxMin(), scene.GetBboxMax());
    }
    void Stop() {
        glutSetWindow(m_window);
        m_render.reset();
    }

    void Select(const Size& size, const Corvane::OrbitedCamera& camera, bool skipping) {
        glutSetWindow(m_window);
        m_render->Reshape(size.width, size.height);
        m_render->SetCamera(camera.modelPosition, camera.view);
        m_render->SetEmptySpaceSkipping(skipping);
    }
    // The viewer's frame without the overlay and the swap, finished before the clock stops.
    double TimeFrame() {
        const Clock::time_point start = Clock::now();
        m_render->UpdateTransferFunction();
        m_render->Clear();
        m_render->Draw();
        glFinish();
        return Milliseconds(start, Clock::now());
    }
    double MedianFrame(int frames) {
        std::vector<double> times;
        for (int frame = 0; frame < frames; ++frame) {
            times.push_back(TimeFrame());
        }
        return Median(times);
    }
    // The table upload alone, as the CPU sees it, in microseconds.
    double TableUploadMicroseconds(int repetitions) {
        glFinish();
        const Clock::time_point start = Clock::now();
        for (int repetition = 0; repetition < repetitions; ++repetition) {
            m_render->UpdateTransferFunction();
        }
        const double total = Milliseconds(start, Clock::now());
        glFinish();
        return 1000.0 * total / repetitions;
    }

private:
    int m_window;
    std::filesystem::path m_shaderDirectory;
    std::unique_ptr<Corvane::Render> m_render;
};

std::vector<unsigned char> ReadPicture(const Size& size) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size.width) * size.height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int LargestDifference(const std::vector<unsigned char>& first,
                      const std::vector<unsigned char>& second) {
    int largest = 0;
    for (std::size_t index = 0; index < first.size(); ++index) {
        largest = std::max(largest, std::abs(first[index] - second[index]));
    }
    return largest;
}

// ---- the table at the clock positions ----

// Moves the scene's clock to the given seconds. The build leaves the clock at the end of the
// sweep running back, and the positions are visited from the end downwards, so one step of the
// difference gets there; the table is rewritten in place, as in the viewer.
class SweepClock {
public:
    explicit SweepClock(Corvane::Scene& scene) : m_scene(scene), m_seconds(0.0f) {}
    boost::shared_array<float> Build() {
        boost::shared_array<float> table = m_scene.BuildTransferFunction();
        m_seconds = m_scene.GetAnimationTime();
        return table;
    }
    void MoveTo(float seconds) {
        m_scene.AnimateTransferFunction(m_seconds - seconds);
        m_seconds = seconds;
    }

private:
    Corvane::Scene& m_scene;
    float m_seconds;
};

// ---- measuring and reporting ----

struct ViewResult {
    double naive;
    double full;
    double skipping;
    int difference;
};

struct Summary {
    std::string volume;
    Size size;
    std::vector<ViewResult> views;
};

void PrintViewHeader() {
    std::printf("%-8s %-10s %6s %6s %9s %9s %9s %8s %8s %5s\n", "volume", "size", "clock", "angle",
                "naive", "full", "skipping", "n/skip", "f/skip", "diff");
}

void PrintView(const std::string& volume, const Size& size, float clock, float angle,
               const ViewResult& result) {
    const std::string sizeText = std::to_string(size.width) + "x" + std::to_string(size.height);
    std::printf("%-8s %-10s %6.1f %6.0f %9.1f %9.1f %9.1f %7.1fx %7.1fx %5d\n", volume.c_str(),
                sizeText.c_str(), clock, angle, result.naive, result.full, result.skipping,
                result.naive / result.skipping, result.full / result.skipping, result.difference);
    std::fflush(stdout);
}

std::vector<double> Column(const std::vector<ViewResult>& views, double ViewResult::*member) {
    std::vector<double> values;
    for (const ViewResult& view : views) {
        values.push_back(view.*member);
    }
    return values;
}

void PrintSummary(const std::vector<Summary>& summaries) {
    std::printf("\nms per frame over the clock positions and angles (median / min / max)\n");
    std::printf("%-8s %-10s %23s %23s %23s %8s %8s %5s %9s\n", "volume", "size", "naive", "full",
                "skipping", "n/skip", "f/skip", "diff", "skip ns/px");
    for (const Summary& summary : summaries) {
        const std::string sizeText =
            std::to_string(summary.size.width) + "x" + std::to_string(summary.size.height);
        std::printf("%-8s %-10s", summary.volume.c_str(), sizeText.c_str());
        double medians[3] = {0.0, 0.0, 0.0};
        int column = 0;
        for (double ViewResult::*member :
             {&ViewResult::naive, &ViewResult::full, &ViewResult::skipping}) {
            const std::vector<double> values = Column(summary.views, member);
            medians[column++] = Median(values);
            std::printf(" %7.1f/%7.1f/%7.1f", Median(values),
                        *std::min_element(values.begin(), values.end()),
                        *std::max_element(values.begin(), values.end()));
        }
        int difference = 0;
        for (const ViewResult& view : summary.views) {
            difference = std::max(difference, view.difference);
        }
        const double pixels = static_cast<double>(summary.size.width) * summary.size.height;
        std::printf(" %7.1fx %7.1fx %5d %9.1f\n", medians[0] / medians[2], medians[1] / medians[2],
                    difference, 1.0e6 * medians[2] / pixels);
    }
}

ViewResult MeasureView(Contender& production, Contender& naive, const Size& size,
                       const Corvane::OrbitedCamera& camera, int frames) {
    ViewResult result{};
    // The slow contenders do the same work every frame, so one frame tells.
    production.Select(size, camera, false);
    result.full = production.MedianFrame(1);
    const std::vector<unsigned char> fullPicture = ReadPicture(size);
    production.Select(size, camera, true);
    result.skipping = production.MedianFrame(frames);
    result.difference = LargestDifference(fullPicture, ReadPicture(size));
    naive.Select(size, camera, true);
    result.naive = naive.MedianFrame(1);
    return result;
}

std::vector<Summary> MeasureVolume(const Volume& volume, Contender& production, Contender& naive,
                                   const Options& options, const Size& windowSize) {
    Corvane::Scene scene;
    SweepClock sweep(scene);
    const boost::shared_array<float> table = sweep.Build();
    production.Start(volume, table, scene, windowSize);
    naive.Start(volume, table, scene, windowSize);

    // The first frame of a program compiles its shaders; keep that out of the figures.
    const Corvane::OrbitedCamera front(scene, 0.0f);
    for (Contender* contender : {&production, &naive}) {
        contender->Select(options.sizes.front(), front, true);
        contender->TimeFrame();
    }
    production.Select(options.sizes.front(), front, true);
    std::printf("%s: table upload with the visible density runs: %.1f us of CPU per frame\n",
                volume.name.c_str(), production.TableUploadMicroseconds(200));

    std::vector<Summary> summaries;
    for (const Size& size : options.sizes) {
        summaries.push_back({volume.name, size, {}});
    }
    for (const float seconds : options.clockSeconds) {
        sweep.MoveTo(seconds);
        for (const float angle : options.angles) {
            const Corvane::OrbitedCamera camera(scene, angle);
            for (Summary& summary : summaries) {
                const ViewResult result =
                    MeasureView(production, naive, summary.size, camera, options.frames);
                PrintView(volume.name, summary.size, seconds, angle, result);
                summary.views.push_back(result);
            }
        }
    }
    production.Stop();
    naive.Stop();
    return summaries;
}

// Built once per volume when the renderer starts.
void PrintDensityRangeLevelsCost(const Volume& volume) {
    const Clock::time_point start = Clock::now();
    const Corvane::DensityRangeLevels levels(volume.voxels.get(), VolumeWidth, VolumeHeight,
                                             VolumeDepth);
    std::printf("%s: density range levels (%d x %d x %d cells): %.0f ms of CPU at start-up\n",
                volume.name.c_str(), levels.CellsX(), levels.CellsY(), levels.CellsZ(),
                Milliseconds(start, Clock::now()));
}

void PrintVisibleRunsCost() {
    Corvane::Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    Corvane::VisibleDensityRuns visibleRuns;
    const int repetitions = 10000;
    const Clock::time_point start = Clock::now();
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        table[3] = static_cast<float>(repetition % 2);
        visibleRuns.Update(table.get());
    }
    std::printf("visible density runs from the table: %.2f us of CPU per frame\n",
                1000.0 * Milliseconds(start, Clock::now()) / repetitions);
}

int Run(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    std::vector<Volume> volumes = {HeadPhantomVolume()};
    const boost::shared_array<unsigned char> bunny = ReadVolumeFile(options.bunnyPath);
    if (bunny) {
        volumes.push_back({"bunny", bunny});
    } else {
        std::printf("bunny: %s not found, measuring the phantom only\n", options.bunnyPath.c_str());
    }

    Size windowSize{0, 0};
    for (const Size& size : options.sizes) {
        windowSize.width = std::max(windowSize.width, size.width);
        windowSize.height = std::max(windowSize.height, size.height);
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    Contender production(CreateHiddenWindow("corvane bench: production", windowSize),
                         ShaderDirectory("production", std::filesystem::path(CORVANE_SOURCE_DIR) /
                                                           "glsl" / "pixelShader.psh"));
    Contender naive(CreateHiddenWindow("corvane bench: naive", windowSize),
                    ShaderDirectory("naive", std::filesystem::path(CORVANE_BENCH_DIR) /
                                                 "NaivePixelShader.psh"));

    std::printf("renderer: %s; load average before: %s\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), LoadAverage().c_str());
    PrintVisibleRunsCost();
    for (const Volume& volume : volumes) {
        PrintDensityRangeLevelsCost(volume);
    }
    std::printf("skipping: median of %d frame(s) per view; naive and full: one frame; diff: "
                "largest difference "
                "of a colour channel (0..255) between skipping and full\n\n",
                options.frames);
    PrintViewHeader();
    std::vector<Summary> summaries;
    for (const Volume& volume : volumes) {
        const std::vector<Summary> measured =
            MeasureVolume(volume, production, naive, options, windowSize);
        summaries.insert(summaries.end(), measured.begin(), measured.end());
    }
    PrintSummary(summaries);
    std::printf("load average after: %s\n", LoadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const wchar_t* text) {
        std::wcerr << text << L"\n";
    } catch (const std::wstring& text) {
        std::wcerr << text << L"\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n" << Usage;
    }
    return 1;
}
