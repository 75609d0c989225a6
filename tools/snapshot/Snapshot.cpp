// Renders one frame of a raw volume with the viewer's renderer into a binary PPM, with the scene's
// table at a chosen clock position and the camera optionally orbited about the vertical axis.
// Needs a display (run under xvfb-run) and a directory holding glsl/ (the source tree by default).

#include "OrbitedCamera.h"
#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/render/Render.h"
#include "corvane/scene/Scene.h"
#include "corvane/volume/Volume.h"

#include <GL/glew.h>
#include <GL/glut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The defaults describe a run that gives only --volume. A timedFrames of 0 skips the timing pass.
struct Options {
    std::string volumePath;
    std::filesystem::path outputPath = "snapshot.ppm";
    std::filesystem::path shaderRoot = CORVANE_SOURCE_DIR;
    int volumeWidth = Corvane::Volume::DefaultSize[0];
    int volumeHeight = Corvane::Volume::DefaultSize[1];
    int volumeDepth = Corvane::Volume::DefaultSize[2];
    float clock = 1.0f;
    float orbitDegrees = 0.0f;
    int imageWidth = 800;
    int imageHeight = 600;
    float step = 0.001f;
    int steps = 1000;
    int timedFrames = 0;
};

const char* const Usage =
    "usage: corvane_snapshot --volume FILE [--out FILE.ppm] [--clock 0..1] [--angle DEGREES]\n"
    "       [--dims W H D] [--size W H] [--step S] [--steps N] [--frames N] [--root DIR]\n";

// Options may come in any order, and a repeated one overwrites the earlier value. Numbers that
// stoi or stof cannot parse throw, and main prints that error together with the usage text.
Options ParseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Advances the caller's index onto the value it returns, so the loop's own increment then
    // lands on the next option. Options with several values call it once per value, in separate
    // statements that fix their order.
    auto value = [&args](std::size_t& index) {
        if (index + 1 >= args.size()) {
            throw std::runtime_error("missing value after " + args[index]);
        }
        return args[++index];
    };
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& name = args[index];
        if (name == "--volume") {
            options.volumePath = value(index);
        } else if (name == "--out") {
            // Made absolute while the launch directory is still current, because Run changes
            // directory before the picture is written.
            options.outputPath = std::filesystem::absolute(value(index));
        } else if (name == "--clock") {
            options.clock = std::stof(value(index));
        } else if (name == "--angle") {
            options.orbitDegrees = std::stof(value(index));
        } else if (name == "--dims") {
            options.volumeWidth = std::stoi(value(index));
            options.volumeHeight = std::stoi(value(index));
            options.volumeDepth = std::stoi(value(index));
        } else if (name == "--size") {
            options.imageWidth = std::stoi(value(index));
            options.imageHeight = std::stoi(value(index));
        } else if (name == "--step") {
            options.step = std::stof(value(index));
        } else if (name == "--steps") {
            options.steps = std::stoi(value(index));
        } else if (name == "--frames") {
            options.timedFrames = std::stoi(value(index));
        } else if (name == "--root") {
            options.shaderRoot = value(index);
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    if (options.volumePath.empty()) {
        throw std::runtime_error("no volume given");
    }
    return options;
}

boost::shared_array<unsigned char> ReadVolume(const Options& options) {
    // Each factor is widened before multiplying: 2048 x 2048 x 2048 is 8589934592, which does not
    // fit in a 32-bit int.
    const std::size_t size = static_cast<std::size_t>(options.volumeWidth) *
                             static_cast<std::size_t>(options.volumeHeight) *
                             static_cast<std::size_t>(options.volumeDepth);
    std::ifstream file(options.volumePath, std::ios::binary);
    boost::shared_array<unsigned char> voxels(new unsigned char[size]);
    file.read(reinterpret_cast<char*>(voxels.get()), static_cast<std::streamsize>(size));
    // A file shorter than the given dimensions fails here, as does one that did not open. A longer
    // file is accepted and only its first bytes are used.
    if (!file) {
        throw std::runtime_error("cannot read " + std::to_string(size) + " bytes from " +
                                 options.volumePath);
    }
    return voxels;
}

// The table at clock position c: the build leaves the clock at the end of the sweep running back,
// so one step of (1 - c) sweeps brings it to c.
boost::shared_array<float> TransferFunctionAt(Corvane::Scene& scene, float clock) {
    boost::shared_array<float> table = scene.BuildTransferFunction();
    // At clock 1 the step is zero and the table stays as built; at 0.25 it is 0.75 of the
    // animation time. The table has to be built first, since the step starts from the clock
    // position the build leaves.
    scene.AnimateTransferFunction(scene.GetAnimationTime() * (1.0f - clock));
    return table;
}

// Creates the GL context that the renderer needs. glutInit may edit the argument list, and Run has
// parsed its options by then. The empty display callback draws nothing because Run issues its
// frames directly.
void CreateWindow(int argc, char** argv, const Options& options) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(options.imageWidth, options.imageHeight);
    glutCreateWindow("corvane snapshot");
    glutDisplayFunc([] {});
    // Only the back buffer is read, so the window need not show.
    glutHideWindow();
}

std::vector<unsigned char> ReadBackBuffer(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding to match the buffer size. With GL's default alignment of 4,
    // an 801-pixel row of 2403 bytes would take 2404 and the read would run past the end of the
    // vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void WritePpm(const std::filesystem::path& path, const std::vector<unsigned char>& pixels,
              int width, int height) {
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n255\n";
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // GL rows run bottom-up, PPM rows top-down.
    for (int row = height - 1; row >= 0; --row) {
        file.write(reinterpret_cast<const char*>(pixels.data() + row * rowBytes),
                   static_cast<std::streamsize>(rowBytes));
    }
    // Stream errors persist, so one test after the loop also catches a failed open or header.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void DrawFrame(Corvane::Render& render) {
    render.UpdateTransferFunction();
    render.Clear();
    render.Draw();
}

// Needs at least one frame, since the median, front and back are taken from the list; Run calls it
// only for a positive count. Run has already drawn one frame for the picture, so that first draw
// is not among the timings.
void ReportFrameTimes(Corvane::Render& render, int frames) {
    std::vector<double> milliseconds;
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        DrawFrame(render);
        // Waits until GL has finished the frame. Otherwise the clock could stop once the commands
        // were queued, before the drawing was done.
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // After sorting, the ends are the minimum and maximum. For an even count the median is the
    // upper middle value: with 4 frames, index 2.
    std::printf("ms per frame over %d frames: median %.1f, min %.1f, max %.1f\n", frames,
                milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back());
}

// The order matters. Arguments and volume are handled before the window is created, so bad input
// fails without needing a display, and the volume's relative path is resolved before the directory
// changes. The window must exist before the renderer, which needs a current GL context.
int Run(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const boost::shared_array<unsigned char> voxels = ReadVolume(options);
    Corvane::Scene scene;
    const boost::shared_array<float> table = TransferFunctionAt(scene, options.clock);
    const Corvane::OrbitedCamera camera(scene, options.orbitDegrees);

    CreateWindow(argc, argv, options);
    std::filesystem::current_path(options.shaderRoot);
    Corvane::Render render(options.imageWidth, options.imageHeight);
    render.Init(voxels, options.volumeWidth, options.volumeHeight, options.volumeDepth, table,
                Corvane::Scene::TransferFunctionEntries, options.step, options.steps,
                camera.modelPosition, camera.view, scene.GetModelMatrix(), scene.GetBboxMin(),
                scene.GetBboxMax());
    render.Reshape(options.imageWidth, options.imageHeight);

    DrawFrame(render);
    WritePpm(options.outputPath, ReadBackBuffer(options.imageWidth, options.imageHeight),
             options.imageWidth, options.imageHeight);
    if (options.timedFrames > 0) {
        ReportFrameTimes(render, options.timedFrames);
    }
    return 0;
}

} // namespace

// Thrown narrow and wide strings do not derive from std::exception, so they have their own
// handlers. Only standard exceptions print the usage text as well; every handler falls through to
// exit code 1.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const wchar_t* text) {
        std::wcerr << text << L"\n";
    } catch (const std::wstring& text) {
        std::wcerr << text << L"\n";
    } catch (const char* text) {
        std::cerr << text << "\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n" << Usage;
    }
    return 1;
}
