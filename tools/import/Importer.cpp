#include "Importer.h"

#include "ImportError.h"
#include "InputFile.h"
#include "IntensityWindow.h"
#include "ScanReader.h"
#include "ScanWindow.h"
#include "TissueFractions.h"
#include "ViewerGrid.h"
#include "ViewerGridResampler.h"

#include "volumes/VolumeFileWriter.h"

#include <algorithm>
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
    const VolumeGeometry geometry = ViewerGridResampler::GeometryOf(*scan.image);
    return std::to_string(geometry.size[0]) + " x " + std::to_string(geometry.size[1]) + " x " +
           std::to_string(geometry.size[2]) + " " + scan.kind + ", spacing " +
           Number(geometry.spacing[0]) + " x " + Number(geometry.spacing[1]) + " x " +
           Number(geometry.spacing[2]) + " mm";
}

// Writing over a file the scan is read from destroys the scan.
void RequireOutputApartFromScan(const ImportOptions& options, const Scan& scan) {
    for (const std::filesystem::path& file : scan.files) {
        if (InputFile::SameFile(options.outputPath, file)) {
            throw ImportError("--output " + options.outputPath + " is " +
                              (InputFile::SameFile(file, options.scanPath)
                                   ? "the scan itself"
                                   : file.string() + ", which the scan reads") +
                              "; it is left alone");
        }
    }
}

} // namespace

Importer::Importer(ProgressReporter& progress) : m_progress(progress) {}

ImportReport Importer::Run(const ImportOptions& options) {
    const std::filesystem::path output = options.outputPath;
    const VolumeFileWriter::ExistingFile existingFile =
        options.force ? VolumeFileWriter::ExistingFile::Replace
                      : VolumeFileWriter::ExistingFile::Keep;
    try {
        // Refused before the long read, and again when written.
        VolumeFileWriter::RequireWritable(output, existingFile);
    } catch (const std::runtime_error& failure) {
        throw ImportError(failure.what());
    }
    ScanReader reader(m_progress);
    Scan scan = reader.Read(options);
    RequireOutputApartFromScan(options, scan);
    scan.isCt = scan.isCt || options.treatAsCt;
    const ScanWindow scanWindow = ScanWindow::Choose(options, scan);
    const IntensityWindow& window = scanWindow.Window();

    const VolumeGeometry grid = ViewerGrid::Enclosing(ViewerGridResampler::GeometryOf(*scan.image));
    ViewerGridResampler resampler(m_progress);
    const std::vector<float> values =
        resampler.Resample(scan.image, grid, scanWindow.OutsideValue());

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

} // namespace Corvane
