#pragma once

#include "corvane/runner/IVolumeSource.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/volume/ValueMapping.h"
#include "corvane/volume/Volume.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// What the status lines say of a point while slice views show: under the pointer in a slice
// view, else at the crosshair, the scan's value in its units, the scan's own voxel (i, j, k) and
// that voxel's centre in the patient (LPS, millimetres). The value is read from the volume shown
// at that centre, between its voxels: the scan's own value wherever the volume holds the scan
// voxel for voxel. The CPU keeps no copy of the volume, so the few codes around the point are
// read from the renderer's texture, and only when the point moves to another voxel.
class PointReadout {
public:
    // Voxels of the volume, from first, count of them along each axis, x fastest.
    struct Block {
        std::array<std::size_t, 3> first;
        std::array<std::size_t, 3> count;
        bool operator==(const Block& other) const {
            return first == other.first && count == other.count;
        }
    };
    // The block's codes, x fastest.
    using ReadCodes = std::function<std::vector<unsigned>(const Block& block)>;

    // The 2 x 2 x 2 voxels around point that interpolate it (fewer at the volume's last voxel).
    static Block Around(const std::array<double, 3>& point, const Volume::Size& size);
    // The codes of block interpolated at point, linearly along each axis, within the volume.
    static double CodeAt(const std::array<double, 3>& point, const Block& block,
                         const std::vector<unsigned>& codes);
    // "Pointer: -1000 HU at voxel (1, 2, 3)", with "LPS (x, y, z) mm" after it when the patient
    // position is known; the value to the finest step two codes apart can tell.
    static std::vector<std::string> Lines(const std::string& what, double value,
                                          const ValueMapping& mapping,
                                          const std::array<long long, 3>& voxel,
                                          const std::optional<std::array<double, 3>>& patient);

    // Whether Update would describe another point than the lines do.
    bool Stale(const LinkedViews& views) const;
    // The lines for the views as they are; source (null for the default volume) places the point
    // in the scan. Reads codes only when the block needed is not the one read last. anyLayout:
    // the crosshair's lines in a layout without slice views too (for `x`).
    void Update(const LinkedViews& views, const IVolumeSource* source, const ValueMapping& mapping,
                const ReadCodes& read, bool anyLayout = false);
    // Empty when the layout has no slice view.
    const std::vector<std::string>& Lines() const { return m_lines; }
    // The lines as one, for standard output.
    std::string Line() const;
    // The volume shown has changed: the codes read are stale.
    void Forget();

private:
    struct Described {
        bool underPointer;
        std::array<long long, 3> voxel;
        bool operator==(const Described& other) const {
            return underPointer == other.underPointer && voxel == other.voxel;
        }
    };
    static std::optional<Described> DescribedBy(const LinkedViews& views, bool anyLayout);

    std::optional<Described> m_described;
    std::optional<Block> m_block;
    std::vector<unsigned> m_codes;
    std::vector<std::string> m_lines;
};

} // namespace Corvane
