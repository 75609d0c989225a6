// A table file that data/ ships gives the picture its key gives, for a CT opened by name with the
// default window: against the key's picture on the GPU and against the CPU reference.
#include "ReferenceRayCaster.h"
#include "SmallPicture.h"
#include "SyntheticVolume.h"

#include "corvane/main/StillTableFiles.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/StillTables.h"
#include "corvane/scene/TableFile.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Corvane {
namespace {

using namespace Testing::SmallPicture;

using Testing::Image;
using Testing::ImagesMatch;
using Testing::ReferenceRayCaster;
using Testing::RenderFixture;
using Testing::SyntheticVolume;

const int Steps = 500;

// The renderer's entries of a scene showing a CT opened by name, with its key or a file.
boost::shared_array<float> KeyEntries(TransferTable table) {
    Scene scene;
    scene.SetValueMapping(StillTableFiles::ValuesOf(IntensityWindow::DefaultCt(), true));
    scene.BuildTransferFunction();
    scene.SelectTable(table);
    return scene.TransferFunction();
}

boost::shared_array<float> FileEntries(TransferTable table) {
    Scene scene;
    scene.SetValueMapping(StillTableFiles::ValuesOf(IntensityWindow::DefaultCt(), true));
    scene.BuildTransferFunction();
    scene.ShowPoints(TableFile::Read(Testing::TemporaryWorkingDirectory::SourceDirectory() /
                                     StillTableFiles::FileName(table)));
    return scene.TransferFunction();
}

// The same over the 16-bit codes of a CT opened by name, started with the default window.
const ValueMapping Hounsfield(2, -1024.0, 3071.0, "HU");

Scene WideScene() {
    Scene scene;
    scene.SetValueMapping(Hounsfield);
    scene.SetStartWindow(StillTableFiles::ValuesOf(IntensityWindow::DefaultCt(), true));
    scene.BuildTransferFunction();
    return scene;
}

boost::shared_array<float> WideKeyEntries(TransferTable table) {
    Scene scene = WideScene();
    scene.SelectTable(table);
    return scene.TransferFunction();
}

boost::shared_array<float> WideFileEntries(TransferTable table) {
    Scene scene = WideScene();
    scene.ShowPoints(TableFile::Read(Testing::TemporaryWorkingDirectory::SourceDirectory() /
                                     StillTableFiles::FileName(table)));
    return scene.TransferFunction();
}

// Air at the rim rising to 1500 HU within, so that every table finds what it shows.
boost::shared_array<unsigned char> WideBall(int side) {
    boost::shared_array<unsigned char> bytes(new unsigned char[2 * side * side * side]);
    unsigned short* codes = reinterpret_cast<unsigned short*>(bytes.get());
    for (int k = 0; k < side; ++k) {
        for (int j = 0; j < side; ++j) {
            for (int i = 0; i < side; ++i) {
                const double x = (i + 0.5) / side - 0.5;
                const double y = (j + 0.5) / side - 0.5;
                const double z = (k + 0.5) / side - 0.5;
                const double radius = std::sqrt(x * x + y * y + z * z);
                const double rise = std::clamp((0.48 - radius) / 0.33, 0.0, 1.0);
                *codes++ = static_cast<unsigned short>(Hounsfield.CodeOf(-1000.0 + 2500.0 * rise));
            }
        }
    }
    return bytes;
}

ReferenceRayCaster::Settings Settings() {
    return ReferenceRayCaster::AtDefaultView(30.0f, Step, Steps);
}

class RenderTableFileTest : public RenderFixture {
protected:
    Image Draw(const SyntheticVolume& volume, const boost::shared_array<float>& table) {
        const ReferenceRayCaster::Settings settings = Settings();
        NewRender().Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(), table,
                         Scene::TransferFunctionEntries, settings.step, settings.steps,
                         settings.camera, settings.view, settings.model, settings.bboxMin,
                         settings.bboxMax);
        m_render->Reshape(ViewportWidth, ViewportHeight);
        return DrawFrame(ViewportWidth, ViewportHeight);
    }

    Image DrawWide(const boost::shared_array<unsigned char>& codes, int side,
                   const boost::shared_array<float>& table) {
        const ReferenceRayCaster::Settings settings = Settings();
        NewRender().SetVoxelBytes(2);
        m_render->Init(codes, side, side, side, table, Hounsfield.Entries(), settings.step,
                       settings.steps, settings.camera, settings.view, settings.model,
                       settings.bboxMin, settings.bboxMax);
        m_render->Reshape(ViewportWidth, ViewportHeight);
        return DrawFrame(ViewportWidth, ViewportHeight);
    }
};

// Pixels that differ from the background: the picture must show the table, or matching proves
// nothing.
int ShownPixels(const Image& image) {
    int shown = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Image::Rgb& pixel = image.At(x, y);
            shown +=
                std::fabs(pixel.red - ReferenceRayCaster::BackgroundRed) > 4.0 * Level ||
                        std::fabs(pixel.green - ReferenceRayCaster::BackgroundGreen) > 4.0 * Level
                    ? 1
                    : 0;
        }
    }
    return shown;
}

TEST_F(RenderTableFileTest, EachShippedFileGivesThePictureOfItsKey) {
    // Densities from 0 at the rim to 255 within, so that every table finds what it shows.
    const SyntheticVolume ball = SyntheticVolume::Ball(48, 0.15, 0.48);
    for (const TransferTable table : StillTableFiles::Tables) {
        SCOPED_TRACE(StillTables::Name(table));
        const boost::shared_array<float> keyEntries = KeyEntries(table);
        const Image key = Draw(ball, keyEntries);
        const Image file = Draw(ball, FileEntries(table));
        EXPECT_GT(ShownPixels(file), 500);
        EXPECT_TRUE(ImagesMatch(file, key, 1.0 * Level, 0.25 * Level));
        const Image reference =
            ReferenceRayCaster(ball, keyEntries).Render(Settings(), ViewportWidth, ViewportHeight);
        EXPECT_TRUE(ImagesMatch(file, reference, 4.0 * Level, 1.0 * Level));
    }
}

// Over 4096 entries the file's bends sit where the key's do, between entries, whatever the scan's
// range.
TEST_F(RenderTableFileTest, EachShippedFileGivesThePictureOfItsKeyOverSixteenBitCodes) {
    const int side = 48;
    const boost::shared_array<unsigned char> ball = WideBall(side);
    for (const TransferTable table : StillTableFiles::Tables) {
        SCOPED_TRACE(StillTables::Name(table));
        const Image key = DrawWide(ball, side, WideKeyEntries(table));
        const Image file = DrawWide(ball, side, WideFileEntries(table));
        EXPECT_GT(ShownPixels(file), 500);
        EXPECT_TRUE(ImagesMatch(file, key, 1.0 * Level, 0.25 * Level));
    }
}

} // namespace
} // namespace Corvane
