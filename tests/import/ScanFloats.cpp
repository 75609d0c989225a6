/*
 * Visits whichever image type a scan holds and hands back a float image, shared or converted.
 */
#include "ScanFloats.h"

#include <algorithm>

namespace Corvane::Testing {

Scan::Image::Pointer FloatsOf(const ScanVoxels& voxels) {
    return voxels.Visit([](const auto& image) {
        using Image = std::decay_t<decltype(image)>;
        if constexpr (std::is_same_v<Image, Scan::Image>) {
            // The buffer is shared, not copied, so writes through the result change the scan;
            // ScanVolumeTest fills its voxels this way.
            return Scan::Image::Pointer(const_cast<Scan::Image*>(&image));
        } else {
            const Scan::Image::Pointer copy = Scan::Image::New();
            copy->CopyInformation(&image);
            copy->SetRegions(image.GetLargestPossibleRegion());
            copy->Allocate();
            std::copy_n(image.GetBufferPointer(),
                        image.GetLargestPossibleRegion().GetNumberOfPixels(),
                        copy->GetBufferPointer());
            return copy;
        }
    });
}

} // namespace Corvane::Testing
