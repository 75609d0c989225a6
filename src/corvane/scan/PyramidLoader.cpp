/*
 * Packs the reading of one level and its conversion to a Volume into a single task that m_load
 * runs; the task owns copies of its inputs and shares the store.
 */
#include "PyramidLoader.h"

#include "ScanVolume.h"

namespace Corvane {

PyramidLoader::PyramidLoader(std::shared_ptr<const OmeZarrStore> store, std::size_t level,
                             const ValueMapping& mapping, float outsideValue,
                             const VolumeLimits& limits)
    : m_level(level),
      m_load([store, level, mapping, outsideValue,
              limits](const BackgroundLoad<Volume>::GoOn& goOn) -> std::optional<Volume> {
          Scan scan = store->ReadLevel(level, goOn);
          // Asked once more so that a cancelled load skips the conversion.
          if (!goOn(1.0)) {
              return std::nullopt;
          }
          return ScanVolume::TakeInBackground(scan, mapping, outsideValue, limits);
      }) {}

} // namespace Corvane
