/*
 * Maps table entries to scan values along a straight line, from a first value and a step.
 */
#include "corvane/scene/EntryValues.h"

namespace Corvane {

namespace {

const int DefaultEntries = 256;

} // namespace

EntryValues::EntryValues() : EntryValues(0.0, 1.0, DefaultEntries, std::string()) {}

EntryValues::EntryValues(double first, double step, int entries, const std::string& unit)
    : m_first(first), m_step(step), m_entries(entries), m_unit(unit) {}

EntryValues EntryValues::ForWindow(double low, double high, int top, int entries,
                                   const std::string& unit) {
    // top must not be 0; from -100 to 300 over 200 the step is 2, and entry 50 stands for 0.
    return EntryValues(low, (high - low) / top, entries, unit);
}

double EntryValues::Value(double entry) const {
    return m_first + entry * m_step;
}

} // namespace Corvane
