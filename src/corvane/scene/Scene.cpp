/*
 * Holds what the 3D view shows: camera and matrices, density window, transfer table, march steps
 * and animation clock. Drags and settings change these fields; camera changes end in
 * UpdateViewFromCamera, and table changes are written into the array that BuildTransferFunction
 * handed out. The value mapping and start window give the entries their meaning, so they are set
 * before that array is built. While a still table or points are shown, the animated table waits in
 * m_animatedTable and is copied back when the animation returns.
 */
#include "corvane/scene/Scene.h"

#include "corvane/platform/FilePath.h"
#include "corvane/platform/ResourceFile.h"
#include "corvane/scene/StillTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Corvane {

// The animated table has the first colour when the clock is at 0 and the second when it is at its
// full length.
const Vector3 TransferFunctionStartColor(1.0f, 0.0f, 0.0f);
const Vector3 TransferFunctionEndColor(0.0f, 0.0f, 1.0f);

namespace {

// GLUT's button and state values; the scene stays free of GLUT headers.
constexpr int LeftButton = 0;
constexpr int MiddleButton = 1;
constexpr int ButtonDown = 0;

const char* const VolumeFileName = "data\\VisMale.raw";

// What one call of the matching Increase or Decrease method adds or takes away.
const float StepChange = 0.0001f;
const int StepNumberChange = 25;
const float AnimationTimeChange = 0.1f;
const float OrbitDegreesPerSecond = 90.0f;

// The width counts both ends: 255 - 50 + 1 = 206.
const int DefaultWindowWidth = 206;
const int DefaultWindowMin = 50;
const int DefaultWindowMax = 255;

// GLUT reports Shift with its mouse events; the window framework keeps it in the record.
bool TrackballDrag(const GlutWrapper::MouseState& mouseState) {
    return mouseState.shift;
}

// Thrown texts must outlive the throw; each kind of failure keeps its own.
[[noreturn]] void ThrowVolumeNotFound(const std::filesystem::path& path) {
    // The text is thrown as a const char*, so a handler for std::exception does not catch it.
    static std::string text;
    text = "Volume data file not found: " + path.string();
    throw text.c_str();
}

[[noreturn]] void ThrowVolumeTooShort(const std::filesystem::path& path, std::streamoff size,
                                      std::size_t requiredBytes) {
    static std::string text;
    text = "Volume data file too short: " + path.string() + " holds " + std::to_string(size) +
           " bytes, " + std::to_string(requiredBytes) + " needed";
    throw text.c_str();
}

[[noreturn]] void ThrowVolumeNotRegular(const std::filesystem::path& path) {
    static std::string text;
    text = "Volume data file is not a regular file: " + path.string();
    throw text.c_str();
}

// Opening a fifo would wait for a writer forever and a device may never end; only a regular
// file is read. A folder keeps the not-found text it always had.
void RequireRegularVolumeFile(const std::filesystem::path& path) {
    // With an error_code a failed query does not throw; the status it returns decides alone.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        ThrowVolumeNotFound(path);
    }
    if (!std::filesystem::is_regular_file(status)) {
        ThrowVolumeNotRegular(path);
    }
}

// Table ranges are half-open index ranges; the density window may have left the table.
int ClipToTable(int index, int entries) {
    // The result may equal entries, one past the last index, because it also serves as the end of
    // a range; as a start it gives an empty one.
    return std::clamp(index, 0, entries);
}

bool ControlDrag(const GlutWrapper::MouseState& mouseState) {
    return mouseState.control;
}

// The narrowest window a Ctrl drag leaves: two entries of the table.
const double NarrowestWindowEntries = 2.0;

} // namespace

Scene::Scene()
    : m_currentAnimationTime(15.0f), m_animationDirection(1.0f), m_step(0.001f), m_steps(1000),
      m_animationTime(15.0f), m_paused(false), m_table(TransferTable::Animated),
      m_startTable(TransferTable::Animated), m_cameraModelPosition(m_camera.Position()),
      m_densityWindowWidth(DefaultWindowWidth), m_densityWindowMin(DefaultWindowMin),
      m_densityWindowMax(DefaultWindowMax), m_startWindow{DefaultWindowMin, DefaultWindowMax,
                                                          DefaultWindowWidth, std::nullopt},
      m_bboxMin(0.0f, 0.0f, 0.0f), m_bboxMax(1.0f, 1.0f, 1.0f) {
    Matrix4 toCentre;
    toCentre.SetTranslation(Vector3(-0.5f, -0.5f, -0.5f));
    Matrix4 turnAboutY;
    turnAboutY.SetRotationY(180.0f);
    Matrix4 tiltAboutX;
    tiltAboutX.SetRotationX(-90.0f);
    const Matrix4 identity;
    // The rightmost matrix acts first: the unit cube is centred on the origin, then turned about
    // y, then tilted about x, so both turns pivot on its middle.
    m_modelMatrix = identity * (tiltAboutX * turnAboutY) * toCentre;
    // Comes after the model matrix, whose inverse it uses to place the camera in model space.
    UpdateViewFromCamera();
}

boost::shared_array<unsigned char> Scene::LoadVolume(std::size_t requiredBytes) const {
    const std::filesystem::path path = ResourceFile::Locate(NativePath(VolumeFileName));
    RequireRegularVolumeFile(path);
    // Opened at its end, so that tellg gives the file's size; the read below has to seek back
    // first.
    std::ifstream stream(path, std::ios::in | std::ios::binary | std::ios::ate);
    if (!stream) {
        ThrowVolumeNotFound(path);
    }
    const std::streamoff size = stream.tellg();
    // tellg gives -1 on failure. This is tested before the cast to an unsigned type, which would
    // make it a huge size that passes the next check.
    if (size < 0) {
        ThrowVolumeNotFound(path);
    }
    if (static_cast<std::uintmax_t>(size) < requiredBytes) {
        ThrowVolumeTooShort(path, size, requiredBytes);
    }
    // Only what is shown is read; a longer file's tail stays on disk.
    const std::streamsize byteCount = static_cast<std::streamsize>(requiredBytes);
    boost::shared_array<unsigned char> volume(new unsigned char[requiredBytes]);
    stream.seekg(0, std::ios::beg);
    stream.read(reinterpret_cast<char*>(volume.get()), byteCount);
    // A failed read would hand uninitialised bytes to the upload.
    if (!stream || stream.gcount() != byteCount) {
        ThrowVolumeNotFound(path);
    }
    return volume;
}

// The projection's start window for a scan in HU when the caller of SetStartWindow gives none.
const WindowLevel Scene::ProjectionWindow(500.0, 2000.0);

void Scene::SetValueMapping(const ValueMapping& mapping) {
    // The built table is shared with its renderer at its size: another size would have every
    // later write run past its end.
    if (m_transferFunction && mapping.Entries() != m_mapping.Entries()) {
        throw std::logic_error("the table is built for " + std::to_string(m_mapping.Entries()) +
                               " entries; the values it stands for cannot take " +
                               std::to_string(mapping.Entries()));
    }
    m_mapping = mapping;
}

// Carries the default window from byte densities over to this mapping's entries and prepares up to
// two start windows, one for the maximum intensity projection and one for the other tables. Needs
// the mapping set first.
void Scene::SetStartWindow(const ValueMapping& windowedBytes,
                           const std::optional<WindowLevel>& projection) {
    m_scanValues = true;
    // Within the table: a window the scan's range does not reach keeps to the entries there are.
    const auto entry = [&](int density) {
        const double position = m_mapping.EntryOf(windowedBytes.ValueOfCode(density));
        return static_cast<int>(
            std::lround(std::clamp(position, 0.0, static_cast<double>(m_mapping.Entries() - 1))));
    };
    // The upper end stays at least one entry above the lower, even where both clip to the same end
    // of the table.
    const int min = entry(DefaultWindowMin);
    const int max = std::max(min + 1, entry(DefaultWindowMax));
    // The still tables keep to the window's own values, not to the entries nearest them, so that
    // a table file written from those values gives the same table on any scan, whatever its codes;
    // a window reaching past the scan's range stays as it is, in the scan's units.
    const WindowLevel exact = WindowLevel::FromEnds(windowedBytes.ValueOfCode(DefaultWindowMin),
                                                    windowedBytes.ValueOfCode(DefaultWindowMax));
    m_startWindow = {min, max, max - min + 1, exact};
    m_startOtherWindow.reset();
    // The projection's window is put in force only to have it converted to entries and captured;
    // the line after this block puts the ordinary one back.
    if (projection || m_mapping.Unit() == "HU") {
        SetWindowFromLevel(projection.value_or(ProjectionWindow));
        m_startOtherWindow = CurrentWindow();
    }
    SetWindow(m_startWindow);
    // The window of the mode not in force waits here. The ordinary window is in force now, so a
    // projection is to be selected after this call, when SelectTable swaps the two.
    m_otherWindow = m_startOtherWindow;
}

Scene::EntryWindow Scene::CurrentWindow() const {
    return {m_densityWindowMin, m_densityWindowMax, m_densityWindowWidth, m_exactWindow};
}

// Sets the fields only; a still table on screen keeps its old window until it is written again.
void Scene::SetWindow(const EntryWindow& window) {
    m_densityWindowMin = window.min;
    m_densityWindowMax = window.max;
    m_densityWindowWidth = window.width;
    m_exactWindow = window.exact;
}

WindowLevel Scene::GetWindowLevel() const {
    // The exact window comes first because the entries are rounded: reading the window back from
    // them would shift it slightly.
    if (m_exactWindow) {
        return *m_exactWindow;
    }
    return WindowLevel::FromEnds(m_mapping.ValueOfEntry(m_densityWindowMin),
                                 m_mapping.ValueOfEntry(m_densityWindowMax));
}

// The ends are not clipped and may lie outside the table; the exact window is kept beside the
// rounded entries. A window narrower than an entry still spans two: min 10 gives max 11 and width
// 2.
void Scene::SetWindowFromLevel(const WindowLevel& window) {
    const int min = static_cast<int>(std::lround(m_mapping.EntryOf(window.Low())));
    const int max =
        std::max(min + 1, static_cast<int>(std::lround(m_mapping.EntryOf(window.High()))));
    SetWindow({min, max, max - min + 1, window});
}

// The factor that turns steps counted in densities into entries: a table with four times
// TransferFunctionEntries gives 4.
int Scene::EntriesPerDensity() const {
    return m_mapping.Entries() / TransferFunctionEntries;
}

boost::shared_array<float> Scene::BuildTransferFunction() {
    const int floats = 4 * m_mapping.Entries();
    // Each call makes a new array, and later writes go only to that one, so whoever holds an
    // earlier array sees no further changes.
    m_transferFunction.reset(new float[floats]);
    // The animation writes only parts of the alphas, so the rest must start at zero.
    std::fill_n(m_transferFunction.get(), floats, 0.0f);
    if (!m_paused) {
        // Advancing by the clock's own reading: from the starting 15 of 15 it overshoots to 30, is
        // held at 15 and turns back, so the first table shows the full ramp.
        AdvanceClock(m_currentAnimationTime);
        WriteAnimatedTable();
    }
    // The animated table is written first and set aside, so it is there to return to from a still
    // one.
    if (TableHoldsStill()) {
        KeepAnimatedTable();
        WriteStillTable();
    }
    return m_transferFunction;
}

void Scene::AnimateTransferFunction(float elapsedTime) {
    // The clock stands still along with the table, so the animation later goes on from where it
    // was.
    if (m_paused || TableHoldsStill()) {
        return;
    }
    AdvanceClock(elapsedTime);
    WriteAnimatedTable();
}

void Scene::SelectTable(TransferTable table) {
    const bool projecting = m_table == TransferTable::MaximumIntensity;
    // The projection has a window of its own, swapped in or out only when the choice crosses
    // between it and the other tables. Changing among the others carries the window along.
    if (m_otherWindow && projecting != (table == TransferTable::MaximumIntensity)) {
        const EntryWindow left = CurrentWindow();
        SetWindow(*m_otherWindow);
        m_otherWindow = left;
    }
    WriteSelectedTable(table);
}

void Scene::WriteSelectedTable(TransferTable table) {
    // Asked before m_table and m_points change, since the answer depends on both.
    const bool wasStill = TableHoldsStill();
    m_table = table;
    m_points.reset();
    if (!m_transferFunction) {
        return;
    }
    // Only on leaving the animation: after that the array holds a still table, which would
    // overwrite the kept one.
    if (!wasStill && TableHoldsStill()) {
        KeepAnimatedTable();
    }
    if (TableHoldsStill()) {
        WriteStillTable();
    } else if (wasStill) {
        std::copy(m_animatedTable.begin(), m_animatedTable.end(), m_transferFunction.get());
    }
}

// The animation only ever clears and ramps parts of its table, so what it wrote earlier (above
// the window's width, say) is part of what it shows; it is kept while a still table is shown.
void Scene::KeepAnimatedTable() {
    m_animatedTable.assign(m_transferFunction.get(),
                           m_transferFunction.get() + 4 * m_mapping.Entries());
}

TransferTable Scene::GetTable() const {
    return m_table;
}

bool Scene::TableHoldsStill() const {
    // Points hold still even when m_table says Animated.
    return m_points || m_table != TransferTable::Animated;
}

void Scene::SetStartTable(TransferTable table) {
    m_startTable = table;
    m_startPoints.reset();
    SelectTable(table);
}

void Scene::ShowPoints(const PointTable& table) {
    // Must come before m_points is set, because from then on TableHoldsStill is true and the
    // animated table would go unsaved. m_table is left alone, so SelectTable still knows which
    // mode's window is in force.
    if (!TableHoldsStill() && m_transferFunction) {
        KeepAnimatedTable();
    }
    m_points = table;
    if (m_transferFunction) {
        WriteStillTable();
    }
}

void Scene::SetStartPoints(const PointTable& table) {
    m_startPoints = table;
    ShowPoints(table);
}

// Points shown are given back as they are, then a still table's own points. Failing both, the
// points are recovered from the array, which must have been built by then.
PointTable Scene::TableAsPoints() const {
    if (m_points) {
        return *m_points;
    }
    if (const std::optional<PointTable> still = StillTablePoints()) {
        return *still;
    }
    return PointTable::FromEntries(StillTables::Name(m_table), m_transferFunction.get(), m_mapping);
}

bool Scene::MaximumIntensityShown() const {
    return !m_points && m_table == TransferTable::MaximumIntensity;
}

TransferTable Scene::StartTableForScan(bool hounsfieldUnits) {
    return hounsfieldUnits ? TransferTable::SkinOverBone : TransferTable::MaximumIntensity;
}

// The default volume takes the window's ends at whole entries; a scan takes them from the exact
// window where there is one.
std::optional<PointTable> Scene::StillTablePoints() const {
    if (!m_scanValues) {
        return StillTables::Points(m_table, m_mapping.ValueOfEntry(m_densityWindowMin),
                                   m_mapping.ValueOfEntry(m_densityWindowMax));
    }
    const WindowLevel window = GetWindowLevel();
    return StillTables::Points(m_table, window.Low(), window.High(),
                               StillTables::AboveWindow::Kept);
}

void Scene::WriteStillTable() {
    if (m_points) {
        m_points->WriteEntries(m_mapping, m_transferFunction.get());
        return;
    }
    // A scan's table follows the window in its values, between its entries; the default volume
    // keeps its table laid over whole entries, as it always was.
    if (m_scanValues) {
        if (const std::optional<PointTable> still = StillTablePoints()) {
            still->WriteEntries(m_mapping, m_transferFunction.get());
            return;
        }
    }
    // Reached by the default volume, and by a scan whose table has no points to offer.
    StillTables::Write(m_table, m_densityWindowMin, m_densityWindowMax, m_mapping.Entries(),
                       m_transferFunction.get());
}

// One colour fills the whole table; the clock's share of its length places it between the two
// ends.
void Scene::WriteAnimatedColour() {
    const float position = m_currentAnimationTime / m_animationTime;
    WriteColour(Lerp(TransferFunctionStartColor, TransferFunctionEndColor, position));
}

void Scene::WriteAnimatedTable() {
    WriteAnimatedColour();
    const double exactPosition = m_currentAnimationTime / m_animationTime;
    // The ramp's end travels from the window's min to its max with the clock: for 50 to 255,
    // halfway gives 152.5, cut to 152.
    const int rampEnd = static_cast<int>(m_densityWindowMin * (1.0 - exactPosition) +
                                         m_densityWindowMax * exactPosition);
    // The order matters: the ramp also writes the window's first entry, which the first clearing
    // then sets to zero. The second clearing runs up to the width used as an index, not to the
    // window's max: in the example from 152 to 205, leaving entries from 206 as they were.
    RampAlpha(m_densityWindowMin, rampEnd);
    ClearAlpha(0, m_densityWindowMin + 1);
    ClearAlpha(rampEnd, m_densityWindowWidth);
}

// Runs back and forth between 0 and m_animationTime. What goes past an end is dropped, not
// reflected: 14.9 plus 0.3 with a length of 15 gives 15 and turns the direction.
void Scene::AdvanceClock(float elapsedTime) {
    m_currentAnimationTime += elapsedTime * m_animationDirection;
    if (m_currentAnimationTime > m_animationTime) {
        m_animationDirection = -1.0f;
        m_currentAnimationTime = m_animationTime;
    } else if (m_currentAnimationTime < 0.0f) {
        m_animationDirection = 1.0f;
        m_currentAnimationTime = 0.0f;
    }
}

void Scene::WriteColour(const Vector3& colour) {
    float* entry = m_transferFunction.get();
    for (int index = 0; index < m_mapping.Entries(); ++index, entry += 4) {
        entry[0] = colour.x;
        entry[1] = colour.y;
        entry[2] = colour.z;
    }
}

// The alpha follows an entry's place in the whole table, not in the window: with 256 entries,
// entry 51 gets 51 / 255 = 0.2 wherever the window starts.
void Scene::RampAlpha(int firstIndex, int endIndex) {
    float* table = m_transferFunction.get();
    const int entries = m_mapping.Entries();
    const double highest = entries - 1;
    for (int index = ClipToTable(firstIndex, entries); index < ClipToTable(endIndex, entries);
         ++index) {
        table[4 * index + 3] = static_cast<float>(index / highest);
    }
}

void Scene::ClearAlpha(int firstIndex, int endIndex) {
    float* table = m_transferFunction.get();
    const int entries = m_mapping.Entries();
    for (int index = ClipToTable(firstIndex, entries); index < ClipToTable(endIndex, entries);
         ++index) {
        table[4 * index + 3] = 0.0f;
    }
}

void Scene::HandleMouse(const GlutWrapper::MouseState& mouseState, float elapsedTime) {
    if (mouseState.state != ButtonDown) {
        return;
    }
    if (mouseState.button == LeftButton) {
        HandleLeftDrag(mouseState, elapsedTime);
    } else if (mouseState.button == MiddleButton) {
        const int dx = mouseState.x - mouseState.previousX;
        const int dy = mouseState.y - mouseState.previousY;
        // Kept for comparison: a drag too small to move the entries leaves the exact window in
        // place, while one that moves them makes it out of date.
        const EntryWindow before = CurrentWindow();
        // Each of the two ignores a drag that goes too far along the other's axis, so most drags
        // change either position or width; at dx = 4 and dy = 4 both act.
        ShiftDensityWindow(dx, dy);
        ResizeDensityWindow(dx, dy);
        if (m_densityWindowMin != before.min || m_densityWindowMax != before.max) {
            m_exactWindow.reset();
            // The default volume's middle drag keeps its picture as it always was: no status.
            m_windowMoved = m_windowMoved || m_scanValues;
        }
        RewriteStillTable();
    }
}

void Scene::RewriteStillTable() {
    // The animated table is left out, as AnimateTransferFunction rewrites it.
    if (TableHoldsStill() && m_transferFunction) {
        WriteStillTable();
    }
}

WindowLevel Scene::Dragged(const WindowLevel& window, int dx, int dy) const {
    // Subtracting the scan's low end turns the value at that entry into a width in the scan's
    // units.
    const double narrowest = m_mapping.ValueOfEntry(NarrowestWindowEntries) - m_mapping.Low();
    return window.Dragged(dx, dy, m_mapping.Low(), m_mapping.High(), narrowest);
}

void Scene::DragWindowLevel(int dx, int dy) {
    // Without movement nothing is marked as moved, and the window is not rounded anew.
    if (dx == 0 && dy == 0) {
        return;
    }
    SetWindowFromLevel(Dragged(GetWindowLevel(), dx, dy));
    m_windowMoved = true;
    RewriteStillTable();
}

void Scene::SetStartSliceWindow(const WindowLevel& window) {
    m_startSliceWindow = window;
    m_sliceWindow = window;
}

WindowLevel Scene::ShownSliceWindow() const {
    // The slices follow the 3D view's window until they have one of their own.
    return m_sliceWindow.value_or(GetWindowLevel());
}

std::array<float, 2> Scene::SliceWindowPositions() const {
    if (!m_sliceWindow) {
        return {static_cast<float>(m_densityWindowMin), static_cast<float>(m_densityWindowMax)};
    }
    // Neither rounded nor clipped, so a position can fall between entries or outside the table.
    return {static_cast<float>(m_mapping.EntryOf(m_sliceWindow->Low())),
            static_cast<float>(m_mapping.EntryOf(m_sliceWindow->High()))};
}

void Scene::DragSliceWindow(int dx, int dy) {
    if (dx != 0 || dy != 0) {
        // The first drag starts from the window on show; from then on the slices keep theirs apart
        // from the 3D view's.
        m_sliceWindow = Dragged(ShownSliceWindow(), dx, dy);
    }
}

void Scene::HandleLeftDrag(const GlutWrapper::MouseState& mouseState, float elapsedTime) {
    // Ctrl is asked first, so a drag with both Ctrl and Shift moves the window and not the camera.
    if (ControlDrag(mouseState)) {
        DragWindowLevel(mouseState.x - mouseState.previousX, mouseState.y - mouseState.previousY);
    } else if (TrackballDrag(mouseState)) {
        m_camera.Trackball(mouseState.x - mouseState.previousX,
                           mouseState.y - mouseState.previousY);
        UpdateViewFromCamera();
    } else {
        OrbitCamera(mouseState, elapsedTime);
    }
}

void Scene::HandleWheel(int notches) {
    m_framing.Zoom(m_camera, notches);
    UpdateViewFromCamera();
}

void Scene::Pan(int dx, int dy, int paneWidth, int paneHeight) {
    // The pan is held by the framing and not by the camera, so the view matrix needs no update.
    m_framing.PanBy(dx, dy, paneWidth, paneHeight);
}

void Scene::FrameBox(const Matrix4& projection, const Vector3& boxMin, const Vector3& boxMax) {
    m_framing.FrameBox(m_camera, projection, m_modelMatrix, boxMin, boxMax);
    UpdateViewFromCamera();
}

void Scene::TurnHorizontally(float degrees) {
    m_camera.TurnObject(Vector3(0.0f, 1.0f, 0.0f), degrees);
    UpdateViewFromCamera();
}

void Scene::TurnVertically(float degrees) {
    m_camera.TurnObject(Vector3(-1.0f, 0.0f, 0.0f), degrees);
    UpdateViewFromCamera();
}

// Puts back camera, framing, windows and table; the march steps, the animation's length, its clock
// and the pause stay as they are.
void Scene::Reset() {
    m_camera.Reset();
    m_framing.Reset();
    UpdateViewFromCamera();
    // The start windows, each for its mode, whichever mode the table was left in.
    SetWindow(m_startWindow);
    m_otherWindow = m_startOtherWindow;
    // WriteSelectedTable, unlike SelectTable, does not swap windows, so a start in the projection
    // has its window put in force here.
    if (m_otherWindow && m_startTable == TransferTable::MaximumIntensity) {
        SetWindow(*m_startOtherWindow);
        m_otherWindow = m_startWindow;
    }
    m_windowMoved = false;
    m_sliceWindow = m_startSliceWindow;
    WriteSelectedTable(m_startTable);
    // After the table, because WriteSelectedTable drops any points.
    if (m_startPoints) {
        ShowPoints(*m_startPoints);
    }
}

ViewSettings Scene::CaptureView() const {
    ViewSettings view;
    view.table = m_table;
    view.points = m_points;
    view.densityWindowMin = m_densityWindowMin;
    view.densityWindowMax = m_densityWindowMax;
    view.densityWindowWidth = m_densityWindowWidth;
    view.exactWindow = m_exactWindow;
    view.sliceWindow = m_sliceWindow;
    view.step = m_step;
    view.steps = m_steps;
    view.animationTime = m_animationTime;
    view.paused = m_paused;
    view.clock = m_currentAnimationTime;
    view.clockDirection = m_animationDirection;
    // The animation's alphas are in the kept copy while a still table is shown and in the live
    // array otherwise. Its colour is not stored, since ApplyView works it out from the clock.
    const float* animated = TableHoldsStill() ? m_animatedTable.data() : m_transferFunction.get();
    if (animated != nullptr) {
        for (int index = 0; index < ViewSettings::TableEntries; ++index) {
            view.animatedAlpha[static_cast<std::size_t>(index)] = animated[4 * index + 3];
        }
    }
    view.cameraPosition = m_camera.Position();
    view.cameraUp = m_camera.Up();
    view.cameraDistance = m_camera.Distance();
    view.magnification = m_framing.Magnification();
    view.pan = m_framing.Pan();
    return view;
}

void Scene::ApplyView(const ViewSettings& view) {
    m_camera.Place(view.cameraPosition, view.cameraUp, view.cameraDistance);
    m_framing.Set(view.magnification, view.pan);
    UpdateViewFromCamera();
    SetWindow(
        {view.densityWindowMin, view.densityWindowMax, view.densityWindowWidth, view.exactWindow});
    // A view from before the slice window keeps the one the slices have.
    if (view.sliceWindow) {
        m_sliceWindow = view.sliceWindow;
    }
    m_step = view.step;
    m_steps = view.steps;
    m_animationTime = view.animationTime;
    m_paused = view.paused;
    m_currentAnimationTime = view.clock;
    m_animationDirection = view.clockDirection;
    m_table = view.table;
    m_points = view.points;
    // Before the table is built the fields are enough, as BuildTransferFunction starts from them.
    if (!m_transferFunction) {
        return;
    }
    // Needs the view's clock and animation length, both set above.
    WriteAnimatedColour();
    for (int index = 0; index < ViewSettings::TableEntries; ++index) {
        m_transferFunction[4 * index + 3] = view.animatedAlpha[static_cast<std::size_t>(index)];
    }
    // The array holds the animated table at this point; it is set aside before the still one
    // overwrites it.
    if (TableHoldsStill()) {
        KeepAnimatedTable();
        WriteStillTable();
    }
}

void Scene::PlaySweepFor(float seconds) {
    const float frame = 1.0f / 60.0f;
    const TransferTable table = m_table;
    const std::optional<PointTable> points = m_points;
    const bool paused = m_paused;
    // Goes through SelectTable, here and on the way back, so that the projection's window is
    // swapped out and in again with its table.
    SelectTable(TransferTable::Animated);
    m_paused = false;
    // Plays in frames rather than one jump, because each frame leaves its traces in the table. The
    // last one is cut to what remains: 0.02 seconds make one frame of 1/60 and one of about
    // 0.0033.
    for (float played = 0.0f; played < seconds; played += frame) {
        AnimateTransferFunction(std::min(frame, seconds - played));
    }
    m_paused = paused;
    SelectTable(table);
    // Selecting the table dropped the points, so they are shown again last.
    if (points) {
        ShowPoints(*points);
    }
}

void Scene::SetZoom(float factor) {
    m_framing.SetZoom(m_camera, factor);
    UpdateViewFromCamera();
}

void Scene::OrbitCamera(const GlutWrapper::MouseState& mouseState, float elapsedTime) {
    const int dx = mouseState.x - mouseState.previousX;
    if (dx == 0) {
        return;
    }
    // Only the direction of the movement counts; the angle comes from the elapsed time, 0.1
    // seconds giving 9 degrees however far the mouse went.
    const float sign = dx > 0 ? 1.0f : -1.0f;
    m_camera.OrbitAboutVertical(elapsedTime * OrbitDegreesPerSecond * sign);
    UpdateViewFromCamera();
}

// Has to follow every change of the camera, or the view matrix and the position in model space go
// stale. The short inverse is valid because the model matrix only turns and moves.
void Scene::UpdateViewFromCamera() {
    m_viewMatrix.SetLookAt(m_camera.Position(), m_camera.Target(), m_camera.Up());
    m_cameraModelPosition = m_modelMatrix.InverseRigid().TransformPoint(m_camera.Position());
}

// The default volume's steps and bounds, scaled to a finer table.
void Scene::ShiftDensityWindow(int dx, int dy) {
    if (dy < -4 || dy > 4) {
        return;
    }
    const int scale = EntriesPerDensity();
    const int top = m_mapping.Entries() - 1;
    // Both ends move together, so the width stays. At scale 1 with top 255 the last step up takes
    // max from 252 to 255, and the last step down takes min from 3 to 0.
    if (dx > 3 && m_densityWindowMax < top - 2 * scale) {
        m_densityWindowMin += 3 * scale;
        m_densityWindowMax += 3 * scale;
    } else if (dx < -3 && m_densityWindowMin > 2 * scale) {
        m_densityWindowMin -= 3 * scale;
        m_densityWindowMax -= 3 * scale;
    }
}

void Scene::ResizeDensityWindow(int dx, int dy) {
    if (dx < -4 || dx > 4) {
        return;
    }
    const int scale = EntriesPerDensity();
    const int top = m_mapping.Entries() - 1;
    // A negative dy widens by three densities on each side. Near the top the max moves only as far
    // as the last entry, from 254 to 255 for instance, while the width still grows by the full
    // six, so it need not equal max - min + 1. The min may fall below 0; ClipToTable deals with
    // that when the table is written.
    if (dy < -3 && m_densityWindowWidth < 251 * scale) {
        m_densityWindowWidth += 6 * scale;
        m_densityWindowMin -= 3 * scale;
        m_densityWindowMax +=
            m_densityWindowMax > top - 3 * scale ? top - m_densityWindowMax : 3 * scale;
    } else if (dy > 3 && m_densityWindowWidth > 4 * scale) {
        m_densityWindowWidth -= 6 * scale;
        m_densityWindowMin += 3 * scale;
        m_densityWindowMax -= 3 * scale;
    }
}

bool Scene::CanIncreaseStep() const {
    return m_step < 1.0f;
}
bool Scene::CanDecreaseStep() const {
    return m_step > 0.0f;
}
bool Scene::CanIncreaseStepNumber() const {
    return m_steps < 1000;
}
bool Scene::CanDecreaseStepNumber() const {
    return m_steps > 1;
}
bool Scene::CanIncreaseAnimationTime() const {
    return m_animationTime < 50.0f;
}
bool Scene::CanDecreaseAnimationTime() const {
    return m_animationTime > 1.0f;
}

void Scene::IncreaseStep() {
    if (CanIncreaseStep()) {
        m_step += StepChange;
    }
}

void Scene::DecreaseStep() {
    if (CanDecreaseStep()) {
        m_step -= StepChange;
    }
}

void Scene::IncreaseStepNumber() {
    if (CanIncreaseStepNumber()) {
        m_steps += StepNumberChange;
    }
}

void Scene::DecreaseStepNumber() {
    if (CanDecreaseStepNumber()) {
        m_steps -= StepNumberChange;
    }
}

void Scene::IncreaseAnimationTime() {
    if (CanIncreaseAnimationTime()) {
        m_animationTime += AnimationTimeChange;
    }
}

// A clock left beyond the shortened length is brought back to it by the next AdvanceClock.
void Scene::DecreaseAnimationTime() {
    if (CanDecreaseAnimationTime()) {
        m_animationTime -= AnimationTimeChange;
    }
}

// Stops the clock and the animated table; window changes still rewrite a still table.
void Scene::Pause() {
    m_paused = true;
}
void Scene::Play() {
    m_paused = false;
}
bool Scene::IsPaused() const {
    return m_paused;
}

float Scene::GetStep() const {
    return m_step;
}
int Scene::GetSteps() const {
    return m_steps;
}
float Scene::GetAnimationTime() const {
    return m_animationTime;
}
int Scene::GetDensityWindowMin() const {
    return m_densityWindowMin;
}
int Scene::GetDensityWindowMax() const {
    return m_densityWindowMax;
}
int Scene::GetDensityWindowWidth() const {
    return m_densityWindowWidth;
}
const Camera& Scene::GetCamera() const {
    return m_camera;
}
// Kept from the last UpdateViewFromCamera rather than worked out here.
const Vector3& Scene::GetCameraModelPosition() const {
    return m_cameraModelPosition;
}
const Matrix4& Scene::GetViewMatrix() const {
    return m_viewMatrix;
}
const Matrix4& Scene::GetModelMatrix() const {
    return m_modelMatrix;
}
const Vector3& Scene::GetBboxMin() const {
    return m_bboxMin;
}
const Vector3& Scene::GetBboxMax() const {
    return m_bboxMax;
}

// Only stores the box, in the same space as the unit cube it starts as; neither the camera nor the
// model matrix changes.
void Scene::SetBoundingBox(const Vector3& bboxMin, const Vector3& bboxMax) {
    m_bboxMin = bboxMin;
    m_bboxMax = bboxMax;
}

} // namespace Corvane
