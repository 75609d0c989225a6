// Views: what the viewer captures comes back exactly, in the scene and through the file; a file
// that makes no view is refused with one line.
#include "corvane/scene/ViewFile.h"
#include "corvane/scene/Scene.h"
#include "corvane/scene/ViewRequest.h"
#include "corvane/window/MouseState.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace Corvane {
namespace {

// A scene moved away from every default: turned, zoomed, windowed, stepped, half-way through its
// sweep with a history of ramps, and on a still table.
Scene MovedScene() {
    // Two calls must give identical scenes, because one test compares a restored scene with a
    // second call's result. The refusal cases further down also search the saved text for "steps":
    // 975, "table": 4 and "paused": true, so changing the moves here means changing those strings.
    Scene scene;
    scene.BuildTransferFunction();
    // Runs before the still table is chosen, so that the captured alphas hold the traces of a
    // sweep and not just the built ramp.
    scene.PlaySweepFor(4.3f);
    scene.TurnHorizontally(33.0f);
    scene.TurnVertically(-12.5f);
    scene.HandleWheel(3);
    scene.Pan(13, -7, 800, 600);
    GlutWrapper::MouseState drag;
    // In GLUT's numbering button 1 is the middle one and state 0 means pressed: a drag of 10
    // pixels to the right that moves the density window.
    drag.button = 1;
    drag.state = 0;
    drag.previousX = 100;
    drag.x = 110;
    drag.previousY = drag.y = 50;
    scene.HandleMouse(drag, 0.02f);
    scene.IncreaseStep();
    scene.DecreaseStepNumber();
    scene.DecreaseAnimationTime();
    scene.Pause();
    scene.SelectTable(TransferTable::SkinOverBone);
    return scene;
}

bool SameBits(float first, float second) {
    // Compares bytes, which is stricter than ==: 0.0 and -0.0 count as different, while a NaN
    // equals its own copy.
    return std::memcmp(&first, &second, sizeof first) == 0;
}

// Covers the plain fields. The optional parts (crop, clip plane, exact window, slice window,
// points, crosshair) and the layout are not compared here, so tests that set them check them
// separately.
void ExpectSameView(const ViewSettings& expected, const ViewSettings& actual) {
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.table, expected.table);
    EXPECT_EQ(actual.densityWindowMin, expected.densityWindowMin);
    EXPECT_EQ(actual.densityWindowMax, expected.densityWindowMax);
    EXPECT_EQ(actual.densityWindowWidth, expected.densityWindowWidth);
    EXPECT_TRUE(SameBits(actual.step, expected.step));
    EXPECT_EQ(actual.steps, expected.steps);
    EXPECT_TRUE(SameBits(actual.animationTime, expected.animationTime));
    EXPECT_EQ(actual.paused, expected.paused);
    EXPECT_TRUE(SameBits(actual.clock, expected.clock));
    EXPECT_EQ(actual.clockDirection, expected.clockDirection);
    for (std::size_t index = 0; index < expected.animatedAlpha.size(); ++index) {
        EXPECT_TRUE(SameBits(actual.animatedAlpha[index], expected.animatedAlpha[index]))
            << "alpha " << index;
    }
    // Gathers the camera into one array so that a failure names its number: 0 to 2 are the
    // position, 3 to 5 the up vector, 6 the distance.
    const float expectedCamera[7] = {expected.cameraPosition.x, expected.cameraPosition.y,
                                     expected.cameraPosition.z, expected.cameraUp.x,
                                     expected.cameraUp.y,       expected.cameraUp.z,
                                     expected.cameraDistance};
    const float actualCamera[7] = {actual.cameraPosition.x, actual.cameraPosition.y,
                                   actual.cameraPosition.z, actual.cameraUp.x,
                                   actual.cameraUp.y,       actual.cameraUp.z,
                                   actual.cameraDistance};
    for (int index = 0; index < 7; ++index) {
        EXPECT_TRUE(SameBits(actualCamera[index], expectedCamera[index])) << "camera " << index;
    }
    EXPECT_TRUE(SameBits(actual.magnification, expected.magnification));
    EXPECT_TRUE(SameBits(actual.pan[0], expected.pan[0]));
    EXPECT_TRUE(SameBits(actual.pan[1], expected.pan[1]));
}

TEST(ViewFile, AViewComesBackBitForBitThroughTheFileAndTheScene) {
    ViewSettings view = MovedScene().CaptureView();
    // The size is set by hand here and again on the view captured at the end, so the file must
    // keep it but the scene is not asked to.
    view.width = 1234;
    view.height = 567;
    const ViewSettings read = ViewFile::FromText(ViewFile::ToText(view));
    ExpectSameView(view, read);
    EXPECT_FALSE(read.crop);
    EXPECT_FALSE(read.clipPlane);

    // The cuts come back too; a box that is no box is refused.
    ViewSettings cut = view;
    // Three lower bounds, then the three upper bounds in the same axis order: 0 to 0.5, 0.25 to 1
    // and 0.1 to 0.9.
    cut.crop = std::array<float, 6>{0.0f, 0.25f, 0.1f, 0.5f, 1.0f, 0.9f};
    // The normal has length 1, as 0.36 + 0.64 = 1. Its 0.6 has no exact float form, so it tests
    // the written digits, while 0.3125 is exact in binary.
    cut.clipPlane = ViewSettings::Plane{Vector3(0.0f, 0.6f, 0.8f), 0.3125f, true};
    const ViewSettings cutRead = ViewFile::FromText(ViewFile::ToText(cut));
    // Fatal, because the next lines dereference both optionals.
    ASSERT_TRUE(cutRead.crop && cutRead.clipPlane);
    EXPECT_EQ(*cutRead.crop, *cut.crop);
    EXPECT_TRUE(SameBits(cutRead.clipPlane->normal.y, 0.6f));
    EXPECT_TRUE(SameBits(cutRead.clipPlane->offset, 0.3125f));
    EXPECT_TRUE(cutRead.clipPlane->flipped);
    // The first axis now runs from 0.5 to 0.5, which leaves the box without extent.
    cut.crop = std::array<float, 6>{0.5f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f};
    EXPECT_THROW(ViewFile::FromText(ViewFile::ToText(cut)), std::runtime_error);

    // A two-byte scan's window: entries of its 4096-entry table, and the window in its units
    // that the still tables follow, to the last bit.
    ViewSettings wide = view;
    // The entries agree with each other: 1534 - 297 = 1237. They lie far above 255, so a reader
    // that held the window to a 256-entry table would fail here.
    wide.densityWindowMin = 297;
    wide.densityWindowMax = 1534;
    wide.densityWindowWidth = 1237;
    // The ends carry many digits, so text written with too few would change the level or width and
    // break the exact comparisons below.
    wide.exactWindow = WindowLevel::FromEnds(-704.7244094488189, 505.90551181102364);
    const ViewSettings wideRead = ViewFile::FromText(ViewFile::ToText(wide));
    ExpectSameView(wide, wideRead);
    ASSERT_TRUE(wideRead.exactWindow);
    EXPECT_EQ(wideRead.exactWindow->Level(), wide.exactWindow->Level());
    EXPECT_EQ(wideRead.exactWindow->Width(), wide.exactWindow->Width());
    EXPECT_FALSE(read.exactWindow);

    // A scene with default settings is the target, so whatever matches afterwards must have come
    // from the view.
    Scene restored;
    restored.BuildTransferFunction();
    restored.ApplyView(read);
    ViewSettings again = restored.CaptureView();
    again.width = view.width;
    again.height = view.height;
    ExpectSameView(view, again);
    // The matrix is not among the compared settings, so its 16 floats are checked on their own,
    // against a scene that made the moves itself.
    const Scene moved = MovedScene();
    EXPECT_EQ(std::memcmp(restored.GetViewMatrix().Data(), moved.GetViewMatrix().Data(),
                          16 * sizeof(float)),
              0);
}

// A table of points a file or the editor brought is part of the view, and shows again when it is
// applied; views without one keep their numbered table.
TEST(ViewFile, KeepsATableOfPointsAndShowsItAgain) {
    // The table has a fractional value, 200.25, and colours that differ in all but the green
    // channel, so swapped or rounded numbers would be noticed.
    Scene scene;
    scene.BuildTransferFunction();
    const PointTable table("mine", {{60.0, 0.0f, Vector3(1.0f, 0.5f, 0.0f)},
                                    {200.25, 0.75f, Vector3(0.0f, 0.5f, 1.0f)}});
    scene.ShowPoints(table);
    const ViewSettings read = ViewFile::FromText(ViewFile::ToText(scene.CaptureView()));
    ASSERT_TRUE(read.points);
    EXPECT_EQ(*read.points, table);

    Scene restored;
    restored.BuildTransferFunction();
    restored.ApplyView(read);
    // Reading the points back is not enough: the scene must also show them, hold the table still,
    // and have filled it with the same bytes as the first scene.
    ASSERT_TRUE(restored.ShownPoints());
    EXPECT_TRUE(restored.TableHoldsStill());
    EXPECT_EQ(std::memcmp(restored.TransferFunction().get(), scene.TransferFunction().get(),
                          Scene::TransferFunctionFloats * sizeof(float)),
              0);
    // A scene on a numbered table must not come back with points.
    EXPECT_FALSE(ViewFile::FromText(ViewFile::ToText(MovedScene().CaptureView())).points);
}

// Views saved before the slice views have neither field: they read as the single view with the
// crosshair at the volume's centre.
TEST(ViewFile, KeepsTheLayoutAndTheCrosshairAndOlderViewsMeanTheDefaults) {
    ViewSettings view = MovedScene().CaptureView();
    view.layout = ViewLayout::Coronal;
    // A 0 and a number above 255 are both legal positions, so neither may be taken for an unset or
    // overflowing one.
    view.crosshair = std::array<int, 3>{7, 0, 300};
    const ViewSettings read = ViewFile::FromText(ViewFile::ToText(view));
    ExpectSameView(view, read);
    EXPECT_EQ(read.layout, ViewLayout::Coronal);
    EXPECT_EQ(read.crosshair, view.crosshair);

    // Imitates an older file by cutting the fields out of fresh text. Each cut takes the comma in
    // front along, which keeps the rest valid JSON.
    std::string older = ViewFile::ToText(MovedScene().CaptureView());
    for (const char* field : {",\n  \"crosshair\": null", ",\n  \"layout\": \"single\""}) {
        const std::size_t at = older.find(field);
        // Stops the test if the writer's spacing or order changes, since erasing at npos would
        // throw.
        ASSERT_NE(at, std::string::npos) << field << " in " << older;
        older.erase(at, std::string(field).size());
    }
    ASSERT_EQ(older.find("layout"), std::string::npos);
    const ViewSettings oldRead = ViewFile::FromText(older);
    EXPECT_EQ(oldRead.layout, ViewLayout::Single);
    EXPECT_FALSE(oldRead.crosshair.has_value());
}

// The slice views' own window comes back to the last bit; a view saved before it had one reads as
// none, and a window of no width is refused.
TEST(ViewFile, KeepsTheSliceWindowAndOlderViewsHaveNone) {
    ViewSettings view = MovedScene().CaptureView();
    view.sliceWindow = WindowLevel::FromEnds(-160.25, 240.125);
    const ViewSettings read = ViewFile::FromText(ViewFile::ToText(view));
    ExpectSameView(view, read);
    ASSERT_TRUE(read.sliceWindow);
    EXPECT_EQ(read.sliceWindow->Level(), view.sliceWindow->Level());
    EXPECT_EQ(read.sliceWindow->Width(), view.sliceWindow->Width());

    // Starts from a view without a slice window, so the field is a plain null that can be cut as
    // one fixed string.
    std::string older = ViewFile::ToText(MovedScene().CaptureView());
    const std::string field = ",\n  \"sliceWindow\": null";
    const std::size_t at = older.find(field);
    ASSERT_NE(at, std::string::npos) << older;
    older.erase(at, field.size());
    ASSERT_EQ(older.find("sliceWindow"), std::string::npos);
    EXPECT_FALSE(ViewFile::FromText(older).sliceWindow);

    std::string flat = ViewFile::ToText(view);
    // Searches from "sliceWindow" onward, because "width" is also a key of the exact window.
    const std::size_t width = flat.find("\"width\"", flat.find("\"sliceWindow\""));
    ASSERT_NE(width, std::string::npos);
    // The quoted key is 7 characters and the colon 1, so the text goes in right after the colon:
    // "width": 0, "w": followed by the old number. The width becomes 0 and the JSON stays valid.
    flat.insert(width + 8, " 0, \"w\":");
    try {
        ViewFile::FromText(flat);
        ADD_FAILURE() << "accepted a slice window of no width";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("\"sliceWindow\""), std::string::npos)
            << error.what();
    }
}

// Views saved before the pan have no framing: they read as neither magnified nor panned.
TEST(ViewFile, KeepsThePanAndOlderViewsMeanNone) {
    Scene scene;
    scene.BuildTransferFunction();
    scene.SetZoom(12.0f);
    scene.Pan(-40, 25, 800, 600);
    const ViewSettings view = scene.CaptureView();
    // Makes sure the view differs from the defaults; otherwise the comparison could pass even if
    // the framing were never stored.
    ASSERT_GT(view.magnification, 1.0f);
    ASSERT_NE(view.pan[0], 0.0f);
    ExpectSameView(view, ViewFile::FromText(ViewFile::ToText(view)));

    std::string older = ViewFile::ToText(view);
    const std::size_t start = older.find(",\n  \"framing\": {");
    ASSERT_NE(start, std::string::npos) << older;
    // The framing object spans several lines and closes with a brace indented by two spaces. That
    // closing text, line break included, is 4 characters long, hence the + 4 when erasing.
    const std::size_t end = older.find("\n  }", start);
    older.erase(start, end + 4 - start);
    ASSERT_EQ(older.find("pan"), std::string::npos) << older;
    const ViewSettings oldRead = ViewFile::FromText(older);
    EXPECT_EQ(oldRead.magnification, 1.0f);
    EXPECT_EQ(oldRead.pan, (std::array<float, 2>{0.0f, 0.0f}));
    // Applied to the scene that is still magnified and panned, so the defaults must overwrite its
    // framing and not merely leave it unchanged.
    scene.ApplyView(oldRead);
    EXPECT_EQ(scene.GetFraming().Magnification(), 1.0f);
    EXPECT_EQ(scene.GetFraming().Pan(), (std::array<float, 2>{0.0f, 0.0f}));
}

// The animated table depends on where the sweep has been; a restored one goes on from there.
TEST(ViewFile, TheRestoredSweepGoesOnAsTheSavedOneWould) {
    Scene saved;
    boost::shared_array<float> savedTable = saved.BuildTransferFunction();
    saved.PlaySweepFor(9.0f);
    Scene restored;
    // The handle is taken before the view is applied, so the final comparison also needs ApplyView
    // to go on using the same storage.
    boost::shared_array<float> restoredTable = restored.BuildTransferFunction();
    restored.ApplyView(saved.CaptureView());
    // Forty frames of 0.05 s make 2 s more of the sweep. Both scenes take identical steps, so the
    // clock, its direction and the kept alphas must all match for the tables to stay equal.
    for (int frame = 0; frame < 40; ++frame) {
        saved.AnimateTransferFunction(0.05f);
        restored.AnimateTransferFunction(0.05f);
    }
    for (int index = 0; index < Scene::TransferFunctionFloats; ++index) {
        ASSERT_EQ(restoredTable[index], savedTable[index]) << "entry " << index;
    }
}

TEST(ViewFile, ARequestAppliesTheViewThenItsOptions) {
    // The request sets a height but no width, so the width comes from the view (640) while the
    // option wins for the height (300 over 480).
    ViewRequest request;
    request.view = MovedScene().CaptureView();
    request.view->width = 640;
    request.view->height = 480;
    request.height = 300;
    request.table = TransferTable::MaximumIntensity;
    request.zoom = 2.0f;
    EXPECT_EQ(request.Width(), 640);
    EXPECT_EQ(request.Height(), 300);
    Scene scene;
    scene.BuildTransferFunction();
    request.ApplyTo(scene);
    // The table and the zoom options replace what the view brought, which requires the view to be
    // applied first. The density window has no option here and stays the view's.
    EXPECT_EQ(scene.GetTable(), TransferTable::MaximumIntensity);
    EXPECT_EQ(scene.GetCamera().Distance(), 1.0f);
    EXPECT_EQ(scene.GetDensityWindowMin(), request.view->densityWindowMin);
    // With neither a view nor options the size falls back to 800 by 600.
    EXPECT_EQ(ViewRequest().Width(), 800);
    EXPECT_EQ(ViewRequest().Height(), 600);
}

TEST(ViewFile, TextsThatMakeNoViewAreRefusedWithOneLine) {
    const std::string good = ViewFile::ToText(MovedScene().CaptureView());
    // Works on a fresh copy for each case, so faults do not add up. If the searched text is absent
    // it records a failure and returns the good text, which avoids calling replace at npos.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Several cases put a bad value before the real one and push that onto an unused key, as in
    // "distance": 9, "x": followed by the old number, so the test need not know it. Others slip an
    // extra number into a list, giving "size" or "pan" three entries. A bad points table must
    // report the field's name followed by the table reader's own reason.
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"", "not JSON"},
        {"{\"size\": [800, 600]}", "not a view"},
        {replaced("\"version\": 1", "\"version\": 2"), "newer"},
        {replaced("\"size\": [", "\"size\": [0, "), "\"size\""},
        {replaced("\"table\": 4", "\"table\": 7"), "\"table\""},
        {replaced("\"points\": null", "\"points\": {\"RGBPoints\": [0, 1, 1, 1]}"),
         "\"points\": no \"Points\""},
        {replaced("\"steps\": 975", "\"steps\": 1001"), "\"steps\""},
        {replaced("\"steps\": 975", "\"steps\": 2.5"), "\"steps\""},
        {replaced("\"paused\": true", "\"paused\": 1"), "\"paused\""},
        {replaced("\"distance\": ", "\"distance\": 9, \"x\": "), "\"distance\""},
        {replaced("\"camera\": {", "\"cam\": {"), "\"camera\""},
        {replaced("\"alpha\": [", "\"alpha\": [0.5, "), "\"alpha\""},
        {replaced("\"sweepSeconds\": ", "\"sweepSeconds\": -1, \"x\": "), "\"sweepSeconds\""},
        {replaced("\"layout\": \"single\"", "\"layout\": \"triple\""), "\"layout\""},
        {replaced("\"layout\": \"single\"", "\"layout\": 2"), "\"layout\""},
        {replaced("\"crosshair\": null", "\"crosshair\": [1, 2]"), "\"crosshair\""},
        {replaced("\"crosshair\": null", "\"crosshair\": [1, -2, 3]"), "\"crosshair\""},
        {replaced("\"crosshair\": null", "\"crosshair\": [1, 2.5, 3]"), "\"crosshair\""},
        {replaced("\"exactWindow\": null", "\"exactWindow\": {\"level\": 40, \"width\": 0}"),
         "\"exactWindow\""},
        {replaced("\"exactWindow\": null", "\"exactWindow\": {\"level\": 40}"), "\"width\""},
        {replaced("\"min\": ", "\"min\": -5000, \"x\": "), "\"min\""},
        {replaced("\"magnification\": ", "\"magnification\": 11, \"x\": "), "\"magnification\""},
        {replaced("\"magnification\": ", "\"magnification\": 0.5, \"x\": "), "\"magnification\""},
        {replaced("\"pan\": [", "\"pan\": [1, "), "\"pan\""},
    };
    // Each case must throw std::runtime_error; another exception type would escape the handler and
    // fail the test as a whole.
    for (const auto& badCase : cases) {
        try {
            ViewFile::FromText(badCase.text);
            ADD_FAILURE() << "accepted: " << badCase.text.substr(0, 200);
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(badCase.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(ViewFile, SavesUnderAFreshNameAndReadsFilesOnly) {
    Testing::TemporaryWorkingDirectory directory;
    std::tm time{};
    // Value-initialised so that the fields not set below are zero. The year counts from 1900 and
    // the month from 0, giving 2026 and December.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 16;
    time.tm_hour = 20;
    time.tm_min = 5;
    time.tm_sec = 9;
    EXPECT_EQ(ViewFile::NameFor(time), "corvane-view-20261216-200509.json");
    const ViewSettings view = MovedScene().CaptureView();
    EXPECT_EQ(ViewFile::Save(".", time, view).filename(), "corvane-view-20261216-200509.json");
    // The repeated second must yield a new file. Reading that one back shows that the suffixed
    // file holds a complete view.
    EXPECT_EQ(ViewFile::Save(".", time, view).filename(), "corvane-view-20261216-200509-2.json");
    ExpectSameView(view, ViewFile::Read("corvane-view-20261216-200509-2.json"));
    for (const char* path : {"absent.json", "."}) {
        try {
            ViewFile::Read(path);
            ADD_FAILURE() << "read " << path;
        } catch (const std::runtime_error& error) {
            // Position 0 restricts rfind to the start, so the message has to begin with the kind
            // of file and its path.
            EXPECT_EQ(std::string(error.what()).rfind(std::string("view file ") + path, 0), 0u)
                << error.what();
        }
    }
}

} // namespace
} // namespace Corvane
