/*
 * Pins down which command a key gives, that the help text names the controls and still fits the
 * start-up window, and how the opacity of the hint falls with time. Characters and special keys go
 * through two separate lookups, and both answer None for a key without a command. The help is
 * checked as plain text, so a reworded line can fail here even though the binding itself still
 * works.
 */
#include "corvane/scene/KeyBindings.h"
#include "corvane/scene/HelpHint.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvane {
namespace {

using Command = KeyBindings::Command;

// Upper and lower case are separate keys: c toggles the crop box and C resets it, while z frames
// the box and Z does nothing. The unbound rows matter as much as the bound ones, since they catch
// a command that spreads to a neighbouring key. 8, 27 and 127 are ASCII backspace, escape and
// delete.
TEST(KeyBindings, EveryKeyOfTheControls) {
    const struct {
        unsigned char key;
        Command command;
    } keys[] = {
        {'1', Command::AnimatedTable},
        {'2', Command::SkinTable},
        {'3', Command::BoneTable},
        {'4', Command::SkinOverBoneTable},
        {'5', Command::SoftTissueTable},
        {'6', Command::MaximumIntensity},
        {'r', Command::Reset},
        {'s', Command::Save},
        {'h', Command::ToggleHelp},
        {'q', Command::Quit},
        {'t', Command::ToggleTableEditor},
        {127, Command::RemoveTablePoint},
        {'k', Command::CycleTableColour},
        {'w', Command::WriteTable},
        {'c', Command::ToggleCropBox},
        {'C', Command::ResetCropBox},
        {'p', Command::ToggleClipPlane},
        {'P', Command::FlipClipPlane},
        {27, Command::Quit},
        {'l', Command::CycleLayout},
        {'x', Command::PickPoint},
        {'g', Command::ToggleSlicePlanes},
        {'z', Command::FrameBox},
        {'Z', Command::None},
        {'G', Command::None},
        {8, Command::ClearRuler},
        {'L', Command::None},
        {'0', Command::None},
        {'7', Command::None},
        {'R', Command::None},
        {'Q', Command::None},
        {' ', Command::None},
        {0, Command::None},
        {255, Command::None},
    };
    for (const auto& row : keys) {
        // Converted to int because an unsigned char would be streamed as a character, which is
        // unreadable for codes such as 0 or 27.
        EXPECT_EQ(KeyBindings::ForKey(row.key), row.command) << "key " << int(row.key);
    }
    // GLUT's codes: F1 1, F2 2, left 100, up 101, right 102, down 103, page up 104, page down
    // 105, home 106.
    const struct {
        // These codes overlap with characters, hence the separate lookup: 104 is page up here, but
        // as a character it is 'h', which toggles the help.
        int key;
        Command command;
    } special[] = {
        {1, Command::ToggleHelp},  {100, Command::TurnLeft}, {101, Command::TurnUp},
        {102, Command::TurnRight}, {103, Command::TurnDown}, {2, Command::None},
        {104, Command::PageUp},    {105, Command::PageDown}, {106, Command::None},
        {0, Command::None},
    };
    for (const auto& row : special) {
        EXPECT_EQ(KeyBindings::ForSpecialKey(row.key), row.command) << "special key " << row.key;
    }
}

// Whatever a user can press or drag appears in the help, which must fit the window at its
// start-up size beside the overlay: at most 30 lines of 17 pixels (510 of the 600) of 9-pixel
// glyphs within 540 pixels.
TEST(KeyBindings, HelpListsEveryKeyTheMouseAndTheMenuAndFitsTheWindow) {
    std::string help;
    for (const std::string& line : KeyBindings::HelpLines()) {
        // 540 / 9 allows 60 characters a line.
        EXPECT_LE(line.size() * 9, 540u) << line;
        help += line + "\n";
    }
    EXPECT_LE(KeyBindings::HelpLines().size(), 30u);
    // The spaces around single characters keep a digit or letter inside a word from counting as
    // the key's entry.
    for (const char* item : {"  1 ",
                             "  2 ",
                             "  3 ",
                             "  4 ",
                             "  5 ",
                             "  6 ",
                             "arrows",
                             "  r ",
                             "  s ",
                             "h, F1",
                             "q, Esc",
                             "left drag",
                             "Shift + left drag",
                             "middle drag",
                             "wheel",
                             "right button",
                             "Menu",
                             "Pause",
                             "Play",
                             "c, C",
                             "move a crop box face",
                             "p, P",
                             "PgUp/Dn",
                             "with Ctrl"}) {
        EXPECT_NE(help.find(item), std::string::npos) << item;
    }
    // With one space on either side, k and w are also found in the middle of a line, not just
    // behind an indent.
    for (const char* item : {"  l ", "  x ", "  z ", "Ctrl + Shift + left drag", "PgUp", "Backsp",
                             "left drag measures", "  t ", "Delete", " k ", " w "}) {
        EXPECT_NE(help.find(item), std::string::npos) << item;
    }
}

TEST(HelpHint, ShowsForFourSecondsFadesForTwoAndGoesAtTheFirstInput) {
    const struct {
        float age;
        float opacity;
    } rows[] = {{0.0f, 1.0f}, {4.0f, 1.0f}, {4.5f, 0.75f},
                {5.0f, 0.5f}, {6.0f, 0.0f}, {60.0f, 0.0f}};
    for (const auto& row : rows) {
        HelpHint hint;
        // The age comes in two halves so that Advance has to add up its steps. If it kept only the
        // last one, the 6 s row would stand at 3 s and still be fully opaque.
        hint.Advance(row.age / 2);
        hint.Advance(row.age / 2);
        EXPECT_NEAR(hint.Opacity(), row.opacity, 1e-6f) << "at " << row.age << " s";
    }
    HelpHint dismissed;
    // Dismissed at age 0, when the hint would otherwise be fully opaque.
    dismissed.Dismiss();
    EXPECT_EQ(dismissed.Opacity(), 0.0f);
}

} // namespace
} // namespace Corvane
