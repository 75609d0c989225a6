/*
 * Keeps a table as points sorted by value and converts between them and the renderer's flat RGBA
 * entries. The constructor refuses points in which Fault finds something wrong, and At relies on
 * that: with at least one point and strictly rising values it can search for the two neighbours
 * and let Blend divide by their distance. WriteEntries samples At at each entry's value, while
 * FromEntries goes the other way and leaves out entries that Straight finds on a line between kept
 * ones. Add, Move and Remove preserve the order that At searches by.
 */
#include "corvane/scene/PointTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace Corvane {

namespace {

// How closely the points FromEntries makes give its entries back.
const float EntryTolerance = 2e-6f;

// Not-a-number fails both comparisons and so counts as outside.
bool WithinUnit(float number) {
    return number >= 0.0f && number <= 1.0f;
}

std::string ValueText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The share is worked out in double before it is narrowed. Between values 100 and 300, value 150
// gives t = 0.25, so opacities 0.2 and 0.6 blend to 0.3. The two values must differ.
PointTable::Rgba Blend(const PointTable::Point& from, const PointTable::Point& to, double value) {
    const float t = static_cast<float>((value - from.value) / (to.value - from.value));
    const Vector3 colour = Lerp(from.colour, to.colour, t);
    return {colour.x, colour.y, colour.z, from.opacity + (to.opacity - from.opacity) * t};
}

PointTable::Rgba Whole(const PointTable::Point& point) {
    return {point.colour.x, point.colour.y, point.colour.z, point.opacity};
}

PointTable::Point EntryPoint(const float* entries, const ValueMapping& values, int entry) {
    const float* rgba = entries + 4 * entry;
    return {values.ValueOfEntry(entry), rgba[3], Vector3(rgba[0], rgba[1], rgba[2])};
}

// Whether the straight line from first to last gives back every entry between them.
bool Straight(const float* entries, const ValueMapping& values, int first, int last) {
    const PointTable::Point from = EntryPoint(entries, values, first);
    const PointTable::Point to = EntryPoint(entries, values, last);
    // Neighbouring entries have nothing between them, so the loop does not run and the line counts
    // as straight.
    for (int entry = first + 1; entry < last; ++entry) {
        const PointTable::Rgba line = Blend(from, to, values.ValueOfEntry(entry));
        for (int channel = 0; channel < 4; ++channel) {
            // The four channels are judged one by one, so a bend in a single colour is enough to
            // need a point.
            if (std::fabs(line[channel] - entries[4 * entry + channel]) > EntryTolerance) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

PointTable::PointTable(const std::string& name, const std::vector<Point>& points)
    : m_name(name), m_points(points) {
    const std::string fault = Fault(points);
    if (!fault.empty()) {
        throw std::invalid_argument(fault);
    }
}

std::string PointTable::Fault(const std::vector<Point>& points) {
    if (points.empty()) {
        return "no points";
    }
    // Returns the first fault met, going point by point, so the text names the lowest place that
    // needs mending.
    for (std::size_t index = 0; index < points.size(); ++index) {
        const Point& point = points[index];
        if (!std::isfinite(point.value)) {
            return "a value is not a finite number";
        }
        const std::string at = " at value " + ValueText(point.value);
        // Beyond a float no scan has values, and the lines between such points overflow.
        if (std::fabs(point.value) > std::numeric_limits<float>::max()) {
            return "a value lies beyond the range of a scan's values (+-3.4e38)" + at;
        }
        // Equal values are refused too, since the line between them would have no length to divide
        // by.
        if (index > 0 && !(point.value > points[index - 1].value)) {
            return "values do not rise" + at;
        }
        if (!WithinUnit(point.opacity)) {
            return "opacity outside 0 to 1" + at;
        }
        if (!WithinUnit(point.colour.x) || !WithinUnit(point.colour.y) ||
            !WithinUnit(point.colour.z)) {
            return "colour outside 0 to 1" + at;
        }
    }
    return std::string();
}

PointTable PointTable::FromEntries(const std::string& name, const float* entries,
                                   const ValueMapping& values) {
    // Greedy: the line from the anchor is stretched entry by entry until it misses one in between.
    // The entry before that was still reached by a good line, so it becomes the next point and
    // anchor. With one colour, alphas 0, 0, 0, 0.5, 1 leave points at entries 0, 2 and 4.
    std::vector<Point> points = {EntryPoint(entries, values, 0)};
    int anchor = 0;
    for (int entry = 2; entry < values.Entries(); ++entry) {
        if (!Straight(entries, values, anchor, entry)) {
            anchor = entry - 1;
            points.push_back(EntryPoint(entries, values, anchor));
        }
    }
    // The anchor is at most the last entry but one, so the last entry is not added twice.
    if (values.Entries() > 1) {
        points.push_back(EntryPoint(entries, values, values.Entries() - 1));
    }
    return PointTable(name, points);
}

void PointTable::WriteEntries(const ValueMapping& values, float* entries) const {
    // The caller provides room for 4 * values.Entries() floats.
    for (int entry = 0; entry < values.Entries(); ++entry) {
        const Rgba rgba = At(values.ValueOfEntry(entry));
        std::copy(rgba.begin(), rgba.end(), entries + 4 * entry);
    }
}

PointTable::Rgba PointTable::At(double value) const {
    // The two end tests take in the end points themselves, so the search below finds a point with
    // another before it. With a single point, one of the two tests already answers.
    if (value <= m_points.front().value) {
        return Whole(m_points.front());
    }
    if (value >= m_points.back().value) {
        return Whole(m_points.back());
    }
    const auto above =
        std::upper_bound(m_points.begin(), m_points.end(), value,
                         [](double wanted, const Point& point) { return wanted < point.value; });
    // A value equal to an inner point's falls at the start of the line above it, t = 0, and gives
    // that point exactly.
    return Blend(*(above - 1), *above, value);
}

std::optional<std::size_t> PointTable::Add(const Point& point) {
    // The first point not below the new value: either the one that already has this value, or the
    // one to insert before.
    const auto place = std::lower_bound(
        m_points.begin(), m_points.end(), point.value,
        [](const Point& existing, double wanted) { return existing.value < wanted; });
    if (!std::isfinite(point.value) || (place != m_points.end() && place->value == point.value)) {
        return std::nullopt;
    }
    Point added = point;
    added.opacity = std::clamp(added.opacity, 0.0f, 1.0f);
    const auto inserted = m_points.insert(place, added);
    return static_cast<std::size_t>(inserted - m_points.begin());
}

void PointTable::Move(std::size_t index, double value, float opacity) {
    // The limits are the doubles right beside the neighbours' values, so a point can come as close
    // as possible without meeting one, and its index stays the same. With points at 10, 20 and 30,
    // moving the middle one to 50 leaves it just below 30. The index must name an existing point.
    const double infinity = std::numeric_limits<double>::infinity();
    const double lowest = index == 0 ? -std::numeric_limits<double>::max()
                                     : std::nextafter(m_points[index - 1].value, infinity);
    const double highest = index + 1 == m_points.size()
                               ? std::numeric_limits<double>::max()
                               : std::nextafter(m_points[index + 1].value, -infinity);
    m_points[index].value = std::clamp(value, lowest, highest);
    m_points[index].opacity = std::clamp(opacity, 0.0f, 1.0f);
}

bool PointTable::Remove(std::size_t index) {
    // At reads the first and last point without asking, so one has to remain.
    if (m_points.size() <= 1 || index >= m_points.size()) {
        return false;
    }
    m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void PointTable::SetColour(std::size_t index, const Vector3& colour) {
    m_points[index].colour = colour;
}

// Compares exactly, without a tolerance; the name counts as well as the points.
bool PointTable::operator==(const PointTable& other) const {
    if (m_name != other.m_name || m_points.size() != other.m_points.size()) {
        return false;
    }
    for (std::size_t index = 0; index < m_points.size(); ++index) {
        const Point& mine = m_points[index];
        const Point& theirs = other.m_points[index];
        if (mine.value != theirs.value || mine.opacity != theirs.opacity ||
            mine.colour.x != theirs.colour.x || mine.colour.y != theirs.colour.y ||
            mine.colour.z != theirs.colour.z) {
            return false;
        }
    }
    return true;
}

} // namespace Corvane
