#pragma once

#include "corvane/render/Render.h"
#include "corvane/render/SlicePlanesPainter.h"
#include "corvane/runner/DetailInBox.h"
#include "corvane/runner/IVolumeSource.h"
#include "corvane/runner/KeptPicture.h"
#include "corvane/runner/LayoutPainter.h"
#include "corvane/runner/PointReadout.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/scene/FrameBudget.h"
#include "corvane/scene/HelpHint.h"
#include "corvane/scene/InteractionPace.h"
#include "corvane/scene/KeyBindings.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/TableEditor.h"
#include "corvane/scene/ViewRequest.h"
#include "corvane/scene/VolumeCuts.h"
#include "corvane/window/IKeyboardListener.h"
#include "corvane/window/IMenuListener.h"
#include "corvane/window/IMouseListener.h"
#include "corvane/window/IRunner.h"
#include "corvane/window/MenuEntry.h"
#include "corvane/window/MouseState.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace Corvane {

// The application the window framework drives: turns frames, menu choices, mouse events, keys
// and resizes into scene changes and renderer calls. Besides the volume and the overlay a frame
// shows, at the top left, the chosen table when it is not the default, the hint about the help
// key and the help panel. It asks for frames only while something may change the picture: always
// with the animated table, otherwise after an input or a resize. While drags, the wheel or the
// arrow keys move the view, frames are drawn at a reduced resolution that the frame budget chooses
// from the cost of the frames before, and a full one follows as soon as they rest. The crop box and
// the clip plane cut the volume (VolumeCuts); the box, when shown, is drawn over the picture, and
// both are named at the top left while they cut anything. Dragging a face, Ctrl + wheel and Page
// Up / Page Down move them at reduced resolution too. A frame that only changes the lines over the
// picture draws the picture kept from the last full frame. The table editor, while open, lies along
// the bottom (the statistics lines above it) and takes the mouse over it; each edit shows at once.
class Runner : public GlutWrapper::IRunner,
               public GlutWrapper::IMenuListener,
               public GlutWrapper::IMouseListener,
               public GlutWrapper::IKeyboardListener {
public:
    // Shows the default volume file.
    Runner(int width, int height);
    // Shows the volume the source gives, starting with the table the source names; the source is
    // borrowed and must outlive Init.
    Runner(int width, int height, IVolumeSource* volumeSource);
    // Starts as the request asks (a saved view, a table, turns) once the volume is loaded.
    Runner(int width, int height, IVolumeSource* volumeSource, const ViewRequest& request);
    ~Runner() override = default;
    Runner(const Runner&) = delete;
    // The least time between frames asked for by the status line alone.
    static constexpr std::chrono::milliseconds StatusInterval{200};
    Runner& operator=(const Runner&) = delete;

    const std::vector<GlutWrapper::MenuEntry>& GetMenuEntries() const;
    // Read-only view of the state, for inspection from outside the event flow.
    const Scene& GetScene() const { return m_scene; }
    const LinkedViews& GetViews() const { return m_views; }
    // The crop box and the clip plane, to save and restore with a view.
    VolumeCuts& GetCuts() { return m_cuts; }
    const VolumeCuts& GetCuts() const { return m_cuts; }

    void Init() override;
    void Frame(float elapsedTime) override;
    void Reshape(int width, int height) override;
    bool NeedsFrame() const override;
    bool Awaiting() const override;
    void MenuSelected(int id) override;
    void MouseEvent(const GlutWrapper::MouseState& mouseState) override;
    void MouseWheel(int notches) override;
    // Moves the clip plane a voxel per notch, away from the eye it was placed facing.
    void ControlWheel(int notches) override;
    void KeyPressed(unsigned char key) override;
    void SpecialKeyPressed(int key) override;

    bool HelpVisible() const { return m_helpVisible; }
    bool OverlayVisible() const { return m_overlayVisible; }
    const TableEditor& GetTableEditor() const { return m_tableEditor; }
    float HintOpacity() const { return m_hint.Opacity(); }

private:
    // The scene's box, table and view stay as they are: only the renderer's textures change.
    void SwapInFinerVolume();
    // The crop box in more detail, in the single 3D view without slice planes, once no face is
    // being dragged.
    void UpdateDetail();
    std::string StatusText() const;
    void Update(float elapsedTime);
    // changed: whether anything but the lines over the picture may have changed since the last
    // frame.
    void Draw(float elapsedTime, bool changed);
    void DrawPicture();
    // Whether the status line has changed and was last drawn StatusInterval ago or more.
    bool StatusDue() const;
    // Whether a finer volume or the box's detail has come in and would show in the next frame.
    bool VolumeArrived() const;
    void DrawVolume();
    void DrawVolumeAt(int width, int height);
    SlicePlanesPainter::Planes ShownSlicePlanes() const;
    void DrawStatistics(float elapsedTime);
    void DrawTopLeft();
    void PickPoint();
    // The readout for the views as they are, its codes read from the renderer's volume.
    void UpdateReadout(bool anyLayout);
    // `x` and a click in a slice view: the readout's line on standard output.
    void PrintReadout();
    void DrawHelp(int top);
    void SavePicture();
    void SaveView();
    void SaveTable();
    // Opens or closes the editor; a table chosen while it is open is edited from then on.
    void ToggleTableEditor();
    // Opens the editor on table; the histogram is counted from the renderer's volume the first
    // time, since the CPU keeps no copy of it.
    void OpenTableEditor(const PointTable& table);
    void TableChosen();
    // The editor's table to the scene, when an edit changed it.
    void ShowEdits(bool changed);
    void Perform(KeyBindings::Command command);
    // z: the crop box's part of the volume fills the 3D view.
    void FrameShownPart();
    CropBoxHandles CropHandles() const;
    void DrawCropBox();
    // Every input but a pointer moving with no button down.
    void Noticed();
    // Inputs that move the view: drags, the wheel and the arrow keys.
    void ViewMoved();

    std::vector<GlutWrapper::MenuEntry> m_menuEntries;
    IVolumeSource* m_volumeSource;
    Render m_render;
    Scene m_scene;
    LinkedViews m_views;
    LayoutPainter m_layoutPainter;
    SlicePlanesPainter m_planesPainter;
    // The three slice planes in the 3D view, off by default.
    bool m_planesShown = false;
    // The whole volume's, whatever the detail in the crop box.
    SceneHandover::VolumeShape m_volumeShape;
    DetailInBox m_detail;
    VolumeCuts m_cuts;
    TableEditor m_tableEditor;
    // How many voxels hold each density; empty until the editor first opens on this volume.
    std::vector<std::size_t> m_densityCounts;
    int m_width;
    int m_height;
    float m_elapsedTime;
    bool m_changed;
    bool m_firstFrameDrawn;
    bool m_helpVisible;
    bool m_saveRequested;
    bool m_overlayVisible;
    ViewRequest m_request;
    HelpHint m_hint;
    InteractionPace m_pace;
    // Seconds of frames drawn, the pace's clock.
    double m_clock;
    bool m_reducedShown;
    FrameBudget m_budget;
    KeptPicture m_kept;
    std::chrono::steady_clock::time_point m_statusDrawnAt;
    long m_reducedPixels;
    // Whether the next reduced frame is a scan's first picture.
    bool m_firstPictureReduced;
    // The status line last drawn, so that a change asks for a frame.
    std::string m_statusShown;
    // The value, voxel and patient position under the pointer or at the crosshair.
    PointReadout m_readout;
    bool m_leftHeld = false;
};

} // namespace Corvane
