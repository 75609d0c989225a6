#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/scene/ClipPlane.h"
#include "corvane/scene/CropBox.h"
#include "corvane/scene/CropBoxHandles.h"
#include "corvane/scene/ViewRequest.h"
#include "corvane/scene/ViewSettings.h"
#include "corvane/window/MouseState.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// What cuts the volume: the crop box and the clip plane, and how the keys and the pointer change
// them. The box may be shown, with handles whose left drag moves a face along its axis; the plane
// is placed facing the eye, moved a voxel at a time, flipped and removed. Knows nothing of how
// either is drawn.
class VolumeCuts {
public:
    // Where the volume lies in model space and its voxels along each axis; the whole unit cube of
    // one voxel until set.
    void SetVolume(const Vector3& volumeMin, const Vector3& volumeMax,
                   const std::array<int, 3>& voxels);

    const CropBox& Box() const { return m_box; }
    void SetBox(const CropBox& box);
    bool BoxShown() const { return m_boxShown; }
    void ToggleBox();
    // The whole volume again; shown or not as before.
    void ResetBox();
    Vector3 BoxModelMin() const;
    Vector3 BoxModelMax() const;
    // The box as the window shows it; modelToClip is the projection, view and model matrices'
    // product.
    CropBoxHandles Handles(const Matrix4& modelToClip, int width, int height) const;

    // Takes the mouse's events before the scene: a plain left press on a handle of the shown box
    // grabs its face, and the drag moves it until the button comes up. True for the events of
    // such a drag, which nothing else should see.
    bool HandleMouse(const GlutWrapper::MouseState& mouseState, const CropBoxHandles& handles);
    // The face being dragged, or -1.
    int DraggedFace() const { return m_grab ? m_grab->face : -1; }

    const ClipPlane& Plane() const { return m_plane; }
    void SetPlane(const ClipPlane& plane) { m_plane = plane; }
    // Places a plane facing the eye (in model space), or removes the one there is.
    void TogglePlane(const Vector3& eye);
    void FlipPlane();
    // Along the plane's normal; nothing without a plane.
    void MovePlane(int voxels);
    // The cuts a request starts with (SetVolume first): a saved view's, then --crop on top.
    void Apply(const ViewRequest& request);
    // The cuts into a view to save.
    void Capture(ViewSettings& view) const;

    // The top-left status lines: the box when it keeps less than the volume, the plane when there
    // is one.
    std::vector<std::string> StatusLines() const;

private:
    struct Grab {
        int face;
        float fraction;
        int x;
        int y;
        CropBoxHandles handles;
    };

    Vector3 VoxelSize() const;

    Vector3 m_volumeMin{0.0f, 0.0f, 0.0f};
    Vector3 m_volumeMax{1.0f, 1.0f, 1.0f};
    std::array<int, 3> m_voxels{1, 1, 1};
    CropBox m_box;
    bool m_boxShown = false;
    ClipPlane m_plane;
    std::optional<Grab> m_grab;
    // Whether the left button was down at the previous event, to tell a press from a drag.
    bool m_leftDown = false;
};

} // namespace Corvane
