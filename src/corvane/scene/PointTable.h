#pragma once

#include "corvane/math/Vector3.h"
#include "corvane/volume/ValueMapping.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// A table as points in the scan's own values, each with an opacity and a colour: straight lines
// between points, the end points' colour and opacity beyond them. Values rise strictly from point
// to point, and there is always at least one. Opacities hold for one reference step of the march,
// like the still tables'.
class PointTable {
public:
    struct Point {
        double value;
        float opacity;
        Vector3 colour;
    };
    using Rgba = std::array<float, 4>;

    // Throws std::invalid_argument with Fault's text when the points make no table.
    PointTable(const std::string& name, const std::vector<Point>& points);
    // Why the points make no table (none, values not rising, opacity or colour outside 0 to 1, a
    // value not finite), or an empty text.
    static std::string Fault(const std::vector<Point>& points);

    // The points at the values of the entries of a renderer's table: as few as give every entry
    // back within a few millionths.
    static PointTable FromEntries(const std::string& name, const float* entries,
                                  const ValueMapping& values);
    // The one way from points to the renderer's table: entry i takes the table at values'
    // value of i, for values.Entries() entries of 4 floats.
    void WriteEntries(const ValueMapping& values, float* entries) const;

    Rgba At(double value) const;
    const std::string& Name() const { return m_name; }
    const std::vector<Point>& Points() const { return m_points; }

    // Edits keep the values rising. Add refuses a value a point already has and returns the new
    // point's index; Move keeps the point between its neighbours and its opacity within 0 to 1;
    // Remove keeps the last point.
    std::optional<std::size_t> Add(const Point& point);
    void Move(std::size_t index, double value, float opacity);
    bool Remove(std::size_t index);
    void SetColour(std::size_t index, const Vector3& colour);

    bool operator==(const PointTable& other) const;

private:
    std::string m_name;
    std::vector<Point> m_points;
};

} // namespace Corvane
