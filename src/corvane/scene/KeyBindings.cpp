/*
 * Translates key codes into commands and supplies the help text that describes them. Characters
 * and special keys go through separate functions because their codes overlap, and both answer None
 * for a key that has no binding. Nothing here acts on a command or keeps state between calls; what
 * a command does is left to the caller.
 */
#include "corvane/scene/KeyBindings.h"

namespace Corvane {

namespace {

// GLUT's codes for the special keys, spelled out so that the scene needs no GLUT header.
constexpr int SpecialF1 = 1;
// These share numbers with letters: 103 is both the down arrow and 'g', 104 both Page Up and 'h'.
// A special code passed to ForKey would therefore run the wrong command.
constexpr int SpecialLeft = 100;
constexpr int SpecialUp = 101;
constexpr int SpecialRight = 102;
constexpr int SpecialDown = 103;
constexpr int SpecialPageUp = 104;
constexpr int SpecialPageDown = 105;

// These three keys arrive as ASCII control characters, so they belong in ForKey.
constexpr unsigned char Backspace = 8;
constexpr unsigned char Escape = 27;
constexpr unsigned char Delete = 127;

} // namespace

// Case matters: 'c' shows or hides the crop box while 'C' resets it. A letter bound in one case
// only, such as 'r', does nothing in the other.
KeyBindings::Command KeyBindings::ForKey(unsigned char key) {
    switch (key) {
    case '1':
        return Command::AnimatedTable;
    case '2':
        return Command::SkinTable;
    case '3':
        return Command::BoneTable;
    case '4':
        return Command::SkinOverBoneTable;
    case '5':
        return Command::SoftTissueTable;
    case '6':
        return Command::MaximumIntensity;
    case 'r':
        return Command::Reset;
    case 's':
        return Command::Save;
    case 'h':
        return Command::ToggleHelp;
    case 'o':
        return Command::ToggleOverlay;
    case 'v':
        return Command::SaveView;
    case 'l':
        return Command::CycleLayout;
    case 'x':
        return Command::PickPoint;
    case 'g':
        return Command::ToggleSlicePlanes;
    case 'z':
        return Command::FrameBox;
    case Backspace:
        return Command::ClearRuler;
    case 'c':
        return Command::ToggleCropBox;
    case 'C':
        return Command::ResetCropBox;
    case 'p':
        return Command::ToggleClipPlane;
    case 'P':
        return Command::FlipClipPlane;
    case 't':
        return Command::ToggleTableEditor;
    case Delete:
        return Command::RemoveTablePoint;
    case 'k':
        return Command::CycleTableColour;
    case 'w':
        return Command::WriteTable;
    case 'q':
    case Escape:
        return Command::Quit;
    default:
        return Command::None;
    }
}

KeyBindings::Command KeyBindings::ForSpecialKey(int key) {
    switch (key) {
    case SpecialLeft:
        return Command::TurnLeft;
    case SpecialRight:
        return Command::TurnRight;
    case SpecialUp:
        return Command::TurnUp;
    case SpecialDown:
        return Command::TurnDown;
    // F1 is a second way to the command of 'h', as Escape is to that of 'q'.
    case SpecialF1:
        return Command::ToggleHelp;
    case SpecialPageUp:
        return Command::PageUp;
    case SpecialPageDown:
        return Command::PageDown;
    default:
        return Command::None;
    }
}

// Built on the first call and kept until the program ends, so the reference stays valid. The text
// is written by hand and not derived from the switches above: a changed binding, or a changed
// TurnDegrees, must be edited here too.
const std::vector<std::string>& KeyBindings::HelpLines() {
    static const std::vector<std::string> lines = {
        "Keys",
        "  1 animated colours (default)  2 skin  3 bone",
        "  4 skin over bone  5 soft tissue  6 maximum intensity",
        "  arrows   turn the view by 5 degrees",
        "  r        reset camera, density window, table",
        "  s        save the picture as a PNG file",
        "  v        save the view as a JSON file",
        "  o        show or hide the overlay",
        "  c, C     crop box: show or hide; whole volume",
        "  p, P     clip plane: add or remove; flip side",
        "  PgUp/Dn  next or previous slice (slice views), else",
        "           clip plane a voxel nearer or farther",
        "  l        layout: 3D, four-up, axial, coronal, sagittal",
        "  x        crosshair to the visible point (3D); value",
        "  z        frame the crop box (or the volume)",
        "  g        slice planes in 3D;  Backsp  clear the ruler",
        "  t        table editor; Delete, k colour, w save in it",
        "  h, F1    show or hide this help",
        "  q, Esc   quit",
        "Mouse",
        "  left drag          turn, or move a crop box face",
        "  Shift + left drag  turn freely; Ctrl: width <->, level ^v",
        "  Ctrl + Shift + left drag  pan",
        "  middle drag        density window: sideways",
        "                     moves it, up widens, down narrows",
        "  wheel              zoom to 20x; with Ctrl: clip plane",
        "  right button       menu",
        "Slice views: left drag moves the crosshair, Shift +",
        "  left drag measures, the wheel moves through slices",
        "Menu: step size, steps, animation time; Pause, Play",
    };
    return lines;
}

} // namespace Corvane
