/*
 * Runs an import from parsed options to a written output and a one-line summary. Run is the entry
 * point and splits early: a pyramid output goes to WritePyramid, while the plain volume file is
 * read whole, windowed, resampled and mapped to bytes in memory. The pyramid route streams the
 * scan into a sibling working folder and renames it onto the output name once the writer has
 * returned. Checks on the output come before the scan is opened, and the check against the scan's
 * own files follows once those are known. The text helpers serve the summaries, and the folder
 * helpers decide whether an existing store may be replaced.
 */
#include "Importer.h"

#include "ImportError.h"
#include "InputFile.h"
#include "IntensityWindow.h"
#include "Interruption.h"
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
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Corvane {

namespace {

// Keeps four significant digits, so 0.48828125 becomes "0.4883" and 12345.6 becomes "1.235e+04".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Takes a fraction of one, not a percentage: 0.1234 gives "12.3 %".
std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", 100.0 * fraction);
    return text;
}

// The size comes from the scan's own geometry, not from the viewer grid it is resampled onto.
std::string SourceText(const Scan& scan) {
    const VolumeGeometry geometry = ViewerGridResampler::GeometryOf(*scan.voxels.Base());
    return std::to_string(geometry.size[0]) + " x " + std::to_string(geometry.size[1]) + " x " +
           std::to_string(geometry.size[2]) + " " + scan.kind + ", spacing " +
           Number(geometry.spacing[0]) + " x " + Number(geometry.spacing[1]) + " x " +
           Number(geometry.spacing[2]) + " mm";
}

std::string SizeText(const ZarrArray::Index3& size) {
    return std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " +
           std::to_string(size[2]);
}

// The empty name needs its own test because all_of holds for an empty range. The lambda takes
// unsigned char because isdigit is undefined for negative values, which a plain char can hold in a
// non-ASCII name.
bool IsNumber(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char character) {
        return std::isdigit(character) != 0;
    });
}

// Whether an entry of a level's folder is one OmeZarrWriter writes: its .zarray, or the folders
// and files of its chunks, all named by numbers ("/" separates a chunk's indices).
bool IsWrittenInLevel(const std::filesystem::directory_entry& entry, int depth) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    // Links are ruled out first, because is_directory and is_regular_file follow a link and would
    // report on its target.
    if (entry.is_symlink(error)) {
        return false;
    }
    // Depth 0 means directly inside the level's folder, the one place where .zarray is accepted.
    // Numbered entries pass at any depth, so "0/.zarray" and "0/1/4/2" are accepted while
    // "0/1/.zarray" is not.
    return (depth == 0 && name == ".zarray" && entry.is_regular_file(error)) ||
           (IsNumber(name) && (entry.is_directory(error) || entry.is_regular_file(error)));
}

// What a store holds beside what the importer writes (its group, its attributes and its levels'
// folders), relative to the store: a labels group, notes, links.
std::vector<std::string> ForeignEntries(const std::filesystem::path& store) {
    std::vector<std::string> foreign;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(store, error)) {
        const std::string name = entry.path().filename().string();
        // A level is a real folder with a numeric name. A file or a link called "0" fails this
        // test and is listed as foreign below.
        const bool level = IsNumber(name) && !entry.is_symlink(error) && entry.is_directory(error);
        if (!level) {
            if ((name != ".zgroup" && name != ".zattrs") || !entry.is_regular_file(error) ||
                entry.is_symlink(error)) {
                foreign.push_back(name);
            }
            continue;
        }
        std::filesystem::recursive_directory_iterator inside(entry.path(), error);
        for (; !error && inside != std::filesystem::recursive_directory_iterator();
             inside.increment(error)) {
            if (!IsWrittenInLevel(*inside, inside.depth())) {
                // The path is kept relative to the store with forward slashes, such as "0/notes",
                // so the refusal names the exact place.
                foreign.push_back(inside->path().lexically_relative(store).generic_string());
                // A foreign folder is listed once by its own name. Without this, everything
                // beneath it would be walked and could be listed too.
                inside.disable_recursion_pending();
            }
        }
    }
    // Directory iteration has no defined order; sorting makes the message the same from run to
    // run.
    std::sort(foreign.begin(), foreign.end());
    return foreign;
}

// Only a store as the importer writes it is replaced, and never through a link: --force never
// removes anything else. Kept files beside a new image would describe the old one (a labels
// group of another size), so a store holding more is refused rather than merged.
void RequireReplaceableStore(const std::filesystem::path& output) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link with a missing target still counts as
    // existing and reaches the refusal below.
    const std::filesystem::file_status status = std::filesystem::symlink_status(output, error);
    if (!std::filesystem::exists(status)) {
        return;
    }
    const std::string name = "--output " + output.string();
    if (std::filesystem::is_symlink(status)) {
        throw ImportError(name + " is a symbolic link, and only a folder is replaced; it is "
                                 "left alone");
    }
    if (!OmeZarrStore::IsStore(output)) {
        throw ImportError(name + " exists and is not an OME-Zarr image; it is left alone");
    }
    const std::vector<std::string> foreign = ForeignEntries(output);
    if (!foreign.empty()) {
        std::string listed;
        // At most three names are spelled out. Five foreign entries give the first three followed
        // by "and 2 more"; the subtraction runs only above three, so the unsigned size cannot
        // wrap.
        for (std::size_t index = 0; index < std::min<std::size_t>(foreign.size(), 3); ++index) {
            listed += (index > 0 ? ", " : "") + foreign[index];
        }
        if (foreign.size() > 3) {
            listed += " and " + std::to_string(foreign.size() - 3) + " more";
        }
        throw ImportError(name + " holds " + listed +
                          ", which corvane-import does not write; it is left alone");
    }
}

// Beside the output, so that the finished store moves into place in one rename.
std::filesystem::path WorkingFolder(const std::filesystem::path& output) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder = output;
    // The += extends the last path component instead of adding a child, so "scans/head.ome.zarr"
    // yields a sibling "scans/head.ome.zarr.writing-" plus the tick count. This relies on the path
    // having no trailing separator, which WritePyramid strips first.
    folder += ".writing-" + std::to_string(ticks);
    return folder;
}

} // namespace

// Only a reference is kept, so the reporter must outlive the importer.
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
    // This check has to wait for the read, because it needs the list of files that the scan was
    // made of.
    InputFile::RequireApartFromScan(output, "--output " + options.outputPath, options.scanPath,
                                    scan.files);
    // The option can only turn CT handling on, never off. It is applied before the window is
    // chosen, and the tissue fractions and the report below rely on the same flag.
    scan.isCt = scan.isCt || options.treatAsCt;
    const ScanWindow scanWindow = ScanWindow::Choose(options, scan, FiniteValues::Of(scan));
    const IntensityWindow& window = scanWindow.Window();

    const VolumeGeometry grid =
        ViewerGrid::Enclosing(ViewerGridResampler::GeometryOf(*scan.voxels.Base()));
    ViewerGridResampler resampler(m_progress);
    const std::vector<float> values =
        resampler.Resample(scan.voxels, grid, scanWindow.OutsideValue());

    // The vector gets its full size up front because transform writes through an iterator and does
    // not grow it.
    std::vector<unsigned char> bytes(values.size());
    std::transform(values.begin(), values.end(), bytes.begin(),
                   [&window](float value) { return window.Map(value); });
    // CT scans are classed from the resampled values before window mapping, while other scans are
    // classed from the mapped bytes. Both follow resampling, so the shares describe the output
    // grid.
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
    // A path ending in a separator has an empty filename; its parent is the same folder without
    // the separator. Both the working folder's name and the name given to the writer depend on
    // this.
    if (!output.has_filename()) {
        output = output.parent_path();
    }
    // Returns at once when nothing exists at the output, so the call also suits a run without
    // --force. It comes before the scan is opened, so a refusal costs no reading.
    RequireReplaceableStore(output);
    const StreamedScan scan(options, m_progress);
    InputFile::RequireApartFromScan(output, "--output " + options.outputPath, options.scanPath,
                                    scan.Files());
    const std::filesystem::path working = WorkingFolder(output);
    Interruption::Arm();
    try {
        // The writer gets the final name separately, because the folder it fills still carries the
        // temporary one.
        OmeZarrWriter(m_progress).Write(scan, working, output.filename().string());
        std::error_code error;
        // The old store is removed only after the writer has returned, and before the rename,
        // because a folder cannot be renamed onto one that has content.
        std::filesystem::remove_all(output, error);
        std::filesystem::rename(working, output);
    } catch (const std::exception& failure) {
        std::error_code error;
        // Cleanup comes before Disarm and EndIfRequested, so a requested end does not skip
        // removing the partial folder. The error_code form keeps a failed removal from replacing
        // the original failure.
        std::filesystem::remove_all(working, error);
        Interruption::Disarm();
        Interruption::EndIfRequested();
        throw ImportError(failure.what());
    }
    Interruption::Disarm();
    Interruption::EndIfRequested();
    const VolumeGeometry& geometry = scan.Geometry();
    // The level sizes are computed from the scan's geometry, not read back from disk; the last one
    // is the size quoted after "down to".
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
