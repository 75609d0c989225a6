// Drives GlutWrapper::Window for real: the probe program runs on its own X server and xdotool
// plays the user. Window coordinates equal screen coordinates: the probe's window sits at 0, 0 and
// there is no window manager to decorate or move it.
#include "ProbeSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// button, state, x, y, previousX, previousY as the probe prints them.
std::vector<int> MouseFields(const std::string& line) {
    // The first word is read and dropped, the rest are numbers: "mouse 0 1 50 40 0 0" gives {0, 1,
    // 50, 40, 0, 0}. An empty line gives an empty vector, which fails the callers' comparisons.
    std::istringstream stream(line);
    std::string word;
    stream >> word;
    std::vector<int> fields;
    int value = 0;
    while (stream >> value) {
        fields.push_back(value);
    }
    return fields;
}

float FrameSeconds(const std::string& line) {
    // Skips the six characters of "frame ", so the line must be one that NextLine found with that
    // prefix; callers check first that it is not empty.
    return std::strtof(line.c_str() + 6, nullptr);
}

// Takes exactly one event from the session. A test has to read one for each action it performs, or
// the next comparison sees an older event. The space in the prefix passes over
// "mouse-record-changed".
std::vector<int> NextMouse(ProbeSession& session) {
    const std::string line = session.NextLine("mouse ");
    EXPECT_FALSE(line.empty()) << "no mouse event arrived";
    return MouseFields(line);
}

void MoveTo(ProbeSession& session, int x, int y) {
    session.Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

// A pointer movement whose event must arrive: everything the probe printed before it has been
// read once it is there, since X delivers events in order.
void PointerBarrier(ProbeSession& session, int x, int y) {
    MoveTo(session, x, y);
    const std::vector<int> fields = NextMouse(session);
    // Guards the indexing below. A failure here leaves only this helper; the calling test goes on.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[2], x);
    EXPECT_EQ(fields[3], y);
}

std::string WaitForMenu(ProbeSession& session) {
    // The menu search does not wait by itself, so it is repeated: 200 tries with 50 ms between
    // them give the menu at least ten seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const std::string menu = session.VisibleMenuWindow();
        if (!menu.empty()) {
            return menu;
        }
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

// Top and height of the shown popup menu, from xdotool's shell-style geometry.
std::pair<int, int> MenuTopAndHeight(ProbeSession& session, const std::string& menu) {
    std::istringstream geometry(session.Xdotool({"getwindowgeometry", "--shell", menu}));
    // The -1 values stay when the geometry holds no such line. xdotool prints one NAME=value pair
    // per line, so "HEIGHT=60" is read from its seventh character on.
    int top = -1;
    int height = -1;
    std::string line;
    while (std::getline(geometry, line)) {
        if (line.rfind("Y=", 0) == 0) {
            top = std::atoi(line.c_str() + 2);
        } else if (line.rfind("HEIGHT=", 0) == 0) {
            height = std::atoi(line.c_str() + 7);
        }
    }
    return {top, height};
}

// Opens the popup menu with the right button at (x, y), moves to the middle of entry `index` of
// `count` and releases there.
void ChooseMenuEntry(ProbeSession& session, int x, int y, int index, int count) {
    MoveTo(session, x, y);
    session.Xdotool({"mousedown", "3"});
    const std::string menu = WaitForMenu(session);
    ASSERT_FALSE(menu.empty()) << "the right button opened no menu";
    const auto [top, height] = MenuTopAndHeight(session, menu);
    // Entries are taken to be equally high. With top 20, height 60 and three entries, index 2
    // gives 20 + 60 * 5 / 6 = 70, the middle of the band from 60 to 80. Multiplying first keeps
    // the integer division from losing pixels.
    const int entryMiddle = top + height * (2 * index + 1) / (2 * count);
    MoveTo(session, x + 10, entryMiddle);
    // The button has been held since the menu opened; letting go over an entry is what chooses it.
    session.Xdotool({"mouseup", "3"});
}

TEST(WindowProbe, FirstFrameCountsTheTimeOfASlowInit) {
    ProbeSession session({"--init-delay-ms", "800"});
    const std::string frame = session.NextLine("frame ");
    ASSERT_FALSE(frame.empty());
    EXPECT_GE(FrameSeconds(frame), 0.8f) << frame;
    // Lines() keeps what NextLine skipped, so the very first line can still be checked after
    // waiting for a frame.
    const std::vector<std::string>& lines = session.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "init") << "an event reached the application before Init";
}

TEST(WindowProbe, IdleDrivesFramesAndTimeInsideAFrameCountsTowardTheNext) {
    ProbeSession session({"--idle", "--frame-delay-ms", "25"});
    // The first frame is left out, since its time covers the start-up rather than another frame's
    // sleep.
    ASSERT_FALSE(session.NextLine("frame ").empty());
    for (int frame = 0; frame < 10; ++frame) {
        const std::string line = session.NextLine("frame ");
        ASSERT_FALSE(line.empty()) << "idle stopped making frames after " << frame;
        // Each frame sleeps 25 ms; whole milliseconds may lose one of them.
        EXPECT_GE(FrameSeconds(line), 0.024f) << line;
        // A time of 0.026000 gives 26 and passes, while 0.026500 would give 26.5, half a
        // millisecond from the nearest whole one. The small tolerance absorbs float rounding.
        const float milliseconds = FrameSeconds(line) * 1000.0f;
        EXPECT_NEAR(milliseconds, std::round(milliseconds), 1e-3f)
            << "not GLUT's whole milliseconds: " << line;
    }
}

TEST(WindowProbe, WithoutIdleFramesComeOnlyFromDisplayEvents) {
    // The mouse listener is there only for PointerBarrier, which needs an event it can wait for.
    ProbeSession session({"--mouse-listener"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    // Lets the display events of the start-up pass, so that their frames fall before the bookmark.
    session.ReadFor(1500ms);
    // The number of lines so far serves as the index of the first line of the quiet period.
    const std::size_t quietFrom = session.Lines().size();
    session.ReadFor(1000ms);
    // Makes sure that any frame printed in the quiet second has been read before its absence is
    // claimed.
    PointerBarrier(session, 30, 30);
    EXPECT_TRUE(session.LinesSince(quietFrom, "frame ").empty())
        << "frames without a display event";

    const std::string window = session.ProbeWindow();
    // Hiding and showing the window forces a display event. Each step waits for its effect, so the
    // two cannot run together. The barrier left the read cursor behind its mouse line, so the
    // frame found below is not an earlier one.
    session.Xdotool({"windowunmap", "--sync", window});
    session.Xdotool({"windowmap", "--sync", window});
    EXPECT_FALSE(session.NextLine("frame ").empty()) << "mapping the window made no frame";
}

TEST(WindowProbe, FirstMouseEventReportsPreviousPositionAsOrigin) {
    ProbeSession session({"--mouse-listener"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    MoveTo(session, 50, 40);
    // Before any press, motion carries button 0 (left) and state 1 (up); the previous position
    // starts at 0, 0.
    EXPECT_EQ(NextMouse(session), (std::vector<int>{0, 1, 50, 40, 0, 0}));
}

TEST(WindowProbe, LeftPressDragAndReleaseReportStatesAndPositions) {
    ProbeSession session({"--mouse-listener"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    // Uses up the first event, so that the previous position is known to be 50, 40 from here on.
    PointerBarrier(session, 50, 40);

    session.Xdotool({"mousedown", "1"});
    // State 0 is down. A press does not move the pointer, so both positions are equal.
    EXPECT_EQ(NextMouse(session), (std::vector<int>{0, 0, 50, 40, 50, 40}));
    MoveTo(session, 60, 50);
    // The previous position is that of the event before, not of the press: 50, 40 here and 60, 50
    // after the next move.
    EXPECT_EQ(NextMouse(session), (std::vector<int>{0, 0, 60, 50, 50, 40}));
    MoveTo(session, 90, 70);
    EXPECT_EQ(NextMouse(session), (std::vector<int>{0, 0, 90, 70, 60, 50}));
    session.Xdotool({"mouseup", "1"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{0, 1, 90, 70, 90, 70}));

    // NextMouse skips such a line without a word, so the whole output is searched for it.
    for (const std::string& line : session.Lines()) {
        EXPECT_NE(line, "mouse-record-changed") << "the listener got a copy, not the one record";
    }
}

TEST(WindowProbe, PassiveMotionAfterRightReleaseKeepsTheRightButton) {
    ProbeSession session({"--mouse-listener"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    PointerBarrier(session, 40, 40);

    // X counts buttons from 1 and GLUT from 0, so xdotool's 3 arrives as 2.
    session.Xdotool({"mousedown", "3"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{2, 0, 40, 40, 40, 40}));
    session.Xdotool({"mouseup", "3"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{2, 1, 40, 40, 40, 40}));
    MoveTo(session, 70, 60);
    // No button is down any more, yet the event still names the last one used, with state 1, where
    // a fresh session reports button 0.
    EXPECT_EQ(NextMouse(session), (std::vector<int>{2, 1, 70, 60, 40, 40}));
}

TEST(WindowProbe, MiddleDragKeepsTheMiddleButtonDownWhileMoving) {
    ProbeSession session({"--mouse-listener"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    PointerBarrier(session, 100, 100);

    session.Xdotool({"mousedown", "2"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{1, 0, 100, 100, 100, 100}));
    MoveTo(session, 120, 80);
    // The move keeps button 1 and state 0 from the press, since a motion event names no button of
    // its own.
    EXPECT_EQ(NextMouse(session), (std::vector<int>{1, 0, 120, 80, 100, 100}));
    session.Xdotool({"mouseup", "2"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{1, 1, 120, 80, 120, 80}));
}

TEST(WindowProbe, ResizeReachesReshape) {
    ProbeSession session({});
    // Takes the initial size off the session first, so the second lookup can only match a later
    // reshape.
    EXPECT_EQ(session.NextLine("reshape "), "reshape 320 240");
    session.Xdotool({"windowsize", session.ProbeWindow(), "300", "200"});
    EXPECT_EQ(session.NextLine("reshape "), "reshape 300 200");
}

TEST(WindowProbe, ChosenMenuEntriesReachMenuSelectedWithTheirIds) {
    // The ids differ from the entries' positions, and the entries are chosen out of order, so a
    // position passed on in place of an id would show.
    ProbeSession session({"--menu-listener", "--entries", "First=3,Second=11,Third=5"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    ChooseMenuEntry(session, 20, 20, 2, 3);
    // Waiting for the result before the next press keeps one choice from running into another.
    EXPECT_EQ(session.NextLine("menu "), "menu 5");
    ChooseMenuEntry(session, 60, 30, 0, 3);
    EXPECT_EQ(session.NextLine("menu "), "menu 3");
    ChooseMenuEntry(session, 100, 40, 1, 3);
    EXPECT_EQ(session.NextLine("menu "), "menu 11");
}

// freeglut cannot show a menu without entries (it ends the program with an X error), so the
// window attaches none: the program survives the right button, which reaches the mouse listener.
TEST(WindowProbe, EmptyEntryListAttachesNoMenuAndSurvivesTheRightButton) {
    ProbeSession session({"--menu-listener", "--entries", "", "--mouse-listener"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    PointerBarrier(session, 40, 40);
    session.Xdotool({"mousedown", "3"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{2, 0, 40, 40, 40, 40}));
    // The press has already reached the listener, so the menu is looked for after the window
    // handled the button. This search returns at once when it finds nothing.
    EXPECT_EQ(session.VisibleMenuWindow(), "");
    session.Xdotool({"mouseup", "3"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{2, 1, 40, 40, 40, 40}));
    // Shows that the program still answers after the release, and brings in all earlier output for
    // the check below.
    PointerBarrier(session, 60, 60);
    EXPECT_TRUE(session.LinesSince(0, "menu ").empty());
}

TEST(WindowProbe, EntriesWithoutMenuListenerGiveNoMenu) {
    // Entries are given but no "--menu-listener", so the window gets a null menu listener.
    ProbeSession session({"--entries", "First=3,Second=11", "--mouse-listener"});
    ASSERT_FALSE(session.NextLine("frame ").empty());
    PointerBarrier(session, 40, 40);
    session.Xdotool({"mousedown", "3"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{2, 0, 40, 40, 40, 40}));
    EXPECT_EQ(session.VisibleMenuWindow(), "");
    session.Xdotool({"mouseup", "3"});
    EXPECT_EQ(NextMouse(session), (std::vector<int>{2, 1, 40, 40, 40, 40}));
    EXPECT_TRUE(session.LinesSince(0, "menu ").empty());
}

TEST(WindowProbe, KeyboardListenerGetsEachKeyOnceWhateverThePointer) {
    ProbeSession session({"--keyboard-listener", "--mouse-listener"});
    // Printed during Init, so it must be asked for before the first frame; NextLine would
    // otherwise have skipped it.
    EXPECT_EQ(session.NextLine("ignore-key-repeat "), "ignore-key-repeat 1");
    ASSERT_FALSE(session.NextLine("frame ").empty());
    PointerBarrier(session, 30, 30);
    session.Xdotool({"key", "a"});
    EXPECT_EQ(session.NextLine("key "), "key 97");
    // Moves the pointer far from its first place and presses the same key again; the result must
    // not change.
    PointerBarrier(session, 250, 180);
    session.Xdotool({"key", "a"});
    EXPECT_EQ(session.NextLine("key "), "key 97");

    // The X server repeats a held key; the window asks GLUT to drop the repeats.
    const std::size_t heldFrom = session.Lines().size();
    // Pressed and released by separate commands, so the key stays down for 1.5 seconds, time for
    // the server to repeat it.
    session.Xdotool({"keydown", "b"});
    session.ReadFor(1500ms);
    session.Xdotool({"keyup", "b"});
    PointerBarrier(session, 200, 150);
    // Exactly one line may follow the bookmark; a repeat let through would add another "key 98".
    EXPECT_EQ(session.LinesSince(heldFrom, "key "), (std::vector<std::string>{"key 98"}));
}

TEST(WindowProbe, WithoutKeyboardListenerKeysGoNowhereAndRepeatIsStillOff) {
    ProbeSession session({"--mouse-listener"});
    EXPECT_EQ(session.NextLine("ignore-key-repeat "), "ignore-key-repeat 1");
    ASSERT_FALSE(session.NextLine("frame ").empty());
    PointerBarrier(session, 30, 30);
    session.Xdotool({"key", "a"});
    // A key line, had there been one, would come before this movement's event and so have been
    // read by now.
    PointerBarrier(session, 40, 40);
    EXPECT_TRUE(session.LinesSince(0, "key ").empty());
}

TEST(WindowProbe, MissingRunnerStopsTheProgramWithTheAssertionText) {
    ProbeSession session({"--null-runner"});
    // Also reads the remaining output, so the message below is found among lines already stored.
    const int status = session.WaitForExit();
    ASSERT_NE(status, -1) << "the probe kept running without a runner";
    // A failed assertion ends in abort, which shows as death by SIGABRT rather than as an exit
    // code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "status " << status;
    const std::string message = session.NextLine("Assertion failed: ");
    EXPECT_NE(message.find("Assertion failed: runner, file "), std::string::npos) << message;
    EXPECT_NE(message.find("Window.cpp"), std::string::npos) << message;
    // Init must not have run at all: the program has to stop before it gets that far.
    EXPECT_TRUE(session.LinesSince(0, "init").empty());
}

} // namespace
