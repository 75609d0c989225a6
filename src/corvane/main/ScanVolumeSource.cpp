/*
 * Reads a scan while it is being constructed, settles one window and one mapping from values to
 * codes, and has Load turn the voxels into the volume to show. With a pyramid store, Load also
 * notes a finer level, and later polling calls start a loader for it and collect the result.
 * RequestDetail does the same for a part of the volume, and the two loads never run side by side.
 * The mapping, the outside value and the limits are shared by each of these loads, so codes mean
 * the same at every level. Load must come before the polling calls, since it sets the limits and
 * the pending level.
 */
#include "corvane/main/ScanVolumeSource.h"

#include "corvane/main/SliceWindowStart.h"
#include "corvane/main/StillTableFiles.h"
#include "corvane/render/Render.h"
#include "corvane/scan/InputFile.h"
#include "corvane/scan/LevelChoice.h"
#include "corvane/scan/ScanReader.h"
#include "corvane/scan/ScanVolume.h"
#include "corvane/scan/ViewerGridResampler.h"
#include "corvane/scene/Scene.h"
#include "corvane/volume/MemorySize.h"

#include <itkObject.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Corvane {

namespace {

// The exit handler takes no argument, so it finds the source to stop through this pointer; null
// means that none is alive.
ScanVolumeSource* ActiveSource = nullptr;

// q ends the viewer within a second whatever a loader waits for: a read stops within a chunk.
const std::chrono::milliseconds LoaderPatience{500};

// Six significant digits, trailing zeros dropped: -1024 gives "-1024" and 0.12345678 gives
// "0.123457". The longest result fits the buffer with room to spare.
std::string ValueText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string SizeText(const ZarrArray::Index3& size) {
    return std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " +
           std::to_string(size[2]);
}

} // namespace

// Whatever the branch, the voxels, m_shownLevel and the scan's grid are in place before
// ChooseMapping, which works on the voxels.
ScanVolumeSource::ScanVolumeSource(const ImportOptions& options, std::size_t memoryBudget)
    : m_progress(ProgressReporter::StandardErrorIsTerminal()), m_options(options),
      m_memoryBudget(memoryBudget), m_shownLevel(0) {
    // ITK's warnings would add lines of their own; what matters reaches the user as an error.
    itk::Object::GlobalWarningDisplayOff();
    // The raw option wins over the store check, so such a path goes to ScanReader even if it would
    // pass as a store.
    if (!m_options.raw && OmeZarrStore::IsStore(m_options.scanPath)) {
        m_store = std::make_shared<const OmeZarrStore>(OmeZarrStore::Open(m_options.scanPath));
        // Levels run from finest to coarsest, so the last index is the coarsest: of 4 levels,
        // level 3 is read first. A larger index is a coarser level throughout this class.
        m_shownLevel = m_store->Levels().size() - 1;
        m_scan = m_store->ReadLevel(m_shownLevel, [this](double fraction) {
            m_progress.Report("Reading", fraction);
            return true;
        });
        m_progress.Finish();
        // The finest level's grid rather than that of the level just read, so that PlaceOf names
        // voxels at full resolution whatever is shown.
        m_scanGrid = m_store->Levels().front().geometry;
    } else {
        ScanReader reader(m_progress);
        m_scan = reader.Read(m_options);
        m_scanGrid = ViewerGridResampler::GeometryOf(*m_scan.voxels.Base());
    }
    ChooseMapping();
}

// m_store stays null here, so Load plans no finer level, RequestDetail returns early and
// StatusText is empty.
ScanVolumeSource::ScanVolumeSource(Scan scan, const ImportOptions& options,
                                   std::size_t memoryBudget)
    : m_progress(ProgressReporter::StandardErrorIsTerminal()), m_options(options),
      m_memoryBudget(memoryBudget), m_shownLevel(0), m_scan(std::move(scan)) {
    ChooseMapping();
}

// The order matters: the CT flag is first raised by the option, then Choose decides with it, then
// its verdict replaces the flag, and only then do the slice window and the mapping read it.
void ScanVolumeSource::ChooseMapping() {
    PrintWarnings();
    m_scan.isCt = m_scan.isCt || m_options.treatAsCt;
    // Gathered once and used three times below, for the window, the slice window and the full
    // range.
    const FiniteValues values = FiniteValues::Of(m_scan);
    m_window = ScanWindow::Choose(m_options, m_scan, values, true);
    // The window's verdict is final: it can set the flag for a scan that did not come as CT, and
    // clear it again. StartTable later relies on it.
    m_scan.isCt = m_window->HounsfieldUnits();
    m_sliceWindow = SliceWindowStart::For(m_scan, *m_window, values);
    m_mapping = ScanVolume::FullRange(values, m_window->OutsideValue(), m_scan.isCt);
    if (!m_scan.series.empty()) {
        std::cout << "corvane: " << m_scan.series << '\n';
    }
    std::cout << "corvane: " << m_window->Text() << std::endl;
    // Registered only when no source is active, so that a source replacing a live one does not add
    // a second handler.
    if (ActiveSource == nullptr) {
        std::atexit(StopLoadingAtExit);
    }
    ActiveSource = this;
}

// The loaders stop while the members are still alive, and the pointer is cleared so that the exit
// handler cannot reach a destroyed object.
ScanVolumeSource::~ScanVolumeSource() {
    StopLoaders();
    ActiveSource = nullptr;
}

void ScanVolumeSource::StopLoadingAtExit() {
    if (ActiveSource != nullptr) {
        ActiveSource->StopLoaders();
    }
}

// The loaders are asked one after the other, each with its own 500 ms, which makes about one
// second for both. Afterwards both pointers are null, so a second call, from the destructor or the
// exit handler, does nothing.
void ScanVolumeSource::StopLoaders() {
    // Released, not destroyed: the thread still uses the loader it belongs to.
    if (m_loader && !m_loader->StopWithin(LoaderPatience)) {
        static_cast<void>(m_loader.release());
    }
    if (m_detailLoader && !m_detailLoader->StopWithin(LoaderPatience)) {
        static_cast<void>(m_detailLoader.release());
    }
    // Destroys a loader that stopped in time; one released above is already null here.
    m_loader.reset();
    m_detailLoader.reset();
}

void ScanVolumeSource::RequireApartFromScan(const std::filesystem::path& output) const {
    InputFile::RequireApartFromScan(output, output.string(), m_options.scanPath, m_scan.files);
}

// Warnings go to standard error, while the lines about the series, the window and the levels go to
// standard output.
void ScanVolumeSource::PrintWarnings() const {
    for (const std::string& warning : m_scan.warnings) {
        std::cerr << "corvane: " << warning << std::endl;
    }
}

Volume ScanVolumeSource::Load(const VolumeLimits& limits) {
    // Kept because ShownGrid and both loaders must reduce by the same limits later on.
    m_limits = limits;
    // The geometry must be taken before Take below, which gives up the scan's voxels.
    const VolumeGeometry read = ViewerGridResampler::GeometryOf(*m_scan.voxels.Base());
    // The same limits as Take gets, so that this grid matches the volume returned and PlaceOf can
    // convert its points.
    m_shownGrid = ScanVolume::NativeGrid(read, ScanVolume::ReductionFactor(read, limits));
    ScanVolume scanVolume(m_progress);
    const Volume volume = scanVolume.Take(m_scan, *m_mapping, m_window->OutsideValue(), limits);
    if (!scanVolume.ReductionText().empty()) {
        std::cout << "corvane: " << scanVolume.ReductionText() << std::endl;
    }
    std::cout << "corvane: " << (volume.BytesPerVoxel() == 1 ? "1 byte" : "2 bytes")
              << " per voxel, " << 8 * volume.BytesPerVoxel() << " bits over "
              << ValueText(m_mapping->Low()) << " to " << ValueText(m_mapping->High())
              << (m_mapping->Unit().empty() ? "" : " " + m_mapping->Unit()) << "; "
              << Render::TextureBytesFor(volume.BytesPerVoxel()) << " with the textures"
              << std::endl;
    if (m_store) {
        std::vector<LevelChoice::Size> sizes;
        // The order is kept, so an index into sizes is also a level number.
        for (const OmeZarrStore::Level& level : m_store->Levels()) {
            sizes.push_back(level.geometry.size);
        }
        const LevelChoice choice = LevelChoice::For(sizes, m_memoryBudget, limits,
                                                    Render::TextureBytesFor(BytesPerVoxel()),
                                                    static_cast<std::size_t>(BytesPerVoxel()));
        if (choice.FinerLevel()) {
            // Only noted here; the thread starts in TakeFinerVolume.
            m_pendingLevel = choice.FinerLevel();
        } else {
            std::cout << "corvane: no finer level than " << LevelText(m_shownLevel)
                      << " fits within " << MemorySize::Text(m_memoryBudget) << std::endl;
        }
    }
    return volume;
}

// Takes its ends from the chosen window, not from m_mapping, which covers the full range; only the
// unit comes from the mapping.
std::optional<ValueMapping> ScanVolumeSource::WindowedBytes() const {
    const IntensityWindow& window = m_window->Window();
    return ValueMapping::WindowedBytes(window.Low(), window.High(), window.Top(),
                                       m_mapping->Unit());
}

std::optional<WindowLevel> ScanVolumeSource::ProjectionWindow() const {
    // A window chosen automatically is not reported, although m_window holds one then too.
    if (m_options.window.empty()) {
        return std::nullopt;
    }
    const IntensityWindow& window = m_window->Window();
    return WindowLevel::FromEnds(window.Low(), window.High());
}

TransferTable ScanVolumeSource::StartTable() const {
    return Scene::StartTableForScan(m_scan.isCt);
}

void ScanVolumeSource::BuildingTextures() {
    m_progress.Report("Building textures", 0.0);
}

void ScanVolumeSource::Ready() {
    m_progress.Finish();
}

// Callers poll while this is true, so it must turn false when nothing more can come. A failed
// loader therefore does not count, nor does a pending level that a box holds back, since that one
// would not start however long the caller waited.
bool ScanVolumeSource::Loading() const {
    return (m_pendingLevel && !DetailHoldsLevelBack()) ||
           (m_loader != nullptr && m_loader->Failure().empty()) || DetailLoading();
}

// A region that is ready but not yet taken still counts, because the loader lives until TakeDetail
// hands it over.
bool ScanVolumeSource::DetailLoading() const {
    return m_detailLoader != nullptr && m_detailLoader->Failure().empty();
}

// A loader that failed holds the level back too: failure leaves it in place until the next
// RequestDetail.
bool ScanVolumeSource::DetailHoldsLevelBack() const {
    return m_detailLoader != nullptr || m_detailShown.has_value();
}

// Needs a store, and the limits that Load sets. It follows m_shownLevel, so that must be up to
// date before the call.
VolumeGeometry ScanVolumeSource::ShownGrid() const {
    const VolumeGeometry& shown = m_store->Levels()[m_shownLevel].geometry;
    return ScanVolume::NativeGrid(shown, ScanVolume::ReductionFactor(shown, m_limits));
}

// low and high are fractions of the shown volume along each axis, from 0 to 1. Each call replaces
// the last request entirely, even an equal one.
void ScanVolumeSource::RequestDetail(const std::array<double, 3>& low,
                                     const std::array<double, 3>& high) {
    m_detailLoader.reset();
    m_detailShown.reset();
    m_detailLimit.clear();
    // The comparison is exact: only 0 and 1 on all three axes mean that no box is asked for, while
    // a box ending at 0.999 is still a crop.
    const bool whole =
        low == std::array<double, 3>{0.0, 0.0, 0.0} && high == std::array<double, 3>{1.0, 1.0, 1.0};
    // With the old detail cleared above, a pending whole level is free to start at the next
    // TakeFinerVolume.
    if (!m_store || whole) {
        return;
    }
    std::vector<VolumeGeometry> levels;
    for (const OmeZarrStore::Level& level : m_store->Levels()) {
        levels.push_back(level.geometry);
    }
    const VolumeGeometry shownGrid = ShownGrid();
    const std::optional<RegionChoice> choice = RegionChoice::For(
        levels, shownGrid, low, high, m_memoryBudget, m_limits,
        Render::TextureBytesFor(BytesPerVoxel()), static_cast<std::size_t>(BytesPerVoxel()));
    // A smaller number is a finer level: with level 3 shown, a choice of 1 is loaded, while a
    // choice of 3 would show nothing new and is passed over.
    if (choice && choice->Level() < m_shownLevel) {
        // A finer whole level coming in starts again once the box goes.
        if (m_loader) {
            // The level number is saved before the loader goes; what it had read so far is given
            // up, so that the box gets the memory budget.
            m_pendingLevel = m_loader->Level();
            m_loader.reset();
        }
        m_detailLoader = std::make_unique<RegionLoader>(m_store, *choice, shownGrid, *m_mapping,
                                                        m_window->OutsideValue(), m_limits);
    }
    // Said once per box: the status line keeps it while the box stays.
    const std::size_t finest = m_detailLoader ? choice->Level() : m_shownLevel;
    // Level 0 leaves the text empty. With level 3 shown and the box coming at level 1 it says
    // "loading level 1"; without a loader it says "showing level 3".
    if (finest > 0) {
        const ZarrArray::Box full = RegionChoice::BoxAt(levels.front(), shownGrid, low, high);
        m_detailLimit = "the box at level 0 (" + SizeText(full.size) + ") does not fit within " +
                        MemorySize::Text(m_memoryBudget) + ": " +
                        (m_detailLoader ? "loading" : "showing") + " level " +
                        std::to_string(finest) + ", the finest that fits";
        std::cerr << "corvane: " << m_detailLimit << std::endl;
    }
}

// Meant for polling: empty without a request, while the region is still loading and after a
// failure. A region is handed over once.
std::optional<IVolumeSource::Detail> ScanVolumeSource::TakeDetail() {
    if (!m_detailLoader) {
        return std::nullopt;
    }
    std::optional<RegionLoader::Region> region = m_detailLoader->Take();
    if (!region) {
        return std::nullopt;
    }
    // The choice is kept before the loader that holds it is destroyed; from here on m_detailShown
    // holds the whole level back in the loader's place.
    m_detailShown = m_detailLoader->Choice();
    m_detailLoader.reset();
    std::cout << "corvane: showing the crop box at level " << m_detailShown->Level() << " ("
              << SizeText(m_detailShown->Box().size) << ")" << std::endl;
    return Detail{region->volume, region->placement[0], region->placement[1]};
}

bool ScanVolumeSource::DetailArrived() const {
    return m_detailLoader != nullptr && m_detailLoader->Ready();
}

// The crop box's detail, loading or shown.
std::string ScanVolumeSource::DetailText() const {
    const std::string limit = m_detailLimit.empty() ? "" : " (level 0 does not fit)";
    // At most one of m_detailShown and m_detailLoader is set: a request clears both, and
    // TakeDetail swaps the loader for the shown choice.
    if (m_detailShown) {
        const ZarrArray::Box& box = m_detailShown->Box();
        return "; box at level " + std::to_string(m_detailShown->Level()) + " (" +
               SizeText(box.size) + ")" + limit;
    }
    // No loader and yet a limit: the box stays at the shown level, and the text says why.
    if (!m_detailLoader) {
        return m_detailLimit.empty() ? std::string() : "; box: " + m_detailLimit;
    }
    const std::string level = "level " + std::to_string(m_detailLoader->Choice().Level());
    const std::string failure = m_detailLoader->Failure();
    if (!failure.empty()) {
        return "; box at " + level + " failed: " + failure;
    }
    // The cast cuts off, so 0.999 reads 99 % and 100 % appears only when the fraction reaches 1.
    const int percent = static_cast<int>(m_detailLoader->Fraction() * 100.0);
    return "; loading the box at " + level + ": " + std::to_string(percent) + " %";
}

// The first call starts the finer level's load: the viewer asks from its second frame on.
std::optional<Volume> ScanVolumeSource::TakeFinerVolume() {
    // A pending level turns into a loader here once no box holds it back, and is cleared so that
    // it starts only once.
    if (m_pendingLevel && !DetailHoldsLevelBack()) {
        // The mapping settled on the first level read is passed on, so the transfer table and
        // windows stay valid when the volume is swapped.
        m_loader = std::make_unique<PyramidLoader>(m_store, *m_pendingLevel, *m_mapping,
                                                   m_window->OutsideValue(), m_limits);
        m_pendingLevel.reset();
    }
    if (!m_loader) {
        return std::nullopt;
    }
    std::optional<Volume> finer = m_loader->Take();
    if (finer) {
        // Must come before ShownGrid, which looks the level up; PlaceOf would otherwise go on
        // converting with the old grid.
        m_shownLevel = m_loader->Level();
        m_shownGrid = ShownGrid();
        m_loader.reset();
        std::cout << "corvane: showing " << LevelText(m_shownLevel) << ", the finest within "
                  << MemorySize::Text(m_memoryBudget) << std::endl;
    }
    return finer;
}

bool ScanVolumeSource::FinerVolumeArrived() const {
    return m_loader != nullptr && m_loader->Ready();
}

std::string ScanVolumeSource::LevelText(std::size_t level) const {
    return "level " + std::to_string(level) + " (" +
           SizeText(m_store->Levels()[level].geometry.size) + ")";
}

std::optional<IVolumeSource::Place>
ScanVolumeSource::PlaceOf(const std::array<double, 3>& point) const {
    // The point is in voxel coordinates of the shown volume. It goes through patient space to the
    // scan's grid, is snapped to the nearest voxel there, and that voxel's centre is taken back.
    const VolumeGeometry::Vector patient = m_shownGrid.PhysicalPoint(point);
    const VolumeGeometry::Vector index = m_scanGrid.ContinuousIndex(patient);
    Place place{};
    VolumeGeometry::Vector centre{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double nearest = std::round(index[axis]);
        // Written as a negation so that NaN is refused too. With 100 voxels on an axis, 99.4
        // rounds to 99 and is inside, while 99.5 rounds to 100 and is outside. The check also
        // keeps the cast below within range.
        if (!(nearest >= 0.0 && nearest < static_cast<double>(m_scanGrid.size[axis]))) {
            return std::nullopt;
        }
        place.voxel[axis] = static_cast<long long>(nearest);
        centre[axis] = nearest;
    }
    // From the snapped centre, not from the point given, so that both positions belong to the
    // voxel named.
    place.patient = m_scanGrid.PhysicalPoint(centre);
    place.inVolume = m_shownGrid.ContinuousIndex(place.patient);
    return place;
}

std::string ScanVolumeSource::StatusText() const {
    if (!m_store) {
        return std::string();
    }
    std::string text = "Shown: " + LevelText(m_shownLevel) + " of " +
                       std::to_string(m_store->Levels().size()) + " levels";
    // The level is either waiting for the box or about to start with the next TakeFinerVolume,
    // hence the fixed 0 %.
    if (m_pendingLevel) {
        return text +
               (DetailHoldsLevelBack() ? "; " + LevelText(*m_pendingLevel) + " waits for the box"
                                       : "; loading " + LevelText(*m_pendingLevel) + ": 0 %") +
               DetailText();
    }
    if (!m_loader) {
        return text +
               (m_shownLevel == 0 ? ", full resolution"
                                  : ", the finest within " + MemorySize::Text(m_memoryBudget)) +
               DetailText();
    }
    const std::string failure = m_loader->Failure();
    if (!failure.empty()) {
        return text + "; " + LevelText(m_loader->Level()) + " failed: " + failure;
    }
    const int percent = static_cast<int>(m_loader->Fraction() * 100.0);
    return text + "; loading " + LevelText(m_loader->Level()) + ": " + std::to_string(percent) +
           " %" + DetailText();
}

} // namespace Corvane
