#include "corvane/main/ScanVolumeSource.h"

#include "corvane/main/StillTableFiles.h"
#include "corvane/render/Render.h"
#include "corvane/scan/LevelChoice.h"
#include "corvane/scan/ScanReader.h"
#include "corvane/scan/ScanVolume.h"
#include "corvane/scene/Scene.h"
#include "corvane/volume/MemorySize.h"

#include <itkObject.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace Corvane {

namespace {

ScanVolumeSource* ActiveSource = nullptr;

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

ScanVolumeSource::ScanVolumeSource(const ImportOptions& options, std::size_t memoryBudget)
    : m_progress(ProgressReporter::StandardErrorIsTerminal()), m_options(options),
      m_memoryBudget(memoryBudget), m_shownLevel(0) {
    // ITK's warnings would add lines of their own; what matters reaches the user as an error.
    itk::Object::GlobalWarningDisplayOff();
    if (!m_options.raw && OmeZarrStore::IsStore(m_options.scanPath)) {
        m_store = std::make_shared<const OmeZarrStore>(OmeZarrStore::Open(m_options.scanPath));
        m_shownLevel = m_store->Levels().size() - 1;
        m_scan = m_store->ReadLevel(m_shownLevel, [this](double fraction) {
            m_progress.Report("Reading", fraction);
            return true;
        });
        m_progress.Finish();
    } else {
        ScanReader reader(m_progress);
        m_scan = reader.Read(m_options);
    }
    ChooseMapping();
}

ScanVolumeSource::ScanVolumeSource(Scan scan, const ImportOptions& options,
                                   std::size_t memoryBudget)
    : m_progress(ProgressReporter::StandardErrorIsTerminal()), m_options(options),
      m_memoryBudget(memoryBudget), m_shownLevel(0), m_scan(std::move(scan)) {
    ChooseMapping();
}

void ScanVolumeSource::ChooseMapping() {
    PrintWarnings();
    m_scan.isCt = m_scan.isCt || m_options.treatAsCt;
    const FiniteValues values = FiniteValues::Of(m_scan);
    m_window = ScanWindow::Choose(m_options, m_scan, values);
    m_mapping = ScanVolume::FullRange(values, m_window->OutsideValue(), m_scan.isCt);
    if (!m_scan.series.empty()) {
        std::cout << "corvane: " << m_scan.series << '\n';
    }
    std::cout << "corvane: " << m_window->Text() << std::endl;
    if (ActiveSource == nullptr) {
        std::atexit(StopLoadingAtExit);
    }
    ActiveSource = this;
}

ScanVolumeSource::~ScanVolumeSource() {
    ActiveSource = nullptr;
}

void ScanVolumeSource::StopLoadingAtExit() {
    if (ActiveSource != nullptr) {
        ActiveSource->m_loader.reset();
    }
}

void ScanVolumeSource::PrintWarnings() const {
    for (const std::string& warning : m_scan.warnings) {
        std::cerr << "corvane: " << warning << std::endl;
    }
}

Volume ScanVolumeSource::Load(const VolumeLimits& limits) {
    m_limits = limits;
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
        for (const OmeZarrStore::Level& level : m_store->Levels()) {
            sizes.push_back(level.geometry.size);
        }
        const LevelChoice choice = LevelChoice::For(sizes, m_memoryBudget, limits,
                                                    Render::TextureBytesFor(BytesPerVoxel()));
        if (choice.FinerLevel()) {
            m_pendingLevel = choice.FinerLevel();
        } else {
            std::cout << "corvane: no finer level than " << LevelText(m_shownLevel)
                      << " fits within " << MemorySize::Text(m_memoryBudget) << std::endl;
        }
    }
    return volume;
}

std::optional<ValueMapping> ScanVolumeSource::WindowedBytes() const {
    const IntensityWindow& window = m_window->Window();
    return ValueMapping::WindowedBytes(window.Low(), window.High(), window.Top(),
                                       m_mapping->Unit());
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

bool ScanVolumeSource::Loading() const {
    return m_pendingLevel || (m_loader != nullptr && m_loader->Failure().empty()) ||
           (m_detailLoader != nullptr && m_detailLoader->Failure().empty());
}

VolumeGeometry ScanVolumeSource::ShownGrid() const {
    const VolumeGeometry& shown = m_store->Levels()[m_shownLevel].geometry;
    return ScanVolume::NativeGrid(shown, ScanVolume::ReductionFactor(shown, m_limits));
}

void ScanVolumeSource::RequestDetail(const std::array<double, 3>& low,
                                     const std::array<double, 3>& high) {
    m_detailLoader.reset();
    m_detailShown.reset();
    const bool whole =
        low == std::array<double, 3>{0.0, 0.0, 0.0} && high == std::array<double, 3>{1.0, 1.0, 1.0};
    if (!m_store || whole) {
        return;
    }
    std::vector<VolumeGeometry> levels;
    for (const OmeZarrStore::Level& level : m_store->Levels()) {
        levels.push_back(level.geometry);
    }
    const VolumeGeometry shownGrid = ShownGrid();
    const std::optional<RegionChoice> choice =
        RegionChoice::For(levels, shownGrid, low, high, m_memoryBudget, m_limits,
                          Render::TextureBytesFor(BytesPerVoxel()));
    if (choice && choice->Level() < m_shownLevel) {
        m_detailLoader = std::make_unique<RegionLoader>(m_store, *choice, shownGrid, *m_mapping,
                                                        m_window->OutsideValue(), m_limits);
    }
}

std::optional<IVolumeSource::Detail> ScanVolumeSource::TakeDetail() {
    if (!m_detailLoader) {
        return std::nullopt;
    }
    std::optional<RegionLoader::Region> region = m_detailLoader->Take();
    if (!region) {
        return std::nullopt;
    }
    m_detailShown = m_detailLoader->Choice();
    m_detailLoader.reset();
    std::cout << "corvane: showing the crop box at level " << m_detailShown->Level() << " ("
              << SizeText(m_detailShown->Box().size) << ")" << std::endl;
    return Detail{region->volume, region->placement[0], region->placement[1]};
}

// The crop box's detail, loading or shown.
std::string ScanVolumeSource::DetailText() const {
    if (m_detailShown) {
        const ZarrArray::Box& box = m_detailShown->Box();
        return "; box at level " + std::to_string(m_detailShown->Level()) + " (" +
               SizeText(box.size) + ")";
    }
    if (!m_detailLoader) {
        return std::string();
    }
    const std::string level = "level " + std::to_string(m_detailLoader->Choice().Level());
    const std::string failure = m_detailLoader->Failure();
    if (!failure.empty()) {
        return "; box at " + level + " failed: " + failure;
    }
    const int percent = static_cast<int>(m_detailLoader->Fraction() * 100.0);
    return "; loading the box at " + level + ": " + std::to_string(percent) + " %";
}

// The first call starts the finer level's load: the viewer asks from its second frame on.
std::optional<Volume> ScanVolumeSource::TakeFinerVolume() {
    if (m_pendingLevel) {
        m_loader = std::make_unique<PyramidLoader>(m_store, *m_pendingLevel, *m_mapping,
                                                   m_window->OutsideValue(), m_limits);
        m_pendingLevel.reset();
    }
    if (!m_loader) {
        return std::nullopt;
    }
    std::optional<Volume> finer = m_loader->Take();
    if (finer) {
        m_shownLevel = m_loader->Level();
        m_loader.reset();
        std::cout << "corvane: showing " << LevelText(m_shownLevel) << ", the finest within "
                  << MemorySize::Text(m_memoryBudget) << std::endl;
    }
    return finer;
}

std::string ScanVolumeSource::LevelText(std::size_t level) const {
    return "level " + std::to_string(level) + " (" +
           SizeText(m_store->Levels()[level].geometry.size) + ")";
}

std::string ScanVolumeSource::StatusText() const {
    if (!m_store) {
        return std::string();
    }
    std::string text = "Shown: " + LevelText(m_shownLevel) + " of " +
                       std::to_string(m_store->Levels().size()) + " levels";
    if (m_pendingLevel) {
        return text + "; loading " + LevelText(*m_pendingLevel) + ": 0 %" + DetailText();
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
