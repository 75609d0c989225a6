#include "corvane/runner/Runner.h"

#include "corvane/render/CropBoxOverlay.h"
#include "corvane/render/VolumeReadBack.h"
#include "corvane/runner/OverlayPainter.h"
#include "corvane/runner/PointPicker.h"
#include "corvane/runner/SceneHandover.h"
#include "corvane/runner/StatisticsText.h"
#include "corvane/runner/TableEditorPainter.h"
#include "corvane/scene/PictureFile.h"
#include "corvane/scene/SlicePlanes.h"
#include "corvane/scene/TableFile.h"
#include "corvane/scene/ViewFile.h"
#include "corvane/window/Window.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Corvane {

namespace {

const char* const LoadingText = "Loading...";

enum MenuId {
    IncreaseStepId = 0,
    DecreaseStepId,
    IncreaseStepNumberId,
    DecreaseStepNumberId,
    IncreaseAnimationTimeId,
    DecreaseAnimationTimeId,
    PauseId,
    PlayId
};

// GLUT's state of a pressed button and its left button, spelled out as the scene does.
const int ButtonDown = 0;
const int LeftButton = 0;

// Ctrl + Shift + left drag pans the 3D view; Ctrl or Shift alone are the scene's.
bool PanDrag(const GlutWrapper::MouseState& mouseState) {
    return mouseState.button == LeftButton && mouseState.state == ButtonDown &&
           mouseState.control && mouseState.shift;
}

// The help panel: black and two thirds opaque, its lines 17 pixels apart.
// A reference: a copy made while the program starts might find the painter's colour not yet
// made, and draw the hint, the help and the cuts' lines black.
const Vector3& LabelColour = OverlayPainter::LabelColour;
const int LabelLeft = OverlayPainter::LabelLeft;
const int LabelSpacing = OverlayPainter::LabelSpacing;
const Vector3 PanelColour(0.0f, 0.0f, 0.0f);
const float PanelOpacity = 0.65f;
const int PanelPadding = 8;
const int PanelLineSpacing = 17;
const int GlyphWidth = 9;
const int GlyphDescent = 4;

const char* const MenuLabels[] = {"Increase Step",
                                  "Decrease Step",
                                  "Increase Step Number",
                                  "Decrease Step Number",
                                  "Increase Animation Time",
                                  "Decrease Animation Time",
                                  "Pause",
                                  "Play"};

// Saves under a name of the local time in the working directory and says where; a failure costs
// one line on standard error and the viewer goes on.
template <typename Save> void SaveInWorkingDirectory(const std::string& what, const Save& save) {
    const std::time_t now = std::time(nullptr);
    const std::tm* localTime = std::localtime(&now);
    try {
        if (localTime == nullptr) {
            throw std::runtime_error("Could not save " + what + ": the local time is unknown");
        }
        // A working directory that has gone has no name; the save then fails on its own.
        std::error_code noDirectory;
        std::filesystem::path directory = std::filesystem::current_path(noDirectory);
        if (noDirectory) {
            directory = ".";
        }
        const std::filesystem::path path = save(directory, *localTime);
        std::cout << "Saved " << what << " to " << path.string() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
    }
}

} // namespace

Runner::Runner(int width, int height) : Runner(width, height, nullptr) {}

Runner::Runner(int width, int height, IVolumeSource* volumeSource)
    : Runner(width, height, volumeSource, ViewRequest()) {}

Runner::Runner(int width, int height, IVolumeSource* volumeSource, const ViewRequest& request)
    : m_volumeSource(volumeSource), m_render(width, height), m_layoutPainter(width, height),
      m_volumeShape(), m_width(width), m_height(height), m_elapsedTime(0.0f), m_changed(true),
      m_firstFrameDrawn(false), m_helpVisible(false), m_saveRequested(false),
      m_overlayVisible(true), m_request(request), m_clock(0.0), m_reducedShown(false),
      m_reducedPixels(0), m_firstPictureReduced(false) {
    int id = 0;
    for (const char* label : MenuLabels) {
        m_menuEntries.push_back(GlutWrapper::MenuEntry(std::string(label), id++));
    }
    m_views.Resize(width, height);
    m_tableEditor.Resize(width, height);
}

const std::vector<GlutWrapper::MenuEntry>& Runner::GetMenuEntries() const {
    return m_menuEntries;
}

void Runner::Init() {
    // Reading and preparing a large scan takes seconds: the window says so meanwhile.
    if (m_volumeSource != nullptr) {
        m_render.DrawMessageFrame(LoadingText, StatisticsTextColor);
    }
    m_volumeShape = SceneHandover::Start(m_volumeSource, m_scene, m_render);
    m_layoutPainter.Init();
    m_planesPainter.Init();
    m_views.SetVolume(m_volumeShape.size, m_volumeShape.spacing);
    m_request.ApplyTo(m_scene);
    m_request.ApplyTo(m_views);
    m_cuts.SetVolume(m_scene.GetBboxMin(), m_scene.GetBboxMax(), m_volumeShape.size);
    m_cuts.Apply(m_request);
    // A scan's full frame may take seconds (a maximum-intensity projection of dense noise, say):
    // it shows first at the smallest size a moving view is drawn at, and in full once the pace
    // rests.
    if (m_volumeSource != nullptr) {
        m_pace.InputMoved(m_clock);
        m_firstPictureReduced = true;
    }
}

// A crop box's detail is finer than any whole level that fits: a finer level waits until the
// whole volume shows again, rather than replacing the detail with coarser voxels and having the
// box read once more.
void Runner::SwapInFinerVolume() {
    if (m_volumeSource == nullptr || m_detail.Shown()) {
        return;
    }
    const std::optional<Volume> finer = m_volumeSource->TakeFinerVolume();
    if (finer) {
        m_detail.Forget();
        m_volumeShape = SceneHandover::Show(*finer, m_scene, m_render);
        m_views.SetVolume(m_volumeShape.size, m_volumeShape.spacing);
        m_cuts.SetVolume(m_scene.GetBboxMin(), m_scene.GetBboxMax(), m_volumeShape.size);
        m_densityCounts.clear();
        m_readout.Forget();
        if (m_tableEditor.IsOpen()) {
            OpenTableEditor(m_tableEditor.Table());
        }
        m_changed = true;
    }
}

void Runner::UpdateDetail() {
    if (m_volumeSource == nullptr) {
        return;
    }
    const bool allowed =
        m_views.GetLayout() == ViewLayout::Single && !m_planesShown && m_cuts.DraggedFace() < 0;
    if (m_detail.Update(*m_volumeSource, m_scene, m_render, m_volumeShape, m_cuts.BoxModelMin(),
                        m_cuts.BoxModelMax(), allowed)) {
        m_changed = true;
    }
}

std::string Runner::StatusText() const {
    return m_volumeSource == nullptr ? std::string() : m_volumeSource->StatusText();
}

void Runner::Frame(float elapsedTime) {
    m_elapsedTime = elapsedTime;
    // The first frame's time includes the start-up, which the hint should not spend; and the first
    // picture is drawn before a finer level starts loading on the cores it needs.
    const bool firstFrame = !m_firstFrameDrawn;
    if (!firstFrame) {
        m_hint.Advance(elapsedTime);
    }
    m_firstFrameDrawn = true;
    bool changed = m_changed;
    m_changed = false;
    // The time since the last frame is what that frame cost, waiting for input left out.
    if (m_reducedShown) {
        m_budget.FrameTook(elapsedTime, m_reducedPixels);
    }
    m_clock += elapsedTime;
    if (!firstFrame) {
        SwapInFinerVolume();
    }
    UpdateDetail();
    UpdateReadout(false);
    // A volume that came in shows in this frame, which then asks for no other.
    changed = changed || m_changed;
    m_changed = false;
    Update(elapsedTime);
    Draw(elapsedTime, changed);
}

void Runner::Reshape(int width, int height) {
    m_render.Reshape(width, height);
    m_layoutPainter.Reshape(width, height);
    m_views.Resize(width, height);
    m_tableEditor.Resize(width, height);
    m_width = width;
    m_height = height;
    m_changed = true;
}

bool Runner::NeedsFrame() const {
    return !m_scene.TableHoldsStill() || m_changed || m_saveRequested || m_hint.Opacity() > 0.0f ||
           m_pace.Moving(m_clock) || m_reducedShown || StatusDue() || VolumeArrived() ||
           m_readout.Stale(m_views);
}

// A finer level waits while the box shows its detail (SwapInFinerVolume): asking for frames
// meanwhile would only spin.
bool Runner::VolumeArrived() const {
    return m_volumeSource != nullptr &&
           ((m_volumeSource->FinerVolumeArrived() && !m_detail.Shown()) ||
            m_volumeSource->DetailArrived());
}

// A loading level's progress changes the status line far more often than anyone reads it, and
// every frame it asks for takes the cores the loading runs on.
bool Runner::StatusDue() const {
    return StatusText() != m_statusShown &&
           std::chrono::steady_clock::now() - m_statusDrawnAt >= StatusInterval;
}

bool Runner::Awaiting() const {
    return m_volumeSource != nullptr && m_volumeSource->Loading();
}

void Runner::Noticed() {
    m_changed = true;
    m_hint.Dismiss();
}

void Runner::MenuSelected(int id) {
    Noticed();
    switch (id) {
    case IncreaseStepId:
        m_scene.IncreaseStep();
        m_render.SetStep(m_scene.GetStep());
        break;
    case DecreaseStepId:
        m_scene.DecreaseStep();
        m_render.SetStep(m_scene.GetStep());
        break;
    case IncreaseStepNumberId:
        m_scene.IncreaseStepNumber();
        m_render.SetSteps(m_scene.GetSteps());
        break;
    case DecreaseStepNumberId:
        m_scene.DecreaseStepNumber();
        m_render.SetSteps(m_scene.GetSteps());
        break;
    case IncreaseAnimationTimeId:
        m_scene.IncreaseAnimationTime();
        break;
    case DecreaseAnimationTimeId:
        m_scene.DecreaseAnimationTime();
        break;
    case PauseId:
        m_scene.Pause();
        break;
    case PlayId:
        m_scene.Play();
        break;
    default:
        break;
    }
}

void Runner::ViewMoved() {
    m_pace.InputMoved(m_clock);
}

void Runner::MouseEvent(const GlutWrapper::MouseState& mouseState) {
    if (mouseState.state == ButtonDown) {
        Noticed();
        if (mouseState.x != mouseState.previousX || mouseState.y != mouseState.previousY) {
            ViewMoved();
        }
    }
    if (m_tableEditor.HandleMouse(mouseState)) {
        ShowEdits(m_tableEditor.Changed());
        m_changed = true;
        return;
    }
    const bool leftDown = mouseState.button == LeftButton && mouseState.state == ButtonDown;
    const bool pressed = leftDown && !m_leftHeld;
    m_leftHeld = leftDown;
    if (m_views.HandleMouse(mouseState)) {
        if (m_views.WindowingSlices()) {
            m_scene.DragSliceWindow(mouseState.x - mouseState.previousX,
                                    mouseState.y - mouseState.previousY);
        } else if (pressed && !mouseState.shift) {
            // A click that moves the crosshair, not one that starts the ruler.
            PrintReadout();
        }
        return;
    }
    // A drag of a crop box face is the box's alone; its release takes the highlight away. The
    // box's handles are the single 3D view's.
    if (m_views.GetLayout() == ViewLayout::Single &&
        m_cuts.HandleMouse(mouseState, CropHandles())) {
        m_changed = true;
    } else if (PanDrag(mouseState)) {
        const ViewportLayout::Rectangle pane = m_views.OverlayArea();
        m_scene.Pan(mouseState.x - mouseState.previousX, mouseState.y - mouseState.previousY,
                    pane.width, pane.height);
    } else {
        m_scene.HandleMouse(mouseState, m_elapsedTime);
    }
}

// What shows of the volume: its box within the crop box.
void Runner::FrameShownPart() {
    const Vector3& volumeMin = m_scene.GetBboxMin();
    const Vector3& volumeMax = m_scene.GetBboxMax();
    const Vector3 cropMin = m_cuts.BoxModelMin();
    const Vector3 cropMax = m_cuts.BoxModelMax();
    m_scene.FrameBox(Render::ProjectionMatrix(),
                     Vector3(std::max(volumeMin.x, cropMin.x), std::max(volumeMin.y, cropMin.y),
                             std::max(volumeMin.z, cropMin.z)),
                     Vector3(std::min(volumeMax.x, cropMax.x), std::min(volumeMax.y, cropMax.y),
                             std::min(volumeMax.z, cropMax.z)));
}

CropBoxHandles Runner::CropHandles() const {
    const Matrix4 modelToClip =
        SceneHandover::Projection(m_scene) * m_scene.GetViewMatrix() * m_scene.GetModelMatrix();
    return m_cuts.Handles(modelToClip, m_width, m_height);
}

void Runner::MouseWheel(int notches) {
    Noticed();
    ViewMoved();
    if (!m_views.StepSliceAtPointer(notches)) {
        m_scene.HandleWheel(notches);
    }
}

void Runner::ControlWheel(int notches) {
    Noticed();
    ViewMoved();
    m_cuts.MovePlane(notches);
}

void Runner::KeyPressed(unsigned char key) {
    Perform(KeyBindings::ForKey(key));
}

void Runner::SpecialKeyPressed(int key) {
    Perform(KeyBindings::ForSpecialKey(key));
}

void Runner::Perform(KeyBindings::Command command) {
    using Command = KeyBindings::Command;
    Noticed();
    switch (command) {
    case Command::AnimatedTable:
        m_scene.SelectTable(TransferTable::Animated);
        TableChosen();
        break;
    case Command::SkinTable:
        m_scene.SelectTable(TransferTable::Skin);
        TableChosen();
        break;
    case Command::BoneTable:
        m_scene.SelectTable(TransferTable::Bone);
        TableChosen();
        break;
    case Command::SkinOverBoneTable:
        m_scene.SelectTable(TransferTable::SkinOverBone);
        TableChosen();
        break;
    case Command::SoftTissueTable:
        m_scene.SelectTable(TransferTable::SoftTissue);
        TableChosen();
        break;
    case Command::MaximumIntensity:
        m_scene.SelectTable(TransferTable::MaximumIntensity);
        TableChosen();
        break;
    case Command::TurnLeft:
        ViewMoved();
        m_scene.TurnHorizontally(-KeyBindings::TurnDegrees);
        break;
    case Command::TurnRight:
        ViewMoved();
        m_scene.TurnHorizontally(KeyBindings::TurnDegrees);
        break;
    case Command::TurnUp:
        ViewMoved();
        m_scene.TurnVertically(KeyBindings::TurnDegrees);
        break;
    case Command::TurnDown:
        ViewMoved();
        m_scene.TurnVertically(-KeyBindings::TurnDegrees);
        break;
    case Command::Reset:
        m_scene.Reset();
        TableChosen();
        break;
    case Command::Save:
        m_saveRequested = true;
        break;
    case Command::ToggleHelp:
        m_helpVisible = !m_helpVisible;
        break;
    case Command::ToggleOverlay:
        m_overlayVisible = !m_overlayVisible;
        break;
    case Command::SaveView:
        SaveView();
        break;
    case Command::CycleLayout:
        m_views.CycleLayout();
        break;
    case Command::PageUp:
    case Command::PageDown:
        // Over a slice view through its slices; elsewhere the clip plane, Page Down deeper.
        if (!m_views.StepSliceAtPointer(command == Command::PageUp ? 1 : -1)) {
            ViewMoved();
            m_cuts.MovePlane(command == Command::PageDown ? 1 : -1);
        }
        break;
    case Command::PickPoint:
        PickPoint();
        break;
    case Command::ToggleSlicePlanes:
        m_planesShown = !m_planesShown;
        break;
    case Command::FrameBox:
        FrameShownPart();
        break;
    case Command::ClearRuler:
        m_views.ClearRuler();
        break;
    case Command::Quit:
        GlutWrapper::Window::LeaveMainLoop();
        break;
    case Command::ToggleCropBox:
        m_cuts.ToggleBox();
        break;
    case Command::ResetCropBox:
        m_cuts.ResetBox();
        break;
    case Command::ToggleClipPlane:
        m_cuts.TogglePlane(m_scene.GetCameraModelPosition());
        break;
    case Command::FlipClipPlane:
        m_cuts.FlipPlane();
        break;
    case Command::ToggleTableEditor:
        ToggleTableEditor();
        break;
    case Command::RemoveTablePoint:
        ShowEdits(m_tableEditor.RemoveAtPointer());
        break;
    case Command::CycleTableColour:
        ShowEdits(m_tableEditor.CycleColourAtPointer());
        break;
    case Command::WriteTable:
        SaveTable();
        break;
    case Command::None:
        break;
    }
}

void Runner::ToggleTableEditor() {
    if (m_tableEditor.IsOpen()) {
        m_tableEditor.Close();
    } else {
        OpenTableEditor(m_scene.TableAsPoints());
    }
}

void Runner::OpenTableEditor(const PointTable& table) {
    if (m_densityCounts.empty()) {
        m_detail.Restore(m_scene, m_render);
        m_densityCounts =
            TableEditor::CountDensities(VolumeReadBack::Densities(m_volumeShape.size));
    }
    m_tableEditor.Open(table, m_scene.GetValueMapping(), m_densityCounts);
}

void Runner::TableChosen() {
    if (m_tableEditor.IsOpen()) {
        OpenTableEditor(m_scene.TableAsPoints());
    }
}

void Runner::ShowEdits(bool changed) {
    if (changed) {
        m_scene.ShowPoints(m_tableEditor.Table());
    }
}

void Runner::Update(float elapsedTime) {
    m_scene.AnimateTransferFunction(elapsedTime);
    SceneHandover::Upload(m_scene, m_render);
    m_render.SetCropBox(m_cuts.BoxModelMin(), m_cuts.BoxModelMax());
    m_render.SetClipPlane(m_cuts.Plane().Kept());
}

void Runner::Draw(float elapsedTime, bool changed) {
    m_render.Clear();
    const bool reducedBefore = m_reducedShown;
    // While the view moves a frame takes a fraction of the pixels; a saved picture is always full.
    m_reducedShown = m_pace.Moving(m_clock) && !m_saveRequested;
    m_pace.FrameDrawn();
    // The picture under the lines is kept only while nothing would change it from frame to frame.
    const bool still = m_scene.TableHoldsStill() && !m_reducedShown;
    if (still && !changed && !reducedBefore && m_kept.Holds(m_render.Width(), m_render.Height())) {
        m_kept.Show(m_render);
    } else {
        DrawPicture();
        if (still) {
            m_kept.Keep(m_render.Width(), m_render.Height());
        }
    }
    if (m_overlayVisible) {
        DrawStatistics(elapsedTime);
    }
    DrawTopLeft();
    // What the screen is about to show; the front buffer cannot be read back reliably.
    if (m_saveRequested) {
        m_saveRequested = false;
        SavePicture();
    }
    m_render.SwapBuffers();
}

// The volume or the layout's views, and what is drawn over them with the scene.
void Runner::DrawPicture() {
    if (m_views.GetLayout() == ViewLayout::Single) {
        DrawVolume();
    } else {
        m_layoutPainter.Draw(m_render, m_scene, m_views, [this] {
            m_render.Clear();
            DrawVolume();
        });
    }
    if (m_cuts.BoxShown() && m_views.GetLayout() == ViewLayout::Single) {
        DrawCropBox();
    }
    if (m_tableEditor.IsOpen()) {
        TableEditorPainter::Draw(m_render, m_tableEditor);
    }
}

// While moving, at the size the frame budget chooses for the view's pixels.
void Runner::DrawVolume() {
    if (!m_reducedShown) {
        DrawVolumeAt(m_render.Width(), m_render.Height());
        return;
    }
    const double scale = m_firstPictureReduced
                             ? FrameBudget::SmallestScale
                             : m_budget.Scale(m_render.Width(), m_render.Height());
    m_firstPictureReduced = false;
    const int width = std::max(1, static_cast<int>(std::lround(m_render.Width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(m_render.Height() * scale)));
    m_reducedPixels = static_cast<long>(width) * height;
    DrawVolumeAt(width, height);
}

void Runner::DrawVolumeAt(int width, int height) {
    // At the window's own size this is Draw.
    const auto draw = [this, width, height] { m_render.DrawReducedTo(width, height); };
    if (m_planesShown) {
        m_planesPainter.Draw(ShownSlicePlanes(), width, height, draw);
    } else {
        draw();
    }
}

SlicePlanesPainter::Planes Runner::ShownSlicePlanes() const {
    const Volume::Size& size = m_views.VolumeSize();
    const SlicePlanes planes(m_volumeShape.boxMin, m_volumeShape.boxMax, size,
                             m_views.GetCrosshair().Point());
    SlicePlanesPainter::Planes shown{
        {},
        planes.TexturePoint(),
        SceneHandover::Projection(m_scene) * m_scene.GetViewMatrix() * m_scene.GetModelMatrix(),
        Vector3(static_cast<float>(size[0]), static_cast<float>(size[1]),
                static_cast<float>(size[2])),
        m_scene.GetDensityWindowMin(),
        m_scene.GetDensityWindowMax(),
        static_cast<float>(m_scene.GetValueMapping().PositionScale())};
    for (const SlicePlanes::Polygon& polygon :
         planes.Shown(m_cuts.BoxModelMin(), m_cuts.BoxModelMax(), m_cuts.Plane().Kept())) {
        SlicePlanesPainter::Polygon corners;
        for (const SlicePlanes::Corner& corner : polygon) {
            corners.push_back({corner.position, corner.textureCoordinate});
        }
        shown.polygons.push_back(corners);
    }
    return shown;
}

void Runner::DrawCropBox() {
    const CropBoxHandles handles = CropHandles();
    CropBoxOverlay::Corners corners{};
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        corners[corner] = {handles.Corners()[corner].x, handles.Corners()[corner].y};
    }
    CropBoxOverlay::Handles faces{};
    for (std::size_t face = 0; face < faces.size(); ++face) {
        faces[face] = {handles.Handles()[face].x, handles.Handles()[face].y};
    }
    CropBoxOverlay::Draw(corners, faces, m_cuts.DraggedFace(), m_width, m_height);
}

void Runner::DrawTopLeft() {
    // What the source says of the levels coming in, the point's value, then the table.
    m_statusShown = StatusText();
    m_statusDrawnAt = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    if (m_overlayVisible) {
        if (!m_statusShown.empty()) {
            lines.push_back(m_statusShown);
        }
        lines.insert(lines.end(), m_readout.Lines().begin(), m_readout.Lines().end());
        const std::vector<std::string> status =
            OverlayPainter::StatusLines(m_scene, m_cuts.StatusLines());
        lines.insert(lines.end(), status.begin(), status.end());
    }
    const float hintOpacity = m_hint.Opacity();
    if (hintOpacity > 0.0f) {
        lines.push_back(HelpHint::Text);
    }
    std::vector<TextLayout::Placed> placed = TextLayout::StatusLines(m_views, lines);
    if (hintOpacity > 0.0f) {
        const TextLayout::Placed hint = placed.back();
        placed.pop_back();
        m_render.DrawTranslucentText(hint.text, hint.x, hint.baseline, LabelColour, hintOpacity);
    }
    OverlayPainter::DrawStatus(m_render, placed);
    if (m_helpVisible) {
        // The panel is wider than a four-up pane: it starts at the window's left edge.
        const int below = TextLayout::FirstStatusBaseline(m_views) -
                          static_cast<int>(lines.size()) * LabelSpacing;
        DrawHelp(below + LabelSpacing - GlyphDescent - PanelPadding);
    }
}

void Runner::DrawHelp(int top) {
    const std::vector<std::string>& lines = KeyBindings::HelpLines();
    std::size_t longest = 0;
    for (const std::string& line : lines) {
        longest = std::max(longest, line.size());
    }
    const int lineCount = static_cast<int>(lines.size());
    const int width = static_cast<int>(longest) * GlyphWidth + 2 * PanelPadding;
    const int height = lineCount * PanelLineSpacing + 2 * PanelPadding;
    m_render.DrawPanel(LabelLeft - PanelPadding / 2, top - height, width, height, PanelColour,
                       PanelOpacity);
    int baseline = top - PanelPadding - PanelLineSpacing + GlyphDescent;
    for (const std::string& line : lines) {
        m_render.DrawText(line, LabelLeft - PanelPadding / 2 + PanelPadding, baseline, LabelColour);
        baseline -= PanelLineSpacing;
    }
}

void Runner::SavePicture() {
    SaveInWorkingDirectory(
        "the picture", [this](const std::filesystem::path& directory, const std::tm& time) {
            return PictureFile::Save(directory, time, m_width, m_height, m_render.ReadFrame());
        });
}

void Runner::SaveView() {
    ViewSettings view = m_scene.CaptureView();
    view.width = m_width;
    view.height = m_height;
    m_views.Capture(view);
    m_cuts.Capture(view);
    SaveInWorkingDirectory("the view",
                           [&view](const std::filesystem::path& directory, const std::tm& time) {
                               return ViewFile::Save(directory, time, view);
                           });
}

// The editor's table while it is open, else the table shown, as points.
void Runner::SaveTable() {
    const PointTable table =
        m_tableEditor.IsOpen() ? m_tableEditor.Table() : m_scene.TableAsPoints();
    SaveInWorkingDirectory("the table",
                           [&table](const std::filesystem::path& directory, const std::tm& time) {
                               return TableFile::Save(directory, time, table);
                           });
}

void Runner::DrawStatistics(float elapsedTime) {
    const ViewportLayout::Rectangle area = m_views.OverlayArea();
    const TableEditor::Rectangle panel = m_tableEditor.Panel();
    const int bottom =
        m_tableEditor.IsOpen() ? std::max(area.bottom, panel.bottom + panel.height) : area.bottom;
    OverlayPainter::DrawStatistics(m_render, m_scene, elapsedTime, area.left + area.width, bottom);
}

// Picking reads the whole volume back from the renderer; in a slice view `x` reads the point
// under the pointer.
void Runner::PickPoint() {
    m_detail.Restore(m_scene, m_render);
    const std::optional<ScanPoint> point =
        PointPicker::Pick(m_scene, m_views, m_volumeShape, m_height);
    if (point) {
        m_views.MoveCrosshair(*point);
    }
    PrintReadout();
}

void Runner::UpdateReadout(bool anyLayout) {
    const int bytesPerVoxel = m_scene.GetValueMapping().BytesPerVoxel();
    m_readout.Update(
        m_views, m_volumeSource, m_scene.GetValueMapping(),
        [this, bytesPerVoxel](const PointReadout::Block& block) {
            return VolumeReadBack::CodesIn(m_volumeShape.size, bytesPerVoxel, block.first,
                                           block.count);
        },
        anyLayout);
}

void Runner::PrintReadout() {
    UpdateReadout(true);
    if (!m_readout.Lines().empty()) {
        std::cout << m_readout.Line() << std::endl;
    }
}

} // namespace Corvane
