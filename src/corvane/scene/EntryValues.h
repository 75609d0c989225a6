#pragma once

#include <string>

namespace Corvane {

// What the renderer's table entries stand for in the scan's own values: entry i holds the voxels
// of value First() + i * Step(). The default volume's entries are its values, without a unit.
class EntryValues {
public:
    // Entry d is value d, over 256 entries.
    EntryValues();
    // A scan windowed from low to high over the densities 0 to top, in the given unit ("HU" for
    // CT, or empty).
    static EntryValues ForWindow(double low, double high, int top, int entries,
                                 const std::string& unit);

    double Value(double entry) const;
    int Entries() const { return m_entries; }
    // The values of the first and the last entry.
    double First() const { return m_first; }
    double Last() const { return Value(m_entries - 1); }
    const std::string& Unit() const { return m_unit; }

private:
    EntryValues(double first, double step, int entries, const std::string& unit);

    double m_first;
    double m_step;
    int m_entries;
    std::string m_unit;
};

} // namespace Corvane
