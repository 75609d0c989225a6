#include "corvane/runner/Runner.h"

#include "corvane/runner/StatisticsText.h"

#include <cstddef>
#include <string>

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
    : m_volumeSource(volumeSource), m_render(width, height), m_width(width), m_height(height),
      m_elapsedTime(0.0f) {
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
    Update(elapsedTime);
    Draw(elapsedTime);
}

void Runner::Reshape(int width, int height) {
    m_render.Reshape(width, height);
}

void Runner::MenuSelected(int id) {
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

void Runner::MouseEvent(const GlutWrapper::MouseState& mouseState) {
    m_scene.HandleMouse(mouseState, m_elapsedTime);
}

void Runner::Update(float elapsedTime) {
    m_scene.AnimateTransferFunction(elapsedTime);
    m_render.UpdateTransferFunction();
    m_render.SetCamera(m_scene.GetCameraModelPosition(), m_scene.GetViewMatrix());
    m_render.SetModelMatrix(m_scene.GetModelMatrix());
    m_render.SetBoundingBox(m_scene.GetBboxMin(), m_scene.GetBboxMax());
}

void Runner::Draw(float elapsedTime) {
    m_render.Clear();
    m_render.Draw();
    DrawStatistics(elapsedTime);
    m_render.SwapBuffers();
}

void Runner::DrawStatistics(float elapsedTime) {
    const StatisticsText::Lines lines = StatisticsText::Compose(elapsedTime, m_scene);
    const int x = m_width - StatisticsText::RightMargin;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        m_render.DrawText(lines[line], x, StatisticsText::LineY[line], StatisticsTextColor);
    }
}

} // namespace Corvane
