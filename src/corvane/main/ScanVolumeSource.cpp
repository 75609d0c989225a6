#include "corvane/main/ScanVolumeSource.h"

#include "corvane/scan/ScanReader.h"
#include "corvane/scan/ScanVolume.h"
#include "corvane/scene/Scene.h"

#include <itkObject.h>

#include <iostream>

namespace Corvane {

ScanVolumeSource::ScanVolumeSource(const std::vector<std::string>& scanArguments)
    : m_progress(ProgressReporter::StandardErrorIsTerminal()),
      m_options(ImportOptions::Parse(scanArguments)) {
    // ITK's warnings would add lines of their own; what matters reaches the user as an error.
    itk::Object::GlobalWarningDisplayOff();
    ScanReader reader(m_progress);
    m_scan = reader.Read(m_options);
    m_scan.isCt = m_scan.isCt || m_options.treatAsCt;
    m_window = ScanWindow::Choose(m_options, m_scan);
    if (!m_scan.series.empty()) {
        std::cout << "corvane: " << m_scan.series << '\n';
    }
    std::cout << "corvane: " << m_window->Text() << std::endl;
}

Volume ScanVolumeSource::Load(const VolumeLimits& limits) {
    ScanVolume scanVolume(m_progress);
    const Volume volume =
        scanVolume.Take(m_scan, m_window->Window(), m_window->OutsideValue(), limits);
    if (!scanVolume.ReductionText().empty()) {
        std::cout << "corvane: " << scanVolume.ReductionText() << std::endl;
    }
    return volume;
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

} // namespace Corvane
