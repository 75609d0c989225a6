/*
 * Keeps the crosshair, the ruler and the pointer's state for all panes of the layout, and turns
 * mouse events into changes to them. HandleMouse records the pointer, fixes the pane and the kind
 * of drag at the press, and passes later moves to Drag until the button is released. Panes are
 * computed afresh from the layout and window size, so Resize and SetLayout have only to store
 * their values. SetVolume should come before Apply, which uses the volume's size for a missing
 * crosshair.
 */
#include "corvane/scene/LinkedViews.h"

namespace Corvane {

namespace {

// GLUT's values, spelled out as the scene does.
const int LeftButton = 0;
const int ButtonDown = 0;

// One voxel rather than none, so the sizes are not zero before SetVolume is called.
const Volume::Size NoVolume = {1, 1, 1};
const Volume::Spacing UnitSpacing = {1.0f, 1.0f, 1.0f};

} // namespace

LinkedViews::LinkedViews()
    : m_layout(ViewLayout::Single), m_width(1), m_height(1), m_size(NoVolume),
      m_spacing(UnitSpacing), m_crosshair(NoVolume), m_ruler(UnitSpacing), m_pointerX(0),
      m_pointerY(0), m_leftHeld(false), m_measuring(false), m_windowing(false) {}

void LinkedViews::SetVolume(const Volume::Size& size, const Volume::Spacing& spacing) {
    m_size = size;
    m_spacing = spacing;
    m_crosshair = Crosshair(size);
    m_ruler = Ruler(spacing);
}

void LinkedViews::Resize(int width, int height) {
    m_width = width;
    m_height = height;
}

void LinkedViews::SetLayout(ViewLayout layout) {
    m_layout = layout;
    // The remembered pane belongs to the old layout, so a drag under way ends here.
    m_dragPane.reset();
}

void LinkedViews::CycleLayout() {
    SetLayout(ViewportLayout::Next(m_layout));
}

std::vector<ViewportLayout::Pane> LinkedViews::Panes() const {
    return ViewportLayout::Panes(m_layout, m_width, m_height);
}

ViewportLayout::Rectangle LinkedViews::OverlayArea() const {
    for (const ViewportLayout::Pane& pane : Panes()) {
        if (!pane.slice) {
            return pane;
        }
    }
    ViewportLayout::Rectangle window;
    window.width = m_width;
    window.height = m_height;
    return window;
}

SliceView LinkedViews::ViewOf(const ViewportLayout::Pane& pane) const {
    // The slice is read without a check; a 3D pane has none, and reading it would be undefined
    // behaviour.
    return SliceView(*pane.slice, m_size, m_spacing, pane.width, pane.height);
}

void LinkedViews::MoveCrosshair(const ScanPoint& point) {
    m_crosshair.MoveTo(point);
}

void LinkedViews::ClearRuler() {
    m_ruler.Clear();
}

std::optional<ViewportLayout::Pane> LinkedViews::PaneAtPointer() const {
    return ViewportLayout::PaneAtPointer(m_layout, m_width, m_height, m_pointerX, m_pointerY);
}

std::optional<ScanPoint> LinkedViews::PointAtPointer() const {
    const std::optional<ViewportLayout::Pane> pane = PaneAtPointer();
    if (!pane || !pane->slice) {
        return std::nullopt;
    }
    const ScanPoint point = PointUnderPointer(*pane);
    for (std::size_t axis = 0; axis < point.size(); ++axis) {
        // Voxel centres lie on whole numbers, so 256 voxels span -0.5 up to but not including
        // 255.5. The negated test also rejects a NaN.
        if (!(point[axis] >= -0.5 && point[axis] < static_cast<double>(m_size[axis]) - 0.5)) {
            return std::nullopt;
        }
    }
    return point;
}

ScanPoint LinkedViews::PointUnderPointer(const ViewportLayout::Pane& pane) const {
    const SliceView view = ViewOf(pane);
    const double x = m_pointerX - pane.left + 0.5;
    // The pointer's y counts down from the top and the pane's bottom counts up, hence the flip: in
    // a window 600 high, y 0 becomes 599.5 for a pane at the bottom. The half aims at the pixel's
    // centre.
    const double y = (m_height - 1 - m_pointerY) - pane.bottom + 0.5;
    // The pointer gives only two coordinates; the third is the slice the crosshair is on.
    const int slice = m_crosshair.Point()[static_cast<std::size_t>(view.NormalAxis())];
    return view.PointAt(x, y, slice);
}

bool LinkedViews::HandleMouse(const GlutWrapper::MouseState& mouseState) {
    m_pointerX = mouseState.x;
    m_pointerY = mouseState.y;
    const bool leftDown = mouseState.button == LeftButton && mouseState.state == ButtonDown;
    // Only the change from up to down starts a drag; later events with the button still down
    // continue it.
    const bool pressed = leftDown && !m_leftHeld;
    m_leftHeld = leftDown;
    if (pressed) {
        const std::optional<ViewportLayout::Pane> pane = PaneAtPointer();
        if (pane && pane->slice) {
            m_dragPane = pane;
            m_windowing = mouseState.control;
            // Ctrl wins when Shift is held too.
            m_measuring = mouseState.shift && !m_windowing;
            Drag(true);
            return true;
        }
    }
    // A press outside the slice panes sets no drag pane, so its moves go to the scene even when
    // they cross a slice.
    if (!m_dragPane) {
        return false;
    }
    if (leftDown) {
        Drag(false);
    } else {
        m_dragPane.reset();
    }
    // The release is taken as well, since the scene never saw the press.
    return true;
}

// The drag stays with the view it began in, even where the pointer leaves it.
void LinkedViews::Drag(bool starts) {
    if (m_windowing) {
        return;
    }
    const ScanPoint point = PointUnderPointer(*m_dragPane);
    if (!m_measuring) {
        m_crosshair.MoveTo(point);
    } else if (starts) {
        m_ruler.Start(*m_dragPane->slice, point);
    } else {
        m_ruler.Extend(point);
    }
}

bool LinkedViews::StepSliceAtPointer(int slices) {
    const std::optional<ViewportLayout::Pane> pane = PaneAtPointer();
    if (!pane || !pane->slice) {
        return false;
    }
    // Every normal axis grows toward the feet, the back or the patient's right.
    m_crosshair.Step(SliceView::NormalAxis(*pane->slice), -slices);
    return true;
}

void LinkedViews::Capture(ViewSettings& view) const {
    view.layout = m_layout;
    view.crosshair = m_crosshair.Point();
}

void LinkedViews::Apply(const ViewSettings& view) {
    SetLayout(view.layout);
    const Crosshair::Voxel point = view.crosshair.value_or(Crosshair::Centre(m_size));
    m_crosshair.MoveTo({static_cast<double>(point[0]), static_cast<double>(point[1]),
                        static_cast<double>(point[2])});
}

} // namespace Corvane
