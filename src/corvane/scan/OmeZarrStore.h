#pragma once

#include "Scan.h"
#include "VolumeGeometry.h"
#include "ZarrArray.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

// An OME-Zarr image (NGFF 0.4): a folder whose .zattrs lists, under "multiscales", Zarr v2 arrays
// of the same volume from the finest level to the coarsest, each with its scale (and translation)
// along axes z, y, x, or t, c, z, y, x with one time point and one channel. Where the voxels sit in
// the patient comes from the store's "corvane" attribute when the importer wrote it (orientation
// and origin in LPS, whether the values are Hounsfield units); otherwise the index axes run along
// the viewer's, as for a raw file. Opening throws ImportError with one line, for a pyramid whose
// levels disagree too.
class OmeZarrStore {
public:
    struct Level {
        ZarrArray array;
        VolumeGeometry geometry;
    };

    // Whether the path is a folder whose .zattrs exists: what makes the reader take it for a store.
    static bool IsStore(const std::filesystem::path& path);
    static OmeZarrStore Open(const std::filesystem::path& folder);
    // The store's "corvane" attribute for a scan of this geometry, the finest level's.
    static nlohmann::json Placement(const VolumeGeometry& geometry, bool hounsfieldUnits);

    const std::vector<Level>& Levels() const { return m_levels; }
    const std::filesystem::path& Folder() const { return m_folder; }
    bool HounsfieldUnits() const { return m_hounsfieldUnits; }

    // The box of a level as a scan (the whole level for its full box); chunks are decoded on
    // every core. Chunks that cannot be read leave their region at the fill value and a line in
    // the scan's warnings.
    Scan Read(std::size_t level, const ZarrArray::Box& box,
              const ZarrArray::Progress& progress) const;
    Scan ReadLevel(std::size_t level, const ZarrArray::Progress& progress) const;

private:
    static OmeZarrStore OpenLevels(const std::filesystem::path& folder);
    OmeZarrStore(std::filesystem::path folder, std::vector<Level> levels, bool hounsfieldUnits);

    std::filesystem::path m_folder;
    std::vector<Level> m_levels;
    bool m_hounsfieldUnits;
};

} // namespace Corvane
