#pragma once

#include "corvane/scene/Crosshair.h"
#include "corvane/scene/Ruler.h"
#include "corvane/scene/SliceView.h"
#include "corvane/scene/ViewLayout.h"
#include "corvane/scene/ViewSettings.h"
#include "corvane/scene/ViewportLayout.h"
#include "corvane/volume/Volume.h"
#include "corvane/window/MouseState.h"

#include <optional>
#include <vector>

namespace Corvane {

// The layout's views and what links them: the crosshair point, the ruler, and which view the
// pointer works in. Pointer events in a slice view are its own (a left click or drag moves the
// crosshair in that plane, with Shift it draws the ruler, with Ctrl it moves the slice window; the
// wheel moves through slices); the rest go on to the 3D view's scene, as the Handle functions'
// results say.
class LinkedViews {
public:
    LinkedViews();

    // The crosshair back to the volume's centre and no ruler.
    void SetVolume(const Volume::Size& size, const Volume::Spacing& spacing);
    void Resize(int width, int height);
    ViewLayout GetLayout() const { return m_layout; }
    void SetLayout(ViewLayout layout);
    void CycleLayout();

    std::vector<ViewportLayout::Pane> Panes() const;
    // Where the overlay goes: the 3D view's pane, or the window when the layout has none.
    ViewportLayout::Rectangle OverlayArea() const;
    // Needs a slice pane.
    SliceView ViewOf(const ViewportLayout::Pane& pane) const;
    const Volume::Size& VolumeSize() const { return m_size; }
    const Crosshair& GetCrosshair() const { return m_crosshair; }
    void MoveCrosshair(const ScanPoint& point);
    const Ruler& GetRuler() const { return m_ruler; }
    void ClearRuler();

    // Whether a slice view took the event; the scene gets it otherwise.
    bool HandleMouse(const GlutWrapper::MouseState& mouseState);
    // Whether the event a slice view took belongs to a Ctrl + left drag, whose motion moves the
    // slice window (Scene::DragSliceWindow).
    bool WindowingSlices() const { return m_dragPane && m_windowing; }
    // Slices (positive: toward the head, the front and the patient's left) in the slice view under
    // the pointer; false when the pointer is not over one.
    bool StepSliceAtPointer(int slices);
    // The pane under the pointer as it was last seen, if any.
    std::optional<ViewportLayout::Pane> PaneAtPointer() const;
    // The point under the pointer in the slice view it is over, if it lies within the volume's
    // voxels (their centres give or take half a voxel).
    std::optional<ScanPoint> PointAtPointer() const;
    int PointerX() const { return m_pointerX; }
    int PointerY() const { return m_pointerY; }

    // The layout and the crosshair; a view without a crosshair puts it at the centre.
    void Capture(ViewSettings& view) const;
    void Apply(const ViewSettings& view);

private:
    // The pointer's place in a pane's own pixels, from its lower-left corner.
    ScanPoint PointUnderPointer(const ViewportLayout::Pane& pane) const;
    void Drag(bool starts);

    ViewLayout m_layout;
    int m_width;
    int m_height;
    Volume::Size m_size;
    Volume::Spacing m_spacing;
    Crosshair m_crosshair;
    Ruler m_ruler;
    int m_pointerX;
    int m_pointerY;
    bool m_leftHeld;
    // The slice view a left drag began in, and whether it draws the ruler or moves the window.
    std::optional<ViewportLayout::Pane> m_dragPane;
    bool m_measuring;
    bool m_windowing;
};

} // namespace Corvane
