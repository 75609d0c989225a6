#include "Importer.h"

#include "ImportError.h"
#include "InputFile.h"
#include "IntensityWindow.h"
#include "OmeZarrStore.h"
#include "OmeZarrWriter.h"
#include "ScanReader.h"
#include "ScanWindow.h"
#include "StreamedScan.h"
#include "TissueFractions.h"
#include "ViewerGrid.h"
#include "ViewerGridResampler.h"

#include "volumes/VolumeFileWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * fraction);
    return text;
}

std::string SourceText(const Scan& scan) {
    const VolumeGeometry geometry = ViewerGridResampler::GeometryOf(*scan.voxels.Base());
    return std::to_string(geometry.size[0]) + " x " + std::to_string(geometry.size[1]) + " x " +
           std::to_string(geometry.size[2]) + " " + scan.kind + ", spacing " +
           Number(geometry.spacing[0]) + " x " + Number(geometry.spacing[1]) + " x " +
           Number(geometry.spacing[2]) + " mm";
}

// Writing over a file the scan is read from destroys the scan.
void RequireOutputApartFromScan(const ImportOptions& options,
                                const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        if (InputFile::SameFile(options.outputPath, file)) {
            throw ImportError("--output " + options.outputPath + " is " +
                              (InputFile::SameFile(file, options.scanPath)
                                   ? "the scan itself"
                                   : file.string() + ", which the scan reads") +
                              "; it is left alone");
        }
    }
}

std::string SizeText(const ZarrArray::Index3& size) {
    return std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " +
           std::to_string(size[2]);
}

// Only a store is replaced by a store: --force never removes a folder of something else.
void RequireReplaceableStore(const std::filesystem::path& output) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(output, error)) &&
        !OmeZarrStore::IsStore(output)) {
        throw ImportError("--output " + output.string() +
                          " exists and is not an OME-Zarr image; it is left alone");
    }
}

// Beside the output, so that the finished store moves into place in one rename.
std::filesystem::path WorkingFolder(const std::filesystem::path& output) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder = output;
    folder += ".writing-" + std::to_string(ticks);
    return folder;
}

} // namespace

Importer::Importer(ProgressReporter& progress) : m_progress(progress) {}

ImportReport Importer::Run(const ImportOptions& options) {
    const std::filesystem::path output = options.outputPath;
    const VolumeFileWriter::ExistingFile existingFile =
        options.force ? VolumeFileWriter::ExistingFile::Replace
                      : VolumeFileWriter::ExistingFile::Keep;
    if (options.WritesPyramid()) {
        std::error_code error;
        if (!options.force &&
            std::filesystem::exists(std::filesystem::symlink_status(output, error))) {
            throw ImportError(options.outputPath + " exists already; use --force to replace it");
        }
        return WritePyramid(options);
    }
    try {
        // Refused before the long read, and again when written.
        VolumeFileWriter::RequireWritable(output, existingFile);
    } catch (const std::runtime_error& failure) {
        throw ImportError(failure.what());
    }
    ScanReader reader(m_progress);
    Scan scan = reader.Read(options);
    RequireOutputApartFromScan(options, scan.files);
    scan.isCt = scan.isCt || options.treatAsCt;
    const ScanWindow scanWindow = ScanWindow::Choose(options, scan, FiniteValues::Of(scan));
    const IntensityWindow& window = scanWindow.Window();

    const VolumeGeometry grid =
        ViewerGrid::Enclosing(ViewerGridResampler::GeometryOf(*scan.voxels.Base()));
    ViewerGridResampler resampler(m_progress);
    const std::vector<float> values =
        resampler.Resample(scan.voxels, grid, scanWindow.OutsideValue());

    std::vector<unsigned char> bytes(values.size());
    std::transform(values.begin(), values.end(), bytes.begin(),
                   [&window](float value) { return window.Map(value); });
    const TissueFractions fractions = scan.isCt ? TissueFractions::FromHounsfieldUnits(values)
                                                : TissueFractions::FromBytes(bytes);
    try {
        VolumeFileWriter::Write(output, bytes, existingFile);
    } catch (const std::runtime_error& failure) {
        throw ImportError(failure.what());
    }
    ImportReport report;
    report.warnings = scan.warnings;
    report.windowLow = window.Low();
    report.windowHigh = window.High();
    report.hounsfieldUnits = scan.isCt;
    report.air = fractions.Air();
    report.softTissue = fractions.SoftTissue();
    report.bone = fractions.Bone();
    report.series = scan.series;
    report.summary = "Wrote " + options.outputPath + " from " + SourceText(scan) + "; " +
                     scanWindow.Text() + "; air " + Percent(fractions.Air()) + ", soft tissue " +
                     Percent(fractions.SoftTissue()) + ", bone " + Percent(fractions.Bone());
    return report;
}

ImportReport Importer::WritePyramid(const ImportOptions& options) {
    std::filesystem::path output = options.outputPath;
    if (!output.has_filename()) {
        output = output.parent_path();
    }
    RequireReplaceableStore(output);
    const StreamedScan scan(options, m_progress);
    RequireOutputApartFromScan(options, scan.Files());
    const std::filesystem::path working = WorkingFolder(output);
    try {
        OmeZarrWriter(m_progress).Write(scan, working);
        std::error_code error;
        std::filesystem::remove_all(output, error);
        std::filesystem::rename(working, output);
    } catch (const std::exception& failure) {
        std::error_code error;
        std::filesystem::remove_all(working, error);
        throw ImportError(failure.what());
    }
    const VolumeGeometry& geometry = scan.Geometry();
    const std::vector<ZarrArray::Index3> levels = OmeZarrWriter::LevelSizes(geometry.size);
    ImportReport report;
    report.hounsfieldUnits = scan.HounsfieldUnits();
    report.summary =
        "Wrote " + output.string() + " from " + SizeText(geometry.size) + " " + scan.Kind() + " (" +
        ZarrArray::Name(scan.Type()) + ", spacing " + Number(geometry.spacing[0]) + " x " +
        Number(geometry.spacing[1]) + " x " + Number(geometry.spacing[2]) + " mm, " +
        (scan.ReadsByRegion() ? "read by region" : "read whole") +
        "): " + std::to_string(levels.size()) + " levels down to " + SizeText(levels.back()) +
        ", chunks of " + std::to_string(OmeZarrWriter::ChunkSide) + "^3 in blosc/zstd";
    return report;
}

} // namespace Corvane
