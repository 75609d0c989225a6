#include "corvane/runner/Runner.h"

#include "corvane/render/CropBoxOverlay.h"
#include "corvane/runner/StatisticsText.h"
#include "corvane/scene/PictureFile.h"
#include "corvane/scene/StillTables.h"
#include "corvane/window/Window.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Corvane {

namespace {

const int TransferFunctionEntries = 256;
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

// GLUT's state of a pressed button, spelled out as the scene does.
const int ButtonDown = 0;

// The top-left lines: white, 18 pixels apart, from 10 pixels inside the corner; the help panel
// black and two thirds opaque, its lines 17 pixels apart.
const Vector3 LabelColour(1.0f, 1.0f, 1.0f);
const int LabelLeft = 10;
const int LabelTopMargin = 22;
const int LabelSpacing = 18;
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

} // namespace

Runner::Runner(int width, int height) : Runner(width, height, nullptr) {}

Runner::Runner(int width, int height, IVolumeSource* volumeSource)
    : Runner(width, height, volumeSource, CropBox()) {}

Runner::Runner(int width, int height, IVolumeSource* volumeSource, const CropBox& cropBox)
    : m_volumeSource(volumeSource), m_render(width, height), m_width(width), m_height(height),
      m_elapsedTime(0.0f), m_changed(true), m_firstFrameDrawn(false), m_helpVisible(false),
      m_saveRequested(false), m_clock(0.0), m_reducedShown(false) {
    m_cuts.SetBox(cropBox);
    int id = 0;
    for (const char* label : MenuLabels) {
        m_menuEntries.push_back(GlutWrapper::MenuEntry(std::string(label), id++));
    }
}

const std::vector<GlutWrapper::MenuEntry>& Runner::GetMenuEntries() const {
    return m_menuEntries;
}

// The volume's voxels live only until the renderer has made its textures.
void Runner::Init() {
    const Volume volume = LoadVolume();
    m_scene.SetBoundingBox(volume.BoxMin(), volume.BoxMax());
    m_cuts.SetVolume(volume.BoxMin(), volume.BoxMax(),
                     {volume.Width(), volume.Height(), volume.Depth()});
    const boost::shared_array<float> transferFunction = m_scene.BuildTransferFunction();
    if (m_volumeSource != nullptr) {
        m_volumeSource->BuildingTextures();
    }
    m_render.Init(volume.Voxels(), volume.Width(), volume.Height(), volume.Depth(),
                  transferFunction, TransferFunctionEntries, m_scene.GetStep(), m_scene.GetSteps(),
                  m_scene.GetCameraModelPosition(), m_scene.GetViewMatrix(),
                  m_scene.GetModelMatrix(), m_scene.GetBboxMin(), m_scene.GetBboxMax());
    m_render.SetVolumeBox(volume.BoxMin(), volume.BoxMax());
    if (m_volumeSource != nullptr) {
        m_volumeSource->Ready();
    }
}

Volume Runner::LoadVolume() {
    if (m_volumeSource == nullptr) {
        return Volume(m_scene.LoadVolume(Volume::DefaultVoxelCount));
    }
    // Reading and preparing a large scan takes seconds: the window says so meanwhile.
    m_render.DrawMessageFrame(LoadingText, StatisticsTextColor);
    VolumeLimits limits;
    limits.largestSide = Render::LargestVolumeSide();
    limits.largestVoxelCount = TextureMemoryBudget / Render::TextureBytesPerVoxel;
    return m_volumeSource->Load(limits);
}

void Runner::Frame(float elapsedTime) {
    m_elapsedTime = elapsedTime;
    // The first frame's time includes the start-up, which the hint should not spend.
    if (m_firstFrameDrawn) {
        m_hint.Advance(elapsedTime);
    }
    m_firstFrameDrawn = true;
    m_changed = false;
    m_clock += elapsedTime;
    Update(elapsedTime);
    Draw(elapsedTime);
}

void Runner::Reshape(int width, int height) {
    m_render.Reshape(width, height);
    m_width = width;
    m_height = height;
    m_changed = true;
}

bool Runner::NeedsFrame() const {
    return !m_scene.TableHoldsStill() || m_changed || m_saveRequested || m_hint.Opacity() > 0.0f ||
           m_pace.Moving(m_clock) || m_reducedShown;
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
    // A drag of a crop box face is the box's alone; its release takes the highlight away.
    if (m_cuts.HandleMouse(mouseState, CropHandles())) {
        m_changed = true;
    } else {
        m_scene.HandleMouse(mouseState, m_elapsedTime);
    }
}

CropBoxHandles Runner::CropHandles() const {
    const Matrix4 modelToClip =
        Render::ProjectionMatrix() * m_scene.GetViewMatrix() * m_scene.GetModelMatrix();
    return m_cuts.Handles(modelToClip, m_width, m_height);
}

void Runner::MouseWheel(int notches) {
    Noticed();
    ViewMoved();
    m_scene.HandleWheel(notches);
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
        break;
    case Command::SkinTable:
        m_scene.SelectTable(TransferTable::Skin);
        break;
    case Command::BoneTable:
        m_scene.SelectTable(TransferTable::Bone);
        break;
    case Command::SkinOverBoneTable:
        m_scene.SelectTable(TransferTable::SkinOverBone);
        break;
    case Command::SoftTissueTable:
        m_scene.SelectTable(TransferTable::SoftTissue);
        break;
    case Command::MaximumIntensity:
        m_scene.SelectTable(TransferTable::MaximumIntensity);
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
        break;
    case Command::Save:
        m_saveRequested = true;
        break;
    case Command::ToggleHelp:
        m_helpVisible = !m_helpVisible;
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
    case Command::ClipPlaneNearer:
    case Command::ClipPlaneFarther:
        ViewMoved();
        m_cuts.MovePlane(command == Command::ClipPlaneFarther ? 1 : -1);
        break;
    case Command::None:
        break;
    }
}

void Runner::Update(float elapsedTime) {
    m_scene.AnimateTransferFunction(elapsedTime);
    m_render.UpdateTransferFunction();
    m_render.SetCamera(m_scene.GetCameraModelPosition(), m_scene.GetViewMatrix());
    m_render.SetModelMatrix(m_scene.GetModelMatrix());
    m_render.SetBoundingBox(m_scene.GetBboxMin(), m_scene.GetBboxMax());
    m_render.SetMaximumIntensity(m_scene.GetTable() == TransferTable::MaximumIntensity);
    m_render.SetDensityWindow(m_scene.GetDensityWindowMin(), m_scene.GetDensityWindowMax());
    m_render.SetCropBox(m_cuts.BoxModelMin(), m_cuts.BoxModelMax());
    m_render.SetClipPlane(m_cuts.Plane().Kept());
}

void Runner::Draw(float elapsedTime) {
    m_render.Clear();
    // While the view moves a frame takes a fraction of the pixels; a saved picture is always full.
    m_reducedShown = m_pace.Moving(m_clock) && !m_saveRequested;
    m_pace.FrameDrawn();
    if (m_reducedShown) {
        m_render.DrawReduced(InteractionPace::Divisor);
    } else {
        m_render.Draw();
    }
    if (m_cuts.BoxShown()) {
        DrawCropBox();
    }
    DrawStatistics(elapsedTime);
    DrawTopLeft();
    // What the screen is about to show; the front buffer cannot be read back reliably.
    if (m_saveRequested) {
        m_saveRequested = false;
        SavePicture();
    }
    m_render.SwapBuffers();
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
    int baseline = m_height - LabelTopMargin;
    if (m_scene.TableHoldsStill()) {
        const int key = static_cast<int>(m_scene.GetTable()) + 1;
        m_render.DrawText("Table " + std::to_string(key) + ": " +
                              StillTables::Name(m_scene.GetTable()),
                          LabelLeft, baseline, LabelColour);
        baseline -= LabelSpacing;
    }
    for (const std::string& line : m_cuts.StatusLines()) {
        m_render.DrawText(line, LabelLeft, baseline, LabelColour);
        baseline -= LabelSpacing;
    }
    const float hintOpacity = m_hint.Opacity();
    if (hintOpacity > 0.0f) {
        m_render.DrawTranslucentText(HelpHint::Text, LabelLeft, baseline, LabelColour, hintOpacity);
        baseline -= LabelSpacing;
    }
    if (m_helpVisible) {
        DrawHelp(baseline + LabelSpacing - GlyphDescent - PanelPadding);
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
    const std::time_t now = std::time(nullptr);
    const std::tm* localTime = std::localtime(&now);
    try {
        if (localTime == nullptr) {
            throw std::runtime_error("Could not save the picture: the local time is unknown");
        }
        // A working directory that has gone has no name; the save then fails on its own.
        std::error_code noDirectory;
        std::filesystem::path directory = std::filesystem::current_path(noDirectory);
        if (noDirectory) {
            directory = ".";
        }
        const std::filesystem::path path =
            PictureFile::Save(directory, *localTime, m_width, m_height, m_render.ReadFrame());
        std::cout << "Saved the picture to " << path.string() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
    }
}

void Runner::DrawStatistics(float elapsedTime) {
    const StatisticsText::Lines lines = StatisticsText::Compose(elapsedTime, m_scene);
    const int x = m_width - StatisticsText::RightMargin;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        m_render.DrawText(lines[line], x, StatisticsText::LineY[line], StatisticsTextColor);
    }
}

} // namespace Corvane
