// corvane_vtk_peer: draws a volume with VTK's CPU ray caster as `corvane render` draws it, for
// comparing pictures (docs/quality.md). Runs under a display (xvfb-run without one).

#include "BenchVolume.h"
#include "VtkPeer.h"

#include "corvane/render/Render.h"
#include "corvane/scene/PictureFile.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/ViewRequest.h"
#include "volumes/VolumeFileWriter.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Corvane;

// Mirrors of the shader's shading constants (glsl/pixelShader.psh) and of the background the
// renderer clears to, which it keeps to itself; change them together.
const VtkPeer::Shading ViewerShading{0.2f, 0.8f, 0.25f, 40.0f};
const Vector3 ViewerBackground(0.5f, 0.5f, 0.7f);
// Counts the table keys 0 to 5, of which the command line here accepts the first five, numbered
// from 1.
const int TableCount = 6;
const float RadiansToDegrees = 57.29578f;

// An empty volumePath selects the head phantom, while an empty output is refused by Parse. Options
// that are not given leave the request's own defaults in place.
struct PeerOptions {
    std::string volumePath;
    std::string output;
    ViewRequest request;
};

const char* Usage() {
    return "usage: corvane_vtk_peer [--volume FILE.raw[.gz]] [--table 1..5] [--azimuth DEG]\n"
           "       [--elevation DEG] [--zoom F] [--size WxH] --output FILE.png\n"
           "Draws the viewer's volume file (the head phantom without --volume) with VTK's\n"
           "fixed-point ray caster at the viewer's table, view, step and shading.\n";
}

// The whole text must be a number: for "1.5x" stof uses 3 of 4 characters, so the value is
// refused. Text without a number, or one too large for a float, makes stof throw, and both cases
// end in the same message below.
float Number(const std::string& option, const std::string& value) {
    try {
        std::size_t used = 0;
        const float number = std::stof(value, &used);
        if (used == value.size()) {
            return number;
        }
    } catch (const std::exception&) {
    }
    throw std::runtime_error(option + " wants a number, not '" + value + "'");
}

// Options come in pairs of name and value, and a repeated option overwrites the earlier one.
// Whether a value follows is tested before the name is looked up, so an unknown option at the very
// end is reported as wanting a value.
PeerOptions Parse(int argc, char** argv) {
    PeerOptions options;
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        if (index + 1 >= argc) {
            throw std::runtime_error(option + " wants a value");
        }
        const std::string value = argv[++index];
        if (option == "--volume") {
            options.volumePath = value;
        } else if (option == "--output") {
            options.output = value;
        } else if (option == "--table") {
            const float table = Number(option, value);
            // The range is tested first, so a huge number never reaches the cast to int. The last
            // test refuses fractions: 2.5 becomes 2, which differs.
            if (table < 1 || table > TableCount - 1 || table != static_cast<int>(table)) {
                throw std::runtime_error("--table wants 1 to 5: VTK has no maximum intensity here");
            }
            // Numbers on the command line start at 1 and the keys at 0, so 3 selects key 2.
            options.request.table = static_cast<TransferTable>(static_cast<int>(table) - 1);
        } else if (option == "--azimuth") {
            options.request.azimuth = Number(option, value);
        } else if (option == "--elevation") {
            options.request.elevation = Number(option, value);
        } else if (option == "--zoom") {
            options.request.zoom = Number(option, value);
        } else if (option == "--size") {
            int width = 0;
            int height = 0;
            char end = 0;
            // The trailing %c catches leftovers: "640x480" converts two fields, "640x480p" three
            // and "640" one, and only two is accepted.
            if (std::sscanf(value.c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 1 ||
                height < 1) {
                throw std::runtime_error("--size wants WxH, not '" + value + "'");
            }
            options.request.width = width;
            options.request.height = height;
        } else {
            throw std::runtime_error("unknown option " + option);
        }
    }
    if (options.output.empty()) {
        throw std::runtime_error("--output FILE.png is needed");
    }
    return options;
}

BenchVolume LoadVolume(const std::string& path) {
    if (path.empty()) {
        return BenchVolume::HeadPhantom();
    }
    // A missing file comes back as an empty optional, turned here into an error that main can
    // print.
    std::optional<BenchVolume> volume = BenchVolume::ReadFile(path, path);
    if (!volume) {
        throw std::runtime_error("no such file: " + path);
    }
    return *volume;
}

// The scene's camera in model space, where the volume lies in its box, with the renderer's
// perspective. VTK takes the aspect from the window, so the picture must have the renderer's.
VtkPeer::View ModelSpaceView(const Scene& scene, int width, int height) {
    const Matrix4 perspective = Render::ProjectionMatrix();
    const float* projection = perspective.Data();
    // The matrix is read row by row. Element 5 is the cotangent of half the vertical angle, and
    // element 0 is the same divided by the aspect: 2 and 1.5 give 4/3.
    const float focal = projection[5];
    const float aspect = focal / projection[0];
    // One percent leaves room for rounding to whole pixels. At an aspect of 4/3, 640x480 passes,
    // while 640x470 is about 2% off and is refused.
    if (std::fabs(aspect * static_cast<float>(height) / static_cast<float>(width) - 1.0f) > 0.01f) {
        throw std::runtime_error("the picture must have the renderer's aspect, " +
                                 std::to_string(aspect));
    }
    // These two terms hold the clipping planes, solved for in the return below. Near 1 and far 3
    // give a scale of -2 and an offset of -3, and so -3 / -3 = 1 and -3 / -1 = 3 again.
    const float depthScale = projection[10];
    const float depthOffset = projection[11];
    const Matrix4 worldToModel = scene.GetModelMatrix().InverseRigid();
    const Camera& camera = scene.GetCamera();
    const Vector3 target = worldToModel.TransformPoint(camera.Target());
    // Up is a direction, but only points are transformed here. Subtracting the transformed target
    // cancels the translation and leaves the rotation.
    const Vector3 upPoint = worldToModel.TransformPoint(camera.Target() + camera.Up());
    // VTK wants the full vertical angle in degrees: a focal value of 2 gives 2 * atan(0.5), about
    // 53.13.
    return {scene.GetCameraModelPosition(),
            target,
            upPoint - target,
            2.0f * std::atan(1.0f / focal) * RadiansToDegrees,
            depthOffset / (depthScale - 1.0f),
            depthOffset / (depthScale + 1.0f)};
}

} // namespace

int main(int argc, char** argv) {
    try {
        const PeerOptions options = Parse(argc, argv);
        const BenchVolume volume = LoadVolume(options.volumePath);
        Scene scene;
        scene.BuildTransferFunction();
        options.request.ApplyTo(scene);
        // Read only after the request has been applied, so the copy holds the table the request
        // leaves in the scene.
        const float* table = scene.TransferFunction().get();
        const std::vector<float> entries(table, table + 4 * Scene::TransferFunctionEntries);
        const VtkPeer peer(volume.volume, entries, Render::ReferenceStep, ViewerShading);
        const int width = options.request.Width();
        const int height = options.request.Height();
        const std::vector<unsigned char> rgb = peer.Draw(
            ModelSpaceView(scene, width, height), scene.GetStep(), ViewerBackground, width, height);
        // An existing file of that name is replaced.
        VolumeFileWriter::Write(options.output, PictureFile::Encode(width, height, rgb),
                                VolumeFileWriter::ExistingFile::Replace);
    } catch (const std::exception& failure) {
        // Failures of reading, drawing and writing end here too, not just bad options, and each
        // prints the usage after its message.
        std::cerr << "corvane_vtk_peer: " << failure.what() << '\n' << Usage();
        return 1;
    }
    return 0;
}
