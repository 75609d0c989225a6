/*
 * Counts voxels below the air threshold and from the bone threshold up, takes the rest as soft
 * tissue, and turns the three counts into shares of the total.
 */
#include "TissueFractions.h"

#include "IntensityWindow.h"

namespace Corvane {

namespace {

const double AirBelowHounsfield = -400.0;
const double BoneFromHounsfield = 300.0;

} // namespace

TissueFractions::TissueFractions(std::size_t air, std::size_t softTissue, std::size_t bone)
    : m_air(0.0), m_softTissue(0.0), m_bone(0.0) {
    const double total = static_cast<double>(air + softTissue + bone);
    // With no voxels at all the three shares stay 0 instead of becoming NaN.
    if (total > 0.0) {
        m_air = static_cast<double>(air) / total;
        m_softTissue = static_cast<double>(softTissue) / total;
        m_bone = static_cast<double>(bone) / total;
    }
}

TissueFractions TissueFractions::FromHounsfieldUnits(const std::vector<float>& values) {
    std::size_t air = 0;
    std::size_t bone = 0;
    for (float value : values) {
        air += value < AirBelowHounsfield ? 1 : 0;
        bone += value >= BoneFromHounsfield ? 1 : 0;
    }
    // Soft tissue is the remainder, so -400 itself and a NaN both land there. Of 10 values with 4
    // air and 1 bone, 5 are soft tissue.
    return TissueFractions(air, values.size() - air - bone, bone);
}

TissueFractions TissueFractions::FromBytes(const std::vector<unsigned char>& bytes) {
    const IntensityWindow window = IntensityWindow::DefaultCt();
    // The thresholds pass through the window once, so that the bytes can be compared directly.
    const unsigned char airBelow = window.Map(AirBelowHounsfield);
    const unsigned char boneFrom = window.Map(BoneFromHounsfield);
    std::size_t air = 0;
    std::size_t bone = 0;
    for (unsigned char byte : bytes) {
        air += byte < airBelow ? 1 : 0;
        bone += byte >= boneFrom ? 1 : 0;
    }
    return TissueFractions(air, bytes.size() - air - bone, bone);
}

} // namespace Corvane
