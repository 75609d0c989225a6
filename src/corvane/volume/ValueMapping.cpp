/*
 * Converts between codes, values and table entries by straight lines through m_low and m_high. The
 * constructor's check that low is below high keeps the divisions by their difference from dividing
 * by zero.
 */
#include "corvane/volume/ValueMapping.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace Corvane {

ValueMapping::ValueMapping() : ValueMapping(1, 0.0, 255.0, std::string()) {}

ValueMapping::ValueMapping(int bytesPerVoxel, double low, double high, std::string unit)
    : m_bytesPerVoxel(bytesPerVoxel), m_low(low), m_high(high), m_unit(std::move(unit)) {
    // Written as !(low < high) so that NaN ends are refused too.
    if ((bytesPerVoxel != 1 && bytesPerVoxel != 2) || !(low < high)) {
        throw std::invalid_argument("a value mapping needs 1 or 2 bytes and low below high");
    }
}

// Extends the range past high so that byte top still means high: 0 to 80 with top 200 gives a High
// of 102, and code 200 maps back to 80.
ValueMapping ValueMapping::WindowedBytes(double low, double high, int top, std::string unit) {
    const double highestByte = HighestCodeFor(1);
    return ValueMapping(1, low, low + highestByte / top * (high - low), std::move(unit));
}

int ValueMapping::CodesPerEntry() const {
    return (HighestCode() + 1) / Entries();
}

double ValueMapping::PositionScale() const {
    return PositionScale(m_bytesPerVoxel, Entries());
}

// The inner division is whole: two bytes with 4096 entries give 65535 / 16 = 4095.9375.
double ValueMapping::PositionScale(int bytesPerVoxel, int entries) {
    const int highestCode = HighestCodeFor(bytesPerVoxel);
    return static_cast<double>(highestCode) / ((highestCode + 1) / entries);
}

double ValueMapping::ValueOfCode(double code) const {
    return m_low + code / HighestCode() * (m_high - m_low);
}

double ValueMapping::EntryOf(double value) const {
    return (value - m_low) / (m_high - m_low) * HighestCode() / CodesPerEntry();
}

double ValueMapping::ValueOfEntry(double entry) const {
    return ValueOfCode(entry * CodesPerEntry());
}

} // namespace Corvane
