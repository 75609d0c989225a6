#pragma once

#include "corvane/render/DensityRangeLevels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace Corvane::Testing {

// The viewer's cells and radii, and a second set with odd cells and a first level wider than one
// cell. The shader takes both from the renderer, so whatever holds for one holds for the other.
struct NamedRangeLayout {
    const char* name;
    DensityRangeLevels::Layout layout;
};

inline const NamedRangeLayout RangeLayouts[] = {
    {"ViewerLayout", DensityRangeLevels::Layout()},
    {"ThreeVoxelCellsOtherRadii", DensityRangeLevels::Layout{3, {1, 2, 5, 9}}},
};

inline void PrintTo(const NamedRangeLayout& layout, std::ostream* out) {
    *out << layout.name;
}

// Names the instances of tests parameterised over RangeLayouts.
inline std::string RangeLayoutName(const ::testing::TestParamInfo<NamedRangeLayout>& parameter) {
    return parameter.param.name;
}

} // namespace Corvane::Testing
