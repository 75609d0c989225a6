#pragma once

#include "corvane/render/Render.h"
#include "corvane/runner/IVolumeSource.h"
#include "corvane/scene/Scene.h"
#include "corvane/window/IMenuListener.h"
#include "corvane/window/IMouseListener.h"
#include "corvane/window/IRunner.h"
#include "corvane/window/MenuEntry.h"
#include "corvane/window/MouseState.h"

#include <cstddef>
#include <vector>

namespace Corvane {

// The application the window framework drives: turns frames, menu choices, mouse events and
// resizes into scene changes and renderer calls.
class Runner : public GlutWrapper::IRunner,
               public GlutWrapper::IMenuListener,
               public GlutWrapper::IMouseListener {
public:
    // Shows the default volume file.
    Runner(int width, int height);
    // Shows the volume the source gives; the source is borrowed and must outlive Init.
    Runner(int width, int height, IVolumeSource* volumeSource);
    ~Runner() override = default;
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    const std::vector<GlutWrapper::MenuEntry>& GetMenuEntries() const;
    // Read-only view of the state, for inspection from outside the event flow.
    const Scene& GetScene() const { return m_scene; }

    void Init() override;
    void Frame(float elapsedTime) override;
    void Reshape(int width, int height) override;
    void MenuSelected(int id) override;
    void MouseEvent(const GlutWrapper::MouseState& mouseState) override;

    // What Init allows a volume source: the renderer's texture limits within a memory budget.
    static constexpr std::size_t TextureMemoryBudget = std::size_t(2) << 30;

private:
    Volume LoadVolume();
    void Update(float elapsedTime);
    void Draw(float elapsedTime);
    void DrawStatistics(float elapsedTime);

    std::vector<GlutWrapper::MenuEntry> m_menuEntries;
    IVolumeSource* m_volumeSource;
    Render m_render;
    Scene m_scene;
    int m_width;
    int m_height;
    float m_elapsedTime;
};

} // namespace Corvane
