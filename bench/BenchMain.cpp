// Frame times of the viewer's renderer under Mesa's llvmpipe (or whatever driver the display
// offers), side by side in one run:
//   naive     the first ray caster of bench/NaivePixelShader.psh (1000 samples, nothing skipped)
//   full      the production shader with empty-space skipping switched off
//   skipping  the production shader as the viewer runs it
//   pixels    a pass over the cube's pixels that writes only the background
//   floor     what an exact skipper over 2-voxel cells would take: its samples, counted on the
//             CPU, priced at the naive shader's rate in the same run (CellFloor), plus the pixels
// for the default view at three clock positions of the sweep and four orbit angles, on the head
// phantom and on the CT bunny when it is present, at 400 x 300, 800 x 600 and 1920 x 1080.
// Every frame is the viewer's own: table upload, clear, draw, then glFinish. It also prints the
// largest pixel difference between the skipping and the full pictures, and the phantom with its
// front half cropped away beside the same views uncropped.
//
// Run: xvfb-run -a -s "-screen 0 1920x1280x24" build/bench/corvane_bench [--quick]

#include "BenchClock.h"
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchVolume.h"
#include "CellFloor.h"
#include "Contender.h"
#ifdef CORVANE_BENCH_NATIVE_SCAN
#include "NativeScanCase.h"
#endif
#include "OrbitedCamera.h"
#include "SweepClock.h"
#include "corvane/platform/BulkHeap.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/VisibleDensityRuns.h"
#include "corvane/scene/CropBox.h"
#include "corvane/scene/FrameBudget.h"
#include "corvane/scene/Scene.h"

#include <GL/glew.h>
#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Corvane::BenchClock;
using Corvane::BenchVolume;
using Corvane::Contender;
using Corvane::PictureSize;
using Corvane::ViewResult;
using Corvane::ViewSummary;

int LargestDifference(const std::vector<unsigned char>& first,
                      const std::vector<unsigned char>& second) {
    int largest = 0;
    for (std::size_t index = 0; index < first.size(); ++index) {
        largest = std::max(largest, std::abs(first[index] - second[index]));
    }
    return largest;
}

ViewResult MeasureView(Contender& production, Contender& naive, Contender& pixelPass,
                       const PictureSize& size, const Corvane::OrbitedCamera& camera, int frames,
                       const Corvane::CellFloor::Count& floor) {
    ViewResult result{};
    // The slow contenders do the same work every frame, so one frame tells.
    production.Select(size, camera, false);
    result.full = production.MedianFrame(1);
    const std::vector<unsigned char> fullPicture = Contender::ReadPicture(size);
    production.Select(size, camera, true);
    result.skipping = production.MedianFrame(frames);
    result.difference = LargestDifference(fullPicture, Contender::ReadPicture(size));
    result.reduced = production.MedianReducedFrame(frames, Corvane::FrameBudget::StartDivisor);
    // The yardsticks march every pixel of the cube: no culling.
    naive.Select(size, camera, false);
    result.naive = naive.MedianFrame(1);
    const double naiveSamples =
        static_cast<double>(floor.coveredPixels) * Corvane::CellFloor::NaiveSamplesPerPixel;
    pixelPass.Select(size, camera, false);
    result.pixelPass = pixelPass.MedianFrame(frames);
    // The samples at the naive shader's rate, and the pixels at the pass's.
    const double perSample = result.naive / naiveSamples;
    result.floor = perSample * static_cast<double>(floor.cellSamples) + result.pixelPass;
    result.lockStepFloor =
        perSample * static_cast<double>(floor.lockStepSamples) + result.pixelPass;
    return result;
}

// Frames in which no density may show (every alpha of the table 0): what each pixel on the cube
// costs before any sample, the ray's set-up and its leaps out, which the floor does not price.
void PrintEmptyTableFrames(const BenchVolume& volume, Contender& production,
                           const boost::shared_array<float>& table, const Corvane::Scene& scene,
                           const Corvane::BenchOptions& options) {
    const std::vector<float> saved(table.get(),
                                   table.get() + Corvane::Scene::TransferFunctionFloats);
    for (int entry = 0; entry < Corvane::Scene::TransferFunctionEntries; ++entry) {
        table[static_cast<std::size_t>(4 * entry + 3)] = 0.0f;
    }
    std::printf("%s: frames with nothing to show (every alpha 0), angle 0:", volume.name.c_str());
    for (const PictureSize& size : options.sizes) {
        production.Select(size, Corvane::OrbitedCamera(scene, 0.0f), true);
        std::printf("  %d x %d %.1f ms", size.width, size.height,
                    production.MedianFrame(options.frames));
    }
    std::printf("\n");
    std::copy(saved.begin(), saved.end(), table.get());
}

// Frames while the view moves, sized by the viewer's frame budget from the frames before it, as
// they settle after a dozen frames of a drag at angle 0.
void PrintInteractiveFrames(const BenchVolume& volume, Contender& production,
                            const Corvane::Scene& scene, const Corvane::BenchOptions& options) {
    std::printf("%s: interactive frames (frame budget, settled), angle 0:", volume.name.c_str());
    for (const PictureSize& size : options.sizes) {
        production.Select(size, Corvane::OrbitedCamera(scene, 0.0f), true);
        Corvane::FrameBudget budget;
        std::vector<double> times;
        double scale = 0.0;
        for (int frame = 0; frame < 12; ++frame) {
            scale = budget.Scale(size.width, size.height);
            const int width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
            const int height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
            const double milliseconds = production.ReducedFrameTo(width, height);
            budget.FrameTook(milliseconds / 1000.0, static_cast<long>(width) * height);
            times.push_back(milliseconds);
        }
        const std::vector<double> settled(times.end() - 5, times.end());
        std::printf("  %d x %d %.1f ms at %.2f", size.width, size.height,
                    BenchClock::Median(settled), scale);
    }
    std::printf("\n");
}

// The pass over the cube's pixels that writes only the background, in the same form.
void PrintPixelPass(const BenchVolume& volume, Contender& pixelPass, const Corvane::Scene& scene,
                    const Corvane::BenchOptions& options) {
    std::printf("%s: pixel pass (background only over the cube), angle 0:", volume.name.c_str());
    for (const PictureSize& size : options.sizes) {
        pixelPass.Select(size, Corvane::OrbitedCamera(scene, 0.0f), false);
        std::printf("  %d x %d %.1f ms", size.width, size.height,
                    pixelPass.MedianFrame(options.frames));
    }
    std::printf("\n");
}

std::vector<ViewSummary> MeasureVolume(const BenchVolume& volume, Contender& production,
                                       Contender& naive, Contender& pixelPass,
                                       const Corvane::BenchOptions& options) {
    Corvane::Scene scene;
    Corvane::SweepClock sweep(scene);
    const boost::shared_array<float> table = sweep.Build();
    production.Start(volume, table, scene);
    naive.Start(volume, table, scene);
    pixelPass.Start(volume, table, scene);

    // The first frame of a program compiles its shaders; keep that out of the figures.
    const Corvane::OrbitedCamera front(scene, 0.0f);
    for (Contender* contender : {&production, &naive, &pixelPass}) {
        contender->Select(options.sizes.front(), front, true);
        contender->TimeFrame();
    }
    // So does the first reduced frame, for the fixed-function scaling; in production's own window,
    // which the loop above left for the naive one's.
    production.Select(options.sizes.front(), front, true);
    production.MedianReducedFrame(1, Corvane::FrameBudget::StartDivisor);
    std::printf("%s: table upload with the visible density runs: %.1f us of CPU per frame\n",
                volume.name.c_str(), production.TableUploadMicroseconds(200));

    std::vector<ViewSummary> summaries;
    for (const PictureSize& size : options.sizes) {
        summaries.push_back({volume.name, size, {}});
    }
    const Corvane::DensityRangeLevels levels(volume.volume.Voxels().get(), volume.volume.Width(),
                                             volume.volume.Height(), volume.volume.Depth());
    for (const float seconds : options.clockSeconds) {
        sweep.MoveTo(seconds);
        const Corvane::CellFloor cellFloor(volume, levels, table.get());
        for (const float angle : options.angles) {
            const Corvane::OrbitedCamera camera(scene, angle);
            for (ViewSummary& summary : summaries) {
                const ViewResult result =
                    MeasureView(production, naive, pixelPass, summary.size, camera, options.frames,
                                cellFloor.CountFrame(summary.size, camera, scene));
                Corvane::BenchReport::PrintView(volume.name, summary.size, seconds, angle, result);
                summary.views.push_back(result);
            }
        }
    }
    PrintEmptyTableFrames(volume, production, table, scene, options);
    PrintPixelPass(volume, pixelPass, scene, options);
    PrintInteractiveFrames(volume, production, scene, options);
    production.Stop();
    naive.Stop();
    pixelPass.Stop();
    return summaries;
}

// The phantom with its front half cropped away (--crop 0:1,0.5:1,0:1) at 800 x 600 against the same
// views uncropped: rays start at the cut, so a cropped frame must cost no more; skipping must keep
// the cropped picture exactly.
void PrintCroppedFrames(const BenchVolume& volume, Contender& production,
                        const Corvane::BenchOptions& options) {
    Corvane::Scene scene;
    Corvane::SweepClock sweep(scene);
    const boost::shared_array<float> table = sweep.Build();
    production.Start(volume, table, scene);
    const PictureSize size{800, 600};
    const Corvane::Vector3 volumeMin = volume.volume.BoxMin();
    const Corvane::Vector3 volumeMax = volume.volume.BoxMax();
    const Corvane::CropBox frontHalfAway({0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});
    const Corvane::CropBox whole;
    const auto crop = [&](const Corvane::CropBox& box) {
        production.SetCropBox(box.ModelMin(volumeMin, volumeMax),
                              box.ModelMax(volumeMin, volumeMax));
    };
    production.Select(size, Corvane::OrbitedCamera(scene, 0.0f), true);
    production.TimeFrame();
    std::printf("\n%s, front half cropped away, %d x %d: skipping frames, median of %d\n",
                volume.name.c_str(), size.width, size.height, options.frames);
    std::printf("clock  angle  uncropped   cropped  cropped/uncropped  cropped full  diff\n");
    std::vector<double> ratios;
    int largestDifference = 0;
    for (const float seconds : options.clockSeconds) {
        sweep.MoveTo(seconds);
        for (const float angle : options.angles) {
            const Corvane::OrbitedCamera camera(scene, angle);
            crop(whole);
            production.Select(size, camera, true);
            const double uncropped = production.MedianFrame(options.frames);
            crop(frontHalfAway);
            production.Select(size, camera, false);
            const double full = production.MedianFrame(1);
            const std::vector<unsigned char> fullPicture = Contender::ReadPicture(size);
            production.Select(size, camera, true);
            const double cropped = production.MedianFrame(options.frames);
            const int difference = LargestDifference(fullPicture, Contender::ReadPicture(size));
            largestDifference = std::max(largestDifference, difference);
            ratios.push_back(cropped / uncropped);
            std::printf("%5.1f  %5.0f  %6.1f ms  %5.1f ms  %17.2f  %9.1f ms  %4d\n", seconds, angle,
                        uncropped, cropped, cropped / uncropped, full, difference);
        }
    }
    std::printf("cropped/uncropped: median %.2f, largest %.2f; largest diff %d\n",
                BenchClock::Median(ratios), *std::max_element(ratios.begin(), ratios.end()),
                largestDifference);
    crop(whole);
    production.Stop();
}

// Built once per volume when the renderer starts.
void PrintDensityRangeLevelsCost(const BenchVolume& volume) {
    const BenchClock::Clock::time_point start = BenchClock::Clock::now();
    const Corvane::DensityRangeLevels levels(volume.volume.Voxels().get(), volume.volume.Width(),
                                             volume.volume.Height(), volume.volume.Depth());
    std::printf("%s: density range levels (%d x %d x %d cells): %.0f ms of CPU at start-up\n",
                volume.name.c_str(), levels.CellsX(), levels.CellsY(), levels.CellsZ(),
                BenchClock::Milliseconds(start, BenchClock::Clock::now()));
}

void PrintVisibleRunsCost() {
    Corvane::Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    Corvane::VisibleDensityRuns visibleRuns;
    const int repetitions = 10000;
    const BenchClock::Clock::time_point start = BenchClock::Clock::now();
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        table[3] = static_cast<float>(repetition % 2);
        visibleRuns.Update(table.get());
    }
    std::printf("visible density runs from the table: %.2f us of CPU per frame\n",
                1000.0 * BenchClock::Milliseconds(start, BenchClock::Clock::now()) / repetitions);
}

PictureSize LargestSize(const std::vector<PictureSize>& sizes) {
    PictureSize largest{0, 0};
    for (const PictureSize& size : sizes) {
        largest.width = std::max(largest.width, size.width);
        largest.height = std::max(largest.height, size.height);
    }
    return largest;
}

int Run(int argc, char** argv) {
    const Corvane::BenchOptions options = Corvane::BenchOptions::Parse(argc, argv);
    std::vector<BenchVolume> volumes = {BenchVolume::HeadPhantom()};
    const std::optional<BenchVolume> bunny = BenchVolume::ReadFile("bunny", options.bunnyPath);
    if (bunny) {
        volumes.push_back(*bunny);
    } else {
        std::printf("bunny: %s not found, measuring the phantom only\n", options.bunnyPath.c_str());
    }

    const PictureSize windowSize = LargestSize(options.sizes);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_STENCIL);
    Contender production("production",
                         std::filesystem::path(CORVANE_SOURCE_DIR) / "glsl" / "pixelShader.psh",
                         windowSize);
    Contender naive("naive", std::filesystem::path(CORVANE_BENCH_DIR) / "NaivePixelShader.psh",
                    windowSize);
    Contender pixelPass("pixel pass",
                        std::filesystem::path(CORVANE_BENCH_DIR) / "BackgroundPixelShader.psh",
                        windowSize);

    std::printf("renderer: %s; load average before: %s\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                BenchClock::LoadAverage().c_str());
    if (options.croppedOnly) {
        PrintCroppedFrames(volumes.front(), production, options);
        return 0;
    }
#ifdef CORVANE_BENCH_NATIVE_SCAN
    // First, so that the peak of resident memory it prints is its own.
    {
        Contender productionWords(
            "production, 16 bits",
            std::filesystem::path(CORVANE_SOURCE_DIR) / "glsl" / "pixelShader.psh", windowSize);
        Corvane::NativeScanCase::Run(production, productionWords, options);
    }
    if (options.nativeOnly || options.renderOnly) {
        return 0;
    }
#endif
    PrintVisibleRunsCost();
    for (const BenchVolume& volume : volumes) {
        PrintDensityRangeLevelsCost(volume);
    }
    std::printf("skipping: median of %d frame(s) per view; naive and full: one frame; floor: the "
                "cell samples at the naive shader's rate plus the pixel pass; lock-step: the "
                "same with every pixel of a group of %d x %d taking as many samples as its "
                "longest ray; diff: largest difference of a colour channel (0..255) between "
                "skipping and full\n\n",
                options.frames, Corvane::CellFloor::GroupWidth, Corvane::CellFloor::GroupHeight);
    Corvane::BenchReport::PrintViewHeader();
    std::vector<ViewSummary> summaries;
    for (const BenchVolume& volume : volumes) {
        const std::vector<ViewSummary> measured =
            MeasureVolume(volume, production, naive, pixelPass, options);
        summaries.insert(summaries.end(), measured.begin(), measured.end());
    }
    Corvane::BenchReport::PrintSummary(summaries);
    PrintCroppedFrames(volumes.front(), production, options);
    std::printf("load average after: %s\n", BenchClock::LoadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // As the viewer, so that start-up figures are the viewer's.
    Corvane::BulkHeap::Prepare();
    try {
        return Run(argc, argv);
    } catch (const wchar_t* text) {
        std::wcerr << text << L"\n";
    } catch (const std::wstring& text) {
        std::wcerr << text << L"\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n" << Corvane::BenchOptions::Usage();
    }
    return 1;
}
