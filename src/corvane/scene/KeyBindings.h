#pragma once

#include <string>
#include <vector>

namespace Corvane {

// Which key does what, and the help that lists it with the mouse and the menu. Keys arrive as
// GLUT reports them: characters as typed, and GLUT's codes for the arrows and function keys.
class KeyBindings {
public:
    enum class Command {
        None,
        AnimatedTable,
        SkinTable,
        BoneTable,
        SkinOverBoneTable,
        SoftTissueTable,
        MaximumIntensity,
        TurnLeft,
        TurnRight,
        TurnUp,
        TurnDown,
        Reset,
        Save,
        ToggleHelp,
        ToggleOverlay,
        SaveView,
        CycleLayout,
        // Page Up and Page Down: through slices in a slice view, else the clip plane one voxel
        // along its normal, nearer or farther.
        PageUp,
        PageDown,
        PickPoint,
        ToggleSlicePlanes,
        // The 3D view magnified and panned so that the crop box, or the volume, fills it.
        FrameBox,
        ClearRuler,
        ToggleCropBox,
        ResetCropBox,
        ToggleClipPlane,
        FlipClipPlane,
        // The table editor: open or close; under the pointer, remove a point or step its colour;
        // write the table shown to a file.
        ToggleTableEditor,
        RemoveTablePoint,
        CycleTableColour,
        WriteTable,
        Quit
    };

    // How far an arrow key turns the view.
    static constexpr float TurnDegrees = 5.0f;

    static Command ForKey(unsigned char key);
    static Command ForSpecialKey(int key);
    // The help panel's lines, top first.
    static const std::vector<std::string>& HelpLines();
};

} // namespace Corvane
