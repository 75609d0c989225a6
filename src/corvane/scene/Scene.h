#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/scene/Camera.h"
#include "corvane/scene/PointTable.h"
#include "corvane/scene/TransferTable.h"
#include "corvane/scene/ViewFraming.h"
#include "corvane/scene/ViewSettings.h"
#include "corvane/scene/WindowLevel.h"
#include "corvane/volume/ValueMapping.h"
#include "corvane/window/MouseState.h"

#include <boost/shared_array.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace Corvane {

// Colours of the transfer function at the two ends of the animation sweep.
extern const Vector3 TransferFunctionStartColor;
extern const Vector3 TransferFunctionEndColor;

// Everything about the picture that changes while the viewer runs: ray-marching parameters,
// camera, volume placement, density window and the transfer-function table, animated or still.
// Knows nothing of how it is drawn.
class Scene {
public:
    // The default volume file's table; a scan's has its mapping's entries.
    static constexpr int TransferFunctionEntries = 256;
    static constexpr int TransferFunctionFloats = 4 * TransferFunctionEntries;

    Scene();

    // What the volume's codes stand for, before the table is built; the default volume file's
    // unless set. The table has its entries and the density window counts them. Once the table is
    // built, a mapping of another number of entries throws std::logic_error.
    void SetValueMapping(const ValueMapping& mapping);
    const ValueMapping& GetValueMapping() const { return m_mapping; }
    int TableEntries() const { return m_mapping.Entries(); }
    // A scan's start window: the default window's densities (50 to 255) as they read in
    // windowedBytes, the bytes the scan would be windowed to, so that --window keeps its meaning.
    // The maximum-intensity projection keeps a window of its own when projection is given (the
    // one --window names), and for a CT otherwise, starting at ProjectionWindow; each mode comes
    // back to its window as it was left.
    void SetStartWindow(const ValueMapping& windowedBytes,
                        const std::optional<WindowLevel>& projection = std::nullopt);
    static const WindowLevel ProjectionWindow;
    // The density window in the scan's units.
    WindowLevel GetWindowLevel() const;
    // Whether a drag has moved the window since the start or the last reset (for the default
    // volume file only a Ctrl drag counts).
    bool WindowMoved() const { return m_windowMoved; }
    // Whether the table and the windows are laid over a scan's values (a scan opened by name)
    // rather than the default volume file's densities.
    bool ScanValues() const { return m_scanValues; }

    // The slice views' window, apart from the density window: in the scan's units, set from the
    // scan (or --slice-window, or a view), moved by a Ctrl drag in a slice view, back to its start
    // with Reset. Without one (the default volume file until one is set) the slices show the
    // density window, as they always did.
    void SetStartSliceWindow(const WindowLevel& window);
    const std::optional<WindowLevel>& SliceWindow() const { return m_sliceWindow; }
    // The window the slices show: their own, else the density window.
    WindowLevel ShownSliceWindow() const;
    // The shown slice window's ends as table positions, as the slice shader takes them: the
    // density window's own entries while the slices follow it.
    std::array<float, 2> SliceWindowPositions() const;
    // Moves the slice window as a Ctrl drag moves the density window (WindowLevel::Dragged).
    void DragSliceWindow(int dx, int dy);

    // Reads the first requiredBytes of the volume file. A file shorter than that, or anything
    // but a regular file, is rejected; errors are thrown as pointers to narrow texts.
    boost::shared_array<unsigned char> LoadVolume(std::size_t requiredBytes) const;

    // The table array stays the same from the build on; every change rewrites it in place.
    boost::shared_array<float> BuildTransferFunction();
    // The table array BuildTransferFunction made (null before).
    const boost::shared_array<float>& TransferFunction() const { return m_transferFunction; }
    // Advances the animated table; tables that hold still ignore the time.
    void AnimateTransferFunction(float elapsedTime);
    // A still table is written at once and rewritten whenever the density window moves, paused or
    // not; choosing the animated table again writes it at its clock as it was left.
    void SelectTable(TransferTable table);
    TransferTable GetTable() const;
    bool TableHoldsStill() const;
    // The table the viewer starts with and Reset returns to: the animated sweep unless set. Selects
    // it at once.
    void SetStartTable(TransferTable table);
    // A scan opened by name starts still, so that nothing is drawn while nothing changes: skin
    // over bone for CT, the maximum-intensity projection otherwise.
    static TransferTable StartTableForScan(bool hounsfieldUnits);

    // A table of points in the scan's values (a file's, or the editor's), shown until a table is
    // selected; it holds still and the density window leaves it as it is.
    void ShowPoints(const PointTable& table);
    const std::optional<PointTable>& ShownPoints() const { return m_points; }
    // The table the reset key returns to, shown at once.
    void SetStartPoints(const PointTable& table);
    // The table shown as points: the shown points, else the still table's own points over the
    // density window, else the table's entries as points named after it. Needs the table built.
    PointTable TableAsPoints() const;
    // Whether the march shows the highest density rather than reading the table.
    bool MaximumIntensityShown() const;

    // Left drag orbits about the vertical axis by frame time (with Shift: the trackball, by
    // distance; with Ctrl: window and level, WindowLevel::Dragged); middle drag moves and resizes
    // the density window.
    void HandleMouse(const GlutWrapper::MouseState& mouseState, float elapsedTime);
    // Wheel notches: positive ones zoom in, past the eye's nearest by magnifying (ViewFraming).
    void HandleWheel(int notches);
    // Ctrl + Shift + left drag: the picture follows the pointer over the 3D view's pane.
    void Pan(int dx, int dy, int paneWidth, int paneHeight);
    // The box (model space) fills the 3D view, seen through projection (the renderer's).
    void FrameBox(const Matrix4& projection, const Vector3& boxMin, const Vector3& boxMax);
    // The magnification and the pan, applied after the renderer's projection.
    const ViewFraming& GetFraming() const { return m_framing; }
    // Turns the volume as seen on screen: positive degrees turn its front to the right, or up.
    void TurnHorizontally(float degrees);
    void TurnVertically(float degrees);
    // Camera, density window, slice window and table back to how the viewer starts (the start
    // table).
    void Reset();

    // The scene's part of a view (all but the picture's size). Apply needs the table built.
    ViewSettings CaptureView() const;
    void ApplyView(const ViewSettings& view);
    // Plays the sweep for this long in steps of a frame at 60 per second, as a viewer that has
    // run for that time shows it, paused or not.
    void PlaySweepFor(float seconds);
    // Turns the view as a wheel would zoom it: the start's picture factor times larger.
    void SetZoom(float factor);

    bool CanIncreaseStep() const;
    bool CanDecreaseStep() const;
    bool CanIncreaseStepNumber() const;
    bool CanDecreaseStepNumber() const;
    bool CanIncreaseAnimationTime() const;
    bool CanDecreaseAnimationTime() const;

    void IncreaseStep();
    void DecreaseStep();
    void IncreaseStepNumber();
    void DecreaseStepNumber();
    void IncreaseAnimationTime();
    void DecreaseAnimationTime();
    void Pause();
    void Play();
    bool IsPaused() const;

    float GetStep() const;
    int GetSteps() const;
    float GetAnimationTime() const;
    int GetDensityWindowMin() const;
    int GetDensityWindowMax() const;
    int GetDensityWindowWidth() const;
    const Camera& GetCamera() const;
    const Vector3& GetCameraModelPosition() const;
    const Matrix4& GetViewMatrix() const;
    const Matrix4& GetModelMatrix() const;
    const Vector3& GetBboxMin() const;
    const Vector3& GetBboxMax() const;
    // Where in the unit cube the volume lies (the whole cube unless set).
    void SetBoundingBox(const Vector3& bboxMin, const Vector3& bboxMax);

private:
    void AdvanceClock(float elapsedTime);
    void WriteAnimatedTable();
    void WriteAnimatedColour();
    void KeepAnimatedTable();
    void WriteStillTable();
    void WriteColour(const Vector3& colour);
    void RampAlpha(int firstIndex, int endIndex);
    void ClearAlpha(int firstIndex, int endIndex);
    void OrbitCamera(const GlutWrapper::MouseState& mouseState, float elapsedTime);
    void HandleLeftDrag(const GlutWrapper::MouseState& mouseState, float elapsedTime);
    void UpdateViewFromCamera();
    void ShiftDensityWindow(int dx, int dy);
    void ResizeDensityWindow(int dx, int dy);
    void DragWindowLevel(int dx, int dy);
    // window moved by a drag, within the scan's range and no narrower than two entries.
    WindowLevel Dragged(const WindowLevel& window, int dx, int dy) const;
    // The entries' window nearest to window in the scan's units.
    void SetWindowFromLevel(const WindowLevel& window);
    void RewriteStillTable();
    // The shown key as points over the density window in the scan's values (the window's whole
    // entries for bytes); none for the animated table and the maximum-intensity mode.
    std::optional<PointTable> StillTablePoints() const;
    // SelectTable but for the windows, which stay as they are.
    void WriteSelectedTable(TransferTable table);
    // How many times finer the table is than the default volume's: the middle drag's steps and
    // bounds grow with it.
    int EntriesPerDensity() const;

    // The density window in table entries, and in the scan's units as the last Ctrl drag or the
    // start left it, while the entries are the ones it made (empty once the middle drag moves it).
    struct EntryWindow {
        int min;
        int max;
        int width;
        std::optional<WindowLevel> exact;
    };
    EntryWindow CurrentWindow() const;
    void SetWindow(const EntryWindow& window);

    boost::shared_array<float> m_transferFunction;
    std::vector<float> m_animatedTable;
    float m_currentAnimationTime;
    float m_animationDirection;
    float m_step;
    int m_steps;
    float m_animationTime;
    bool m_paused;
    TransferTable m_table;
    TransferTable m_startTable;
    std::optional<PointTable> m_points;
    std::optional<PointTable> m_startPoints;
    Camera m_camera;
    ViewFraming m_framing;
    Vector3 m_cameraModelPosition;
    Matrix4 m_viewMatrix;
    Matrix4 m_modelMatrix;
    int m_densityWindowWidth;
    int m_densityWindowMin;
    int m_densityWindowMax;
    ValueMapping m_mapping;
    EntryWindow m_startWindow;
    // A CT's projection's window while a table is shown, and the table's while the projection is.
    std::optional<EntryWindow> m_otherWindow;
    std::optional<EntryWindow> m_startOtherWindow;
    std::optional<WindowLevel> m_exactWindow;
    std::optional<WindowLevel> m_sliceWindow;
    std::optional<WindowLevel> m_startSliceWindow;
    bool m_windowMoved = false;
    // A scan's values, not the default volume's densities: set with the scan's start window.
    bool m_scanValues = false;
    Vector3 m_bboxMin;
    Vector3 m_bboxMax;
};

} // namespace Corvane
