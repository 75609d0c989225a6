#pragma once

#include <cstddef>
#include <vector>

namespace Corvane {

// How much of the imported volume is air, soft tissue and bone. For CT the classes follow the
// Hounsfield units (air below -400, bone from 300); for other scans, which have no such scale, the
// bytes those two values become under the default CT window.
class TissueFractions {
public:
    static TissueFractions FromHounsfieldUnits(const std::vector<float>& values);
    static TissueFractions FromBytes(const std::vector<unsigned char>& bytes);

    double Air() const { return m_air; }
    double SoftTissue() const { return m_softTissue; }
    double Bone() const { return m_bone; }

private:
    TissueFractions(std::size_t air, std::size_t softTissue, std::size_t bone);

    double m_air;
    double m_softTissue;
    double m_bone;
};

} // namespace Corvane
