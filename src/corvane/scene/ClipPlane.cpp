/*
 * Places a plane across the middle of a box, slides it along its normal in voxel steps and hands
 * it out as four plane coefficients. The normal, the limits and the step are fixed when the plane
 * is built; afterwards only the offset and the kept side change.
 */
#include "corvane/scene/ClipPlane.h"

#include <algorithm>
#include <cmath>

namespace Corvane {

// Limits and step are all zero here, so Move and Restore leave the offset at 0.
ClipPlane::ClipPlane()
    : m_active(false), m_normal(0.0f, 0.0f, 1.0f), m_offset(0.0f), m_flipped(false), m_lowest(0.0f),
      m_highest(0.0f), m_voxelStep(0.0f) {}

ClipPlane::ClipPlane(const Vector3& normal, float middle, float reach, float voxelStep)
    : m_active(true), m_normal(normal), m_offset(middle), m_flipped(false),
      m_lowest(middle - reach), m_highest(middle + reach), m_voxelStep(voxelStep) {}

ClipPlane ClipPlane::Facing(const Vector3& eye, const Vector3& volumeMin, const Vector3& volumeMax,
                            const Vector3& voxelSize) {
    Vector3 normal = (volumeMin + volumeMax) * 0.5f - eye;
    normal.Normalize();
    return Across(normal, volumeMin, volumeMax, voxelSize);
}

ClipPlane ClipPlane::Across(const Vector3& normal, const Vector3& volumeMin,
                            const Vector3& volumeMax, const Vector3& voxelSize) {
    const Vector3 centre = (volumeMin + volumeMax) * 0.5f;
    // The box's corners lie at offsets within its half extent along the normal of the centre's.
    const Vector3 halfSides = (volumeMax - volumeMin) * 0.5f;
    const float reach = std::fabs(normal.x) * halfSides.x + std::fabs(normal.y) * halfSides.y +
                        std::fabs(normal.z) * halfSides.z;
    // The step moves the plane one voxel along the axis it crosses fastest: for normal (0.6, 0,
    // 0.8) and voxels of 0.01 the rates are 60, 0 and 80, so the step is 0.0125.
    const float fastest =
        std::max({std::fabs(normal.x) / voxelSize.x, std::fabs(normal.y) / voxelSize.y,
                  std::fabs(normal.z) / voxelSize.z});
    return ClipPlane(normal, normal.Dot(centre), reach, 1.0f / fastest);
}

void ClipPlane::Move(int voxels) {
    m_offset = std::clamp(m_offset + static_cast<float>(voxels) * m_voxelStep, m_lowest, m_highest);
}

void ClipPlane::Flip() {
    m_flipped = !m_flipped;
}

void ClipPlane::Restore(float offset, bool flipped) {
    m_offset = std::clamp(offset, m_lowest, m_highest);
    m_flipped = flipped;
}

ClipPlane::KeptSide ClipPlane::Kept() const {
    if (!m_active) {
        return {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // Unflipped, what lies beyond the plane as the eye saw it stays.
    const float sign = m_flipped ? -1.0f : 1.0f;
    // Flipping negates all four numbers, so points exactly on the plane are kept either way.
    return {sign * m_normal.x, sign * m_normal.y, sign * m_normal.z, -sign * m_offset};
}

} // namespace Corvane
