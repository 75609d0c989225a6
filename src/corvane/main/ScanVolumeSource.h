#pragma once

#include "corvane/runner/IVolumeSource.h"
#include "corvane/scan/ImportOptions.h"
#include "corvane/scan/OmeZarrStore.h"
#include "corvane/scan/ProgressReporter.h"
#include "corvane/scan/PyramidLoader.h"
#include "corvane/scan/RegionLoader.h"
#include "corvane/scan/Scan.h"
#include "corvane/scan/ScanWindow.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// The viewer's volume from a scan, read with corvane-import's reader. Constructing it reads the
// scan, so that a bad one ends the program before the window opens; Load windows it, turns it to
// the viewer's axes, keeps its values as codes of one or two bytes over their full range (the
// window only chooses where the viewer starts) and reduces it to the renderer's limits. Progress
// goes to standard error when that is a terminal; errors are thrown as ImportError with a one-line
// text. An OME-Zarr pyramid is read at its coarsest level, which also sets the window for every
// level; Load starts the finest level that fits the memory budget on a thread of its own, and
// TakeFinerVolume hands it over when it is ready. A crop box's detail goes first: the finer level
// waits (or starts again) until no box is asked for. A NRRD, NIfTI or MetaImage file whose values
// look like Hounsfield units is opened as CT unless --no-ct refuses (ScanWindow).
class ScanVolumeSource : public IVolumeSource {
public:
    // options: SCAN and its options as corvane-import parses them.
    ScanVolumeSource(const ImportOptions& options, std::size_t memoryBudget);
    // A scan already read (or made elsewhere, from memory): options give its window and --ct;
    // their path is not read.
    ScanVolumeSource(Scan scan, const ImportOptions& options, std::size_t memoryBudget);
    ~ScanVolumeSource() override;
    ScanVolumeSource(const ScanVolumeSource&) = delete;
    ScanVolumeSource& operator=(const ScanVolumeSource&) = delete;

    // Frees the scan as read: only the volume's bytes stay.
    Volume Load(const VolumeLimits& limits) override;
    // A still table, chosen by whether the values are Hounsfield units.
    TransferTable StartTable() const override;
    // The window chosen as it would have windowed the scan to bytes.
    std::optional<ValueMapping> WindowedBytes() const override;
    // SliceWindowStart's.
    std::optional<WindowLevel> SliceWindow() const override { return m_sliceWindow; }
    // --window's own ends, when given.
    std::optional<WindowLevel> ProjectionWindow() const override;
    // The codes' bytes over the scan's whole range: one for at most 256 whole values, else two.
    int BytesPerVoxel() const override { return m_mapping->BytesPerVoxel(); }
    void BuildingTextures() override;
    void Ready() override;
    std::size_t MemoryBudget() const override { return m_memoryBudget; }
    bool Loading() const override;
    std::optional<Volume> TakeFinerVolume() override;
    bool FinerVolumeArrived() const override;
    std::string StatusText() const override;
    std::optional<Place> PlaceOf(const std::array<double, 3>& point) const override;
    // The crop box's part at the finest level whose part fits the memory budget, when that level
    // is finer than the one shown.
    void RequestDetail(const std::array<double, 3>& low,
                       const std::array<double, 3>& high) override;
    std::optional<Detail> TakeDetail() override;
    bool DetailArrived() const override;
    bool DetailLoading() const override;
    // Throws ImportError when output is the scan or a file it was read from; only until Load.
    void RequireApartFromScan(const std::filesystem::path& output) const;

private:
    // Whether a box's detail, coming in or shown, holds the finer whole level back: the two at
    // once would take the budget twice.
    bool DetailHoldsLevelBack() const;
    // A level's number and size, for the status line.
    std::string LevelText(std::size_t level) const;
    // The grid the shown level's volume was made on.
    VolumeGeometry ShownGrid() const;
    std::string DetailText() const;
    void PrintWarnings() const;
    // The window and the codes' mapping for the scan read, and the lines that say them.
    void ChooseMapping();
    // At exit the loading thread stops before the libraries it uses are torn down.
    static void StopLoadingAtExit();
    // Stops the loaders, leaving to the process's end any that a read keeps busy, so that a quit
    // is never held up by the file system.
    void StopLoaders();

    ProgressReporter m_progress;
    ImportOptions m_options;
    std::size_t m_memoryBudget;
    std::shared_ptr<const OmeZarrStore> m_store;
    std::size_t m_shownLevel;
    Scan m_scan;
    // The scan's own grid (a pyramid's finest level), kept once its voxels are gone, and the grid
    // of the whole volume shown.
    VolumeGeometry m_scanGrid;
    VolumeGeometry m_shownGrid;
    std::optional<ScanWindow> m_window;
    std::optional<WindowLevel> m_sliceWindow;
    std::optional<ValueMapping> m_mapping;
    // The finer level to load once the first picture is out, so that it has both cores.
    std::optional<std::size_t> m_pendingLevel;
    std::unique_ptr<PyramidLoader> m_loader;
    VolumeLimits m_limits;
    std::unique_ptr<RegionLoader> m_detailLoader;
    // The level and the voxels of the detail handed over, until the next request.
    std::optional<RegionChoice> m_detailShown;
    // Why the box comes at a coarser level than the finest, until the next request.
    std::string m_detailLimit;
};

} // namespace Corvane
