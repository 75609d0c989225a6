#pragma once

#include <cstddef>
#include <string>

namespace Corvane {

// The range of source values spread over the bytes 0 to 255: Low and below become 0, High and above
// 255, linearly in between, rounded to the nearest byte.
class IntensityWindow {
public:
    // Throws ImportError unless low < high, both finite.
    IntensityWindow(double low, double high);

    // Hounsfield units from -1000 to 2000: air stays below the viewer's default density window
    // while skin and bone lie within it.
    static IntensityWindow DefaultCt();
    // "bone", "soft", "brain" or "LOW,HIGH" in Hounsfield units; throws ImportError otherwise.
    static IntensityWindow Named(const std::string& name);
    // From the lowFraction to the highFraction quantile of the finite values (linear between the
    // two nearest order statistics); NaNs are ignored. When the two coincide the window widens to
    // the values' full range, and when all values are equal to just above them. Throws ImportError
    // when no value is finite.
    static IntensityWindow FromQuantiles(const float* values, std::size_t count, double lowFraction,
                                         double highFraction);

    double Low() const { return m_low; }
    double High() const { return m_high; }
    unsigned char Map(double value) const;

private:
    double m_low;
    double m_high;
};

} // namespace Corvane
