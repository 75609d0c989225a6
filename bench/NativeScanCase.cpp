#include "NativeScanCase.h"

#include "BenchClock.h"
#include "OrbitedCamera.h"
#include "RenderCommandCase.h"
#include "SweepClock.h"
#include "corvane/main/ScanVolumeSource.h"
#include "corvane/render/Render.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scan/ImportOptions.h"
#include "corvane/scan/ScanReader.h"
#include "corvane/scan/ScanWindow.h"
#include "corvane/scan/ViewerGrid.h"
#include "corvane/scan/ViewerGridResampler.h"
#include "volumes/HeadPhantom.h"

#include <GL/glew.h>
#include <itkImage.h>
#include <itkImageFileWriter.h>
#include <itkLinearInterpolateImageFunction.h>
#include <itkMetaImageIO.h>
#include <itkResampleImageFilter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

namespace {

using ByteImage = itk::Image<unsigned char, 3>;
using WordImage = itk::Image<short, 3>;

const std::array<std::size_t, 3> NativeSize = {512, 512, 400};
const std::array<double, 3> NativeSpacing = {0.45, 0.45, 0.6};
// The phantom's cube edge in millimetres: a head of about 18 cm from ear to ear.
const double PhantomEdge = 240.0;

// The phantom's bytes on its own grid: the viewer's axes, centred on the origin.
ByteImage::Pointer PhantomImage() {
    const std::vector<unsigned char> bytes = HeadPhantom::Generate();
    const ByteImage::Pointer image = ByteImage::New();
    ByteImage::SizeType size;
    ByteImage::SpacingType spacing;
    ByteImage::PointType origin;
    ByteImage::DirectionType direction;
    const std::array<VolumeGeometry::Vector, 3> axes = ViewerGrid::Axes();
    const Volume::Size& voxels = Volume::DefaultSize;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        size[axis] = static_cast<itk::SizeValueType>(voxels[axis]);
        spacing[axis] = PhantomEdge / voxels[axis];
        for (unsigned int component = 0; component < 3; ++component) {
            direction[component][axis] = axes[axis][component];
        }
    }
    for (unsigned int component = 0; component < 3; ++component) {
        origin[component] = 0.0;
        for (unsigned int axis = 0; axis < 3; ++axis) {
            origin[component] -= 0.5 * (voxels[axis] - 1) * spacing[axis] * axes[axis][component];
        }
    }
    image->SetRegions(size);
    image->SetSpacing(spacing);
    image->SetOrigin(origin);
    image->SetDirection(direction);
    image->Allocate();
    std::copy(bytes.begin(), bytes.end(), image->GetBufferPointer());
    return image;
}

template <typename Image>
void WriteMetaImage(const Image* image, const std::filesystem::path& file) {
    using Writer = itk::ImageFileWriter<Image>;
    const typename Writer::Pointer writer = Writer::New();
    writer->SetInput(image);
    writer->SetFileName(file.string());
    writer->SetImageIO(itk::MetaImageIO::New());
    writer->Update();
}

// What the default CT window makes bytes of: byte b at -1000 + b * 1500 / 254 HU.
ValueMapping DefaultCtBytes() {
    const IntensityWindow window = IntensityWindow::DefaultCt();
    return ValueMapping::WindowedBytes(window.Low(), window.High(), window.Top(), "HU");
}

// The phantom's bytes as a CT's Hounsfield units, whole: the same scan at 16 bits.
WordImage::Pointer InHounsfieldUnits(const ByteImage* bytes) {
    const ValueMapping hounsfield = DefaultCtBytes();
    const WordImage::Pointer words = WordImage::New();
    words->CopyInformation(bytes);
    words->SetRegions(bytes->GetLargestPossibleRegion());
    words->Allocate();
    std::transform(bytes->GetBufferPointer(),
                   bytes->GetBufferPointer() +
                       bytes->GetLargestPossibleRegion().GetNumberOfPixels(),
                   words->GetBufferPointer(), [&hounsfield](unsigned char byte) {
                       return static_cast<short>(std::lround(hounsfield.ValueOfCode(byte)));
                   });
    return words;
}

// The phantom resampled onto the native grid (LPS axes, centred); not timed.
ByteImage::Pointer NativeScan() {
    using Resampler = itk::ResampleImageFilter<ByteImage, ByteImage>;
    const Resampler::Pointer resampler = Resampler::New();
    resampler->SetInput(PhantomImage());
    resampler->SetInterpolator(itk::LinearInterpolateImageFunction<ByteImage, double>::New());
    ByteImage::SizeType size;
    ByteImage::SpacingType spacing;
    ByteImage::PointType origin;
    for (unsigned int axis = 0; axis < 3; ++axis) {
        size[axis] = NativeSize[axis];
        spacing[axis] = NativeSpacing[axis];
        origin[axis] = -0.5 * (NativeSize[axis] - 1) * NativeSpacing[axis];
    }
    resampler->SetSize(size);
    resampler->SetOutputSpacing(spacing);
    resampler->SetOutputOrigin(origin);
    resampler->Update();
    const ByteImage::Pointer scan = resampler->GetOutput();
    scan->DisconnectPipeline();
    return scan;
}

// A figure of /proc/self/status in MiB, such as VmRSS or VmHWM; -1 where there is none.
double StatusMebibytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return -1.0;
}

ImportOptions ScanOptions(const std::filesystem::path& file) {
    ImportOptions options;
    options.scanPath = file.string();
    // The phantom's bytes as they are.
    options.window = "0,255";
    return options;
}

// The phantom's bytes as they are; its Hounsfield units through the window that gives the same
// bytes, so that the sweep lays the same table on both.
std::vector<std::string> NativeScanArguments(const std::filesystem::path& file, bool hounsfield) {
    if (hounsfield) {
        const ValueMapping bytes = DefaultCtBytes();
        char window[64];
        std::snprintf(window, sizeof window, "%.6f,%.6f", bytes.Low(), bytes.High());
        return {file.string(), "--ct", "--window", window};
    }
    return {file.string(), "--window", "0,255"};
}

Volume ResampledVolume(const std::filesystem::path& file) {
    ProgressReporter silent(false);
    const ImportOptions options = ScanOptions(file);
    const Scan scan = ScanReader(silent).Read(options);
    const ScanWindow window = ScanWindow::Choose(options, scan, FiniteValues::Of(scan));
    ViewerGridResampler resampler(silent);
    const std::vector<float> values = resampler.Resample(
        scan.voxels, ViewerGrid::Enclosing(ViewerGridResampler::GeometryOf(*scan.voxels.Base())),
        window.OutsideValue());
    boost::shared_array<unsigned char> bytes(new unsigned char[values.size()]);
    std::transform(values.begin(), values.end(), bytes.get(),
                   [&window](float value) { return window.Window().Map(value); });
    return Volume(bytes);
}

// A scan held by a contender of its own, and the sweep over the window it starts with.
struct NativeDrawing {
    explicit NativeDrawing(Contender& drawing) : contender(drawing), sweep(scene) {}
    Contender& contender;
    Scene scene;
    SweepClock sweep;
};

// Opens the scan as the viewer does, part by part through the viewer's own source, into
// contender, and prints its start-up and memory under label.
std::unique_ptr<NativeDrawing>
OpenNative(Contender& contender, const std::vector<std::string>& arguments, const char* label) {
    // Peak resident memory from here on: writing 5 to clear_refs resets it.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double residentBefore = StatusMebibytes("VmRSS");
    const BenchClock::Clock::time_point start = BenchClock::Clock::now();
    std::optional<ScanVolumeSource> source(std::in_place, ImportOptions::Parse(arguments),
                                           SceneHandover::TextureMemoryBudget);
    const BenchClock::Clock::time_point read = BenchClock::Clock::now();
    BenchVolume native{"native", source->Load(SceneHandover::Limits(&*source))};
    const std::optional<ValueMapping> windowedBytes = source->WindowedBytes();
    source.reset();
    const BenchClock::Clock::time_point prepared = BenchClock::Clock::now();
    // The scan's whole range, and the sweep over the window it starts with, as the viewer has it.
    auto drawing = std::make_unique<NativeDrawing>(contender);
    drawing->scene.SetValueMapping(native.volume.Mapping());
    drawing->scene.SetStartWindow(*windowedBytes);
    contender.Start(native, drawing->sweep.Build(), drawing->scene);
    glFinish();
    const BenchClock::Clock::time_point textured = BenchClock::Clock::now();
    const std::size_t voxels = native.volume.VoxelCount();
    const std::size_t textureBytes = Render::TextureBytesFor(native.volume.BytesPerVoxel());
    // The renderer keeps no copy of the voxels; the frame needs none.
    native.volume = Volume(Volume::Size{1, 1, 1}, Volume::DefaultSpacing,
                           boost::shared_array<unsigned char>(new unsigned char[1]()));
    std::printf(
        "native scan, %s: start-up: read %.0f ms, turned to the viewer's axes %.0f ms, "
        "textures %.0f ms, in all %.0f ms\n",
        label, BenchClock::Milliseconds(start, read), BenchClock::Milliseconds(read, prepared),
        BenchClock::Milliseconds(prepared, textured), BenchClock::Milliseconds(start, textured));
    std::printf("native scan, %s: memory: resident %.0f MiB before reading, %.0f MiB once drawn, "
                "peak %.0f MiB; textures %.0f MiB (%zu bytes per voxel)\n",
                label, residentBefore, StatusMebibytes("VmRSS"), StatusMebibytes("VmHWM"),
                static_cast<double>(voxels * textureBytes) / (1 << 20), textureBytes);
    return drawing;
}

// The frames of each drawing at 800 x 600, clock by clock and angle by angle, as medians. The
// drawings take turns frame by frame, so that the host's speed, which drifts over a run, weighs
// on all of them alike.
std::vector<std::vector<double>> InterleavedFrames(const std::vector<NativeDrawing*>& drawings,
                                                   const BenchOptions& options) {
    const PictureSize size{800, 600};
    std::vector<std::vector<double>> medians(drawings.size());
    for (const float seconds : options.clockSeconds) {
        for (NativeDrawing* drawing : drawings) {
            drawing->sweep.MoveTo(seconds);
        }
        for (const float angle : options.angles) {
            std::vector<std::vector<double>> times(drawings.size());
            for (int frame = 0; frame < options.frames; ++frame) {
                for (std::size_t index = 0; index < drawings.size(); ++index) {
                    NativeDrawing& drawing = *drawings[index];
                    drawing.contender.Select(size, OrbitedCamera(drawing.scene, angle), true);
                    times[index].push_back(drawing.contender.TimeFrame());
                }
            }
            for (std::size_t index = 0; index < drawings.size(); ++index) {
                medians[index].push_back(BenchClock::Median(times[index]));
            }
        }
    }
    return medians;
}

} // namespace

void NativeScanCase::Run(Contender& production, Contender& second, const BenchOptions& options) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "corvane-bench-native";
    std::filesystem::create_directories(folder);
    const ByteImage::Pointer scan = NativeScan();
    const std::filesystem::path file = folder / "native.mha";
    WriteMetaImage(scan.GetPointer(), file);
    std::printf("native scan: %zu x %zu x %zu voxels of %.2f x %.2f x %.2f mm in %s (%.0f MiB)\n",
                NativeSize[0], NativeSize[1], NativeSize[2], NativeSpacing[0], NativeSpacing[1],
                NativeSpacing[2], file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / (1 << 20));
    if (options.renderOnly) {
        RenderCommandCase::Run(file);
        std::filesystem::remove_all(folder);
        return;
    }
    // Written only for the frames: the render command's time follows the bytes' write alone.
    const std::filesystem::path ctFile = folder / "native-ct.mha";
    WriteMetaImage(InHounsfieldUnits(scan.GetPointer()).GetPointer(), ctFile);
    std::printf("native scan as 16-bit Hounsfield units in %s\n", ctFile.c_str());

    // A scan of at most 256 whole values is kept in bytes; the same scan at 16 bits, as a CT's
    // full range, in words. Both are held at once, each by a contender of its own.
    const std::unique_ptr<NativeDrawing> bytes =
        OpenNative(production, NativeScanArguments(file, false), "bytes");
    const std::unique_ptr<NativeDrawing> words =
        OpenNative(second, NativeScanArguments(ctFile, true), "16 bits");
    const std::vector<std::vector<double>> frames =
        InterleavedFrames({bytes.get(), words.get()}, options);
    second.Stop();
    production.Stop();

    RenderCommandCase::Run(file);
    const BenchVolume resampled{"resampled", ResampledVolume(file)};
    std::filesystem::remove_all(folder);
    Scene resampledScene;
    SweepClock resampledSweep(resampledScene);
    production.Start(resampled, resampledSweep.Build(), resampledScene);
    glFinish();
    std::printf("\nnative scan frames at 800 x 600 (median of %d; bytes and 16 bits frame by frame "
                "in turn), in bytes, at 16 bits, and resampled to 128 x 256 x 256:\n%8s %8s %10s "
                "%10s %12s %10s %12s\n",
                options.frames, "clock s", "angle", "bytes ms", "16-bit ms", "resampled ms",
                "16 / bytes", "bytes / res.");
    std::size_t row = 0;
    for (const float seconds : options.clockSeconds) {
        resampledSweep.MoveTo(seconds);
        for (const float angle : options.angles) {
            production.Select(PictureSize{800, 600}, OrbitedCamera(resampledScene, angle), true);
            const double resampledFrame = production.MedianFrame(options.frames);
            std::printf("%8.1f %8.0f %10.1f %10.1f %12.1f %10.2f %12.2f\n", seconds, angle,
                        frames[0][row], frames[1][row], resampledFrame,
                        frames[1][row] / frames[0][row], frames[0][row] / resampledFrame);
            ++row;
        }
    }
    production.Stop();
    std::printf("\n");
}

} // namespace Corvane
