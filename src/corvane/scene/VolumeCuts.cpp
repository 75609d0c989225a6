/*
 * Holds the crop box and the clip plane, changes them on keys and pointer events, and carries them
 * to and from saved views. The box's model corners, its handles and the placing of a plane all
 * rest on the volume's bounds, so SetVolume has to come before them. A face drag lives in m_grab
 * from the press on a handle to the button's release, and toggling or resetting the box ends it
 * early.
 */
#include "corvane/scene/VolumeCuts.h"

namespace Corvane {

namespace {

// GLUT's button and state values; the scene stays free of GLUT headers.
constexpr int LeftButton = 0;
constexpr int ButtonDown = 0;

const char* const PlaneText = "clip plane";

} // namespace

void VolumeCuts::SetVolume(const Vector3& volumeMin, const Vector3& volumeMax,
                           const std::array<int, 3>& voxels) {
    m_volumeMin = volumeMin;
    m_volumeMax = volumeMax;
    m_voxels = voxels;
}

void VolumeCuts::SetBox(const CropBox& box) {
    m_box = box;
}

void VolumeCuts::ToggleBox() {
    m_boxShown = !m_boxShown;
    // m_leftDown is left alone, so a button still held cannot grab a face again until it has been
    // released and pressed anew.
    m_grab.reset();
}

void VolumeCuts::ResetBox() {
    m_box = CropBox();
    m_grab.reset();
}

Vector3 VolumeCuts::BoxModelMin() const {
    return m_box.ModelMin(m_volumeMin, m_volumeMax);
}

Vector3 VolumeCuts::BoxModelMax() const {
    return m_box.ModelMax(m_volumeMin, m_volumeMax);
}

CropBoxHandles VolumeCuts::Handles(const Matrix4& modelToClip, int width, int height) const {
    return CropBoxHandles(m_box, m_volumeMin, m_volumeMax, modelToClip, width, height);
}

bool VolumeCuts::HandleMouse(const GlutWrapper::MouseState& mouseState,
                             const CropBoxHandles& handles) {
    const bool leftDown = mouseState.button == LeftButton && mouseState.state == ButtonDown;
    // Only the change from up to down counts as a press, so a drag begun elsewhere does not pick
    // up a handle it passes over.
    const bool pressed = leftDown && !m_leftDown;
    m_leftDown = leftDown;
    if (!leftDown) {
        // The release that ends a face drag is reported as taken too; a release without a grab is
        // left to the scene.
        const bool ended = m_grab.has_value();
        m_grab.reset();
        return ended;
    }
    if (pressed && m_boxShown && !mouseState.shift) {
        const int face = handles.HandleAt(mouseState.x, mouseState.y);
        if (face >= 0) {
            // The handles are stored with the grab, so the whole drag is measured against the
            // projection at the press, whatever handles later events bring.
            m_grab = Grab{face, m_box.FaceFraction(face), mouseState.x, mouseState.y, handles};
        }
    }
    if (!m_grab) {
        return false;
    }
    // From where the drag began, so that the face stays under the pointer's projection.
    const float change = m_grab->handles.FractionChange(m_grab->face, mouseState.x - m_grab->x,
                                                        mouseState.y - m_grab->y);
    // Changes are added to the starting fraction, not to the last one: from 0.25, events with
    // changes of 0.1 and then 0.15 ask for 0.35 and then 0.4, not 0.5.
    m_box.MoveFace(m_grab->face, m_grab->fraction + change);
    return true;
}

// Divides by the voxel counts, so none of them may be zero.
Vector3 VolumeCuts::VoxelSize() const {
    const Vector3 extent = m_volumeMax - m_volumeMin;
    return Vector3(extent.x / static_cast<float>(m_voxels[0]),
                   extent.y / static_cast<float>(m_voxels[1]),
                   extent.z / static_cast<float>(m_voxels[2]));
}

void VolumeCuts::TogglePlane(const Vector3& eye) {
    m_plane = m_plane.IsActive() ? ClipPlane()
                                 : ClipPlane::Facing(eye, m_volumeMin, m_volumeMax, VoxelSize());
}

void VolumeCuts::FlipPlane() {
    m_plane.Flip();
}

void VolumeCuts::MovePlane(int voxels) {
    m_plane.Move(voxels);
}

std::vector<std::string> VolumeCuts::StatusLines() const {
    std::vector<std::string> lines;
    if (!m_box.IsWhole()) {
        lines.push_back(m_box.Text());
    }
    if (m_plane.IsActive()) {
        lines.push_back(PlaneText);
    }
    return lines;
}

void VolumeCuts::Apply(const ViewRequest& request) {
    // A saved view replaces both cuts even where it has none, giving the whole box and no plane;
    // without a saved view the present cuts stay.
    if (request.view) {
        const std::optional<std::array<float, 6>>& crop = request.view->crop;
        SetBox(crop ? CropBox({(*crop)[0], (*crop)[1], (*crop)[2]},
                              {(*crop)[3], (*crop)[4], (*crop)[5]})
                    : CropBox());
        m_plane = ClipPlane();
        if (const std::optional<ViewSettings::Plane>& plane = request.view->clipPlane) {
            // The plane is first built from its normal and the volume, then given its saved offset
            // and side.
            m_plane = ClipPlane::Across(plane->normal, m_volumeMin, m_volumeMax, VoxelSize());
            m_plane.Restore(plane->offset, plane->flipped);
        }
    }
    if (request.crop) {
        SetBox(*request.crop);
    }
    if (request.clipNormal) {
        // Replaces a saved plane outright, its offset and flip included.
        m_plane = ClipPlane::Across(*request.clipNormal, m_volumeMin, m_volumeMax, VoxelSize());
    }
}

void VolumeCuts::Capture(ViewSettings& view) const {
    const CropBox::Fractions& lower = m_box.Lower();
    const CropBox::Fractions& upper = m_box.Upper();
    // A box equal to the default one is saved as none, which Apply reads back as the whole volume.
    const bool whole = lower == CropBox().Lower() && upper == CropBox().Upper();
    view.crop = whole ? std::nullopt
                      : std::optional<std::array<float, 6>>(
                            {lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]});
    view.clipPlane = m_plane.IsActive()
                         ? std::optional<ViewSettings::Plane>(ViewSettings::Plane{
                               m_plane.Normal(), m_plane.Offset(), m_plane.IsFlipped()})
                         : std::nullopt;
}

} // namespace Corvane
