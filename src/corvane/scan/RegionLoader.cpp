/*
 * Reads the chosen box of a level in the background and delivers it as a Volume together with its
 * place in the shown grid. The task works on its own copies, not on the loader's members.
 */
#include "RegionLoader.h"

#include "ScanVolume.h"

namespace Corvane {

RegionLoader::RegionLoader(std::shared_ptr<const OmeZarrStore> store, const RegionChoice& choice,
                           const VolumeGeometry& shownGrid, const ValueMapping& mapping,
                           float outsideValue, const VolumeLimits& limits)
    : m_choice(choice),
      m_load([store, choice, shownGrid, mapping, outsideValue,
              limits](const BackgroundLoad<Region>::GoOn& goOn) -> std::optional<Region> {
          Scan scan = store->Read(choice.Level(), choice.Box(), goOn);
          // A cancelled load ends here, before the conversion.
          if (!goOn(1.0)) {
              return std::nullopt;
          }
          // The reduction uses the same limits as the conversion below, so that the placement
          // describes the volume actually made.
          const VolumeGeometry region =
              RegionChoice::Region(store->Levels()[choice.Level()].geometry, choice.Box());
          // Where ScanVolume puts the region's voxels.
          const VolumeGeometry grid =
              ScanVolume::NativeGrid(region, ScanVolume::ReductionFactor(region, limits));
          return Region{ScanVolume::TakeInBackground(scan, mapping, outsideValue, limits),
                        RegionChoice::Placement(grid, shownGrid)};
      }) {}

} // namespace Corvane
