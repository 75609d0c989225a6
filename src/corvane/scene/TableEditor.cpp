/*
 * Edits a table of colour and opacity points with the mouse, in a panel along the window's lower
 * edge. Open sets the table and the range of values shown; HandleMouse then turns pointer events
 * into grabbed, added and moved points. The rectangles are worked out afresh from the window size
 * on each call, and XOf, YOf, ValueAt and OpacityAt all go through Plot, so the places drawn and
 * the places hit agree. PointPlaces and TitleText read the table without a check, so Open must
 * come before them.
 */
#include "corvane/scene/TableEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Corvane {

// Entries 1 to 4 equal the still tables' bone, skin, fat and muscle colours to the digit.
// SameColour compares exactly, so a point with one of those colours is found here only while the
// numbers match.
const std::array<Vector3, 8> TableEditor::Palette = {
    Vector3(1.0f, 1.0f, 1.0f),    Vector3(0.96f, 0.93f, 0.84f), Vector3(0.93f, 0.72f, 0.6f),
    Vector3(0.95f, 0.84f, 0.52f), Vector3(0.75f, 0.22f, 0.18f), Vector3(0.3f, 0.8f, 0.35f),
    Vector3(0.3f, 0.5f, 1.0f),    Vector3(0.0f, 0.0f, 0.0f)};

namespace {

constexpr int LeftButton = 0;
constexpr int ButtonDown = 0;

// Inside the panel: the title's line at the top, then the plot, the band, the values' line.
const int SideMargin = 12;
const int TitleHeight = 24;
const int LabelHeight = 20;
const int BandHeight = 14;
const int BandGap = 6;
// The panel takes at most this fraction of a short window's height.
const int LeastShareOfHeight = 2;
// Every value a byte can hold.
const std::size_t DensityCount = 256;

bool SameColour(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Six significant digits: 1234567 becomes 1.23457e+06. Without a unit there is no trailing space.
std::string ValueText(double value, const std::string& unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
}

} // namespace

bool TableEditor::Rectangle::Contains(float x, float y) const {
    return x >= static_cast<float>(left) && x <= static_cast<float>(left + width) &&
           y >= static_cast<float>(bottom) && y <= static_cast<float>(bottom + height);
}

TableEditor::TableEditor()
    : m_open(false), m_width(1), m_height(1), m_lowest(0.0), m_highest(1.0),
      m_leftDown(false), m_pointer{-1.0f, -1.0f}, m_changed(false) {}

std::vector<std::size_t> TableEditor::CountDensities(const std::vector<unsigned char>& densities) {
    std::vector<std::size_t> counts(DensityCount, 0);
    for (const unsigned char density : densities) {
        ++counts[density];
    }
    return counts;
}

// Stretches the 256 bins over the mapping's codes, so that bin 255 lands on the highest code: if
// that is 4095, bin 128 stands for code 128 * 4095 / 255, about 2055.5. Fractional bins are
// allowed; HistogramBars uses them for the bars' edges.
double TableEditor::BinValue(double density) const {
    return m_values.ValueOfCode(density * m_values.HighestCode() / (DensityCount - 1));
}

void TableEditor::Open(const PointTable& table, const ValueMapping& values,
                       const std::vector<std::size_t>& densityCounts) {
    m_open = true;
    m_table = table;
    m_values = values;
    m_densityCounts = densityCounts;
    // The range takes in the table's end points as well as the mapping's entries, so points beyond
    // the mapping still get a place in the plot. It counts on the points being in rising order,
    // with at least one present.
    m_lowest = std::min(values.ValueOfEntry(0), table.Points().front().value);
    m_highest = std::max(values.ValueOfEntry(values.Entries() - 1), table.Points().back().value);
    // An empty range would make XOf divide by zero.
    if (!(m_highest > m_lowest)) {
        m_highest = m_lowest + 1.0;
    }
    m_dragged.reset();
    m_changed = false;
}

void TableEditor::Close() {
    m_open = false;
    m_dragged.reset();
}

void TableEditor::Resize(int width, int height) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
}

TableEditor::Rectangle TableEditor::Panel() const {
    return {0, 0, m_width, std::min(PanelHeight, m_height / LeastShareOfHeight)};
}

TableEditor::Rectangle TableEditor::Band() const {
    return {SideMargin, LabelHeight, std::max(m_width - 2 * SideMargin, 1), BandHeight};
}

// Takes what the title, the values' line and the band leave of the panel. A panel 50 high would
// leave 26 - 40 = -14, so the height is held at 1 or more, which also keeps OpacityAt from
// dividing by zero.
TableEditor::Rectangle TableEditor::Plot() const {
    const int bottom = LabelHeight + BandHeight + BandGap;
    const int top = Panel().height - TitleHeight;
    return {SideMargin, bottom, std::max(m_width - 2 * SideMargin, 1), std::max(top - bottom, 1)};
}

float TableEditor::XOf(double value) const {
    const Rectangle plot = Plot();
    return static_cast<float>(plot.left + (value - m_lowest) / (m_highest - m_lowest) * plot.width);
}

// Undoes XOf inside the plot; a pointer past either side gives that end of the range, so a drag
// cannot ask for a value outside it.
double TableEditor::ValueAt(float x) const {
    const Rectangle plot = Plot();
    const double fraction = std::clamp((x - plot.left) / static_cast<double>(plot.width), 0.0, 1.0);
    return m_lowest + fraction * (m_highest - m_lowest);
}

float TableEditor::YOf(float opacity) const {
    const Rectangle plot = Plot();
    return static_cast<float>(plot.bottom) + opacity * static_cast<float>(plot.height);
}

float TableEditor::OpacityAt(float y) const {
    const Rectangle plot = Plot();
    return std::clamp((y - static_cast<float>(plot.bottom)) / static_cast<float>(plot.height), 0.0f,
                      1.0f);
}

// The mouse counts y down from the window's top, the panel up from its bottom: in a window 600
// high, y 590 becomes 10.
TableEditor::Place TableEditor::PointerPlace(const GlutWrapper::MouseState& mouseState) const {
    return {static_cast<float>(mouseState.x), static_cast<float>(m_height - mouseState.y)};
}

std::optional<std::size_t> TableEditor::PointNear(const Place& place) const {
    std::optional<std::size_t> nearest;
    // Starting from the reach rules out points farther away. A point exactly at the reach counts,
    // and of two equally near the later one wins.
    float nearestDistance = PointReach;
    const std::vector<Place> places = PointPlaces();
    for (std::size_t index = 0; index < places.size(); ++index) {
        const float distance = std::hypot(places[index][0] - place[0], places[index][1] - place[1]);
        if (distance <= nearestDistance) {
            nearest = index;
            nearestDistance = distance;
        }
    }
    return nearest;
}

bool TableEditor::HandleMouse(const GlutWrapper::MouseState& mouseState) {
    if (!m_open) {
        return false;
    }
    m_pointer = PointerPlace(mouseState);
    const bool leftDown = mouseState.button == LeftButton && mouseState.state == ButtonDown;
    // Only the change from up to down is a press; further events with the button held carry on the
    // drag instead of adding more points.
    const bool pressed = leftDown && !m_leftDown;
    m_leftDown = leftDown;
    const bool overPanel = Panel().Contains(m_pointer[0], m_pointer[1]);
    // The event that ends a drag counts as handled even when the pointer has left the panel. An
    // event of another button ends a drag too; with no drag, it is handled only as a press over
    // the panel.
    if (!leftDown) {
        const bool wasDragging = m_dragged.has_value();
        m_dragged.reset();
        return wasDragging || (overPanel && mouseState.state == ButtonDown);
    }
    if (pressed && overPanel) {
        Press(m_pointer);
        return true;
    }
    if (m_dragged) {
        m_table->Move(*m_dragged, ValueAt(m_pointer[0]), OpacityAt(m_pointer[1]));
        m_changed = true;
        return true;
    }
    // A drag that began elsewhere stays where it began.
    return false;
}

// A point within reach is grabbed rather than covered by a new one, even if the press falls just
// outside the plot. Otherwise a press in the plot adds a point and grabs it at once, so the same
// press can go on to drag it.
void TableEditor::Press(const Place& place) {
    m_dragged = PointNear(place);
    if (m_dragged || !Plot().Contains(place[0], place[1])) {
        return;
    }
    const double value = ValueAt(place[0]);
    // The new point takes its colour from the table at that value, and its opacity from the
    // pointer's height.
    const PointTable::Rgba there = m_table->At(value);
    m_dragged = m_table->Add({value, OpacityAt(place[1]), Vector3(there[0], there[1], there[2])});
    m_changed = m_dragged.has_value();
}

// Reading clears the flag, so each change is reported once and a second caller would miss it.
bool TableEditor::Changed() {
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

bool TableEditor::RemoveAtPointer() {
    const std::optional<std::size_t> point = m_open ? PointNear(m_pointer) : std::nullopt;
    // Refused during a drag, because m_dragged is an index into the points and removing one could
    // leave it naming another.
    if (!point || m_dragged) {
        return false;
    }
    return m_table->Remove(*point);
}

bool TableEditor::CycleColourAtPointer() {
    const std::optional<std::size_t> point = m_open ? PointNear(m_pointer) : std::nullopt;
    if (!point) {
        return false;
    }
    const Vector3& colour = m_table->Points()[*point].colour;
    const auto current =
        std::find_if(Palette.begin(), Palette.end(),
                     [&colour](const Vector3& entry) { return SameColour(entry, colour); });
    // A colour that is not in the palette goes to entry 0, white; after entry 7, black, the
    // remainder leads back to 0.
    const std::size_t next =
        current == Palette.end()
            ? 0
            : (static_cast<std::size_t>(current - Palette.begin()) + 1) % Palette.size();
    m_table->SetColour(*point, Palette[next]);
    return true;
}

std::vector<TableEditor::Place> TableEditor::PointPlaces() const {
    std::vector<Place> places;
    for (const PointTable::Point& point : m_table->Points()) {
        places.push_back({XOf(point.value), YOf(point.opacity)});
    }
    return places;
}

std::vector<std::array<float, 3>> TableEditor::HistogramBars() const {
    std::size_t most = 0;
    for (const std::size_t count : m_densityCounts) {
        most = std::max(most, count);
    }
    std::vector<std::array<float, 3>> bars;
    if (most == 0) {
        return bars;
    }
    // Heights are logarithmic so that one crowded bin does not flatten the rest: with a largest
    // count of 999999, a count of 999 still reaches half the plot's height. log1p gives an empty
    // bin height 0.
    const double top = std::log1p(static_cast<double>(most));
    const Rectangle plot = Plot();
    for (std::size_t density = 0; density < m_densityCounts.size(); ++density) {
        const double height = std::log1p(static_cast<double>(m_densityCounts[density])) / top;
        // Each bar reaches half a bin to either side of its density, so neighbours meet without
        // gaps. The first and last would stick out by half a bin, hence the limits to the plot's
        // sides below.
        const float left = XOf(BinValue(static_cast<double>(density) - 0.5));
        const float right = XOf(BinValue(static_cast<double>(density) + 0.5));
        bars.push_back({std::max(left, static_cast<float>(plot.left)),
                        std::min(right, static_cast<float>(plot.left + plot.width)),
                        static_cast<float>(plot.bottom + height * plot.height)});
    }
    return bars;
}

std::string TableEditor::LowestText() const {
    return ValueText(m_lowest, m_values.Unit());
}

std::string TableEditor::HighestText() const {
    return ValueText(m_highest, m_values.Unit());
}

std::string TableEditor::TitleText() const {
    return "Table: " + m_table->Name();
}

std::string TableEditor::HintText() {
    return "click add, drag move, Delete remove, k colour, w save";
}

} // namespace Corvane
