#pragma once

#include "corvane/math/Vector3.h"

#include <array>

namespace Corvane {

// A plane fixed to the volume that hides what lies on one side of it, in model space, or none.
// It moves along its normal in steps of one voxel and stays within the volume's box.
class ClipPlane {
public:
    // The kept side as (a, b, c, d): a point p stays where a p.x + b p.y + c p.z + d >= 0.
    using KeptSide = std::array<float, 4>;

    // No plane: everything stays.
    ClipPlane();
    // Through the middle of the volume's box (volumeMin to volumeMax), at right angles to the line
    // from the eye to it, hiding the side towards the eye. voxelSize: a voxel's sides in model
    // space.
    static ClipPlane Facing(const Vector3& eye, const Vector3& volumeMin, const Vector3& volumeMax,
                            const Vector3& voxelSize);
    // Through the middle of the volume's box, at right angles to a unit normal; hides the side
    // the normal points away from. With Restore, how a saved plane comes back.
    static ClipPlane Across(const Vector3& normal, const Vector3& volumeMin,
                            const Vector3& volumeMax, const Vector3& voxelSize);

    bool IsActive() const { return m_active; }
    // The direction the eye looked in when the plane was placed; fixed to the volume.
    const Vector3& Normal() const { return m_normal; }
    // How far along the normal from model space's origin the plane lies.
    float Offset() const { return m_offset; }
    // Whether the side towards the eye at placement is kept instead.
    bool IsFlipped() const { return m_flipped; }
    // The step of one voxel along the normal: the distance over which the nearest voxel plane
    // crossed, along whichever axis changes fastest, is one voxel away.
    float VoxelStep() const { return m_voxelStep; }

    // Positive voxels move the plane along the normal, away from where the eye stood.
    void Move(int voxels);
    void Flip();
    KeptSide Kept() const;

    // The same plane at another offset, kept within the box, and side.
    void Restore(float offset, bool flipped);

private:
    ClipPlane(const Vector3& normal, float middle, float reach, float voxelStep);

    bool m_active;
    Vector3 m_normal;
    float m_offset;
    bool m_flipped;
    // The offsets at which the plane touches the volume's box.
    float m_lowest;
    float m_highest;
    float m_voxelStep;
};

} // namespace Corvane
