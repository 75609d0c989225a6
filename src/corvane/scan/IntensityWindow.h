#pragma once

#include "FiniteValues.h"

#include <cstddef>
#include <string>

namespace Corvane {

// The range of source values spread over the bytes 0 to Top: Low and below become 0, High and
// above Top, linearly in between, rounded to the nearest byte. Top is 255 unless said otherwise.
class IntensityWindow {
public:
    // The highest density the viewer's animated table shows: it leaves 255 transparent, so the
    // windows the program chooses stop here, and what lies above them stays in sight.
    static constexpr unsigned char HighestShown = 254;

    // Throws ImportError unless low < high, both finite.
    IntensityWindow(double low, double high);
    IntensityWindow(double low, double high, unsigned char top);

    // Hounsfield units from -1000 to 500 onto the bytes 0 to 254, made for the viewer's animated
    // table: air (-1000) stays below its density window (50 and up); fat, skin, muscle and brain
    // (-100 to 100) land on 152 to 186, which the sweep shows and hides; bone from 300 on lands on
    // 220 to 254, which the table keeps visible throughout; nothing lands on 255, which the table
    // leaves transparent.
    static IntensityWindow DefaultCt();
    // "bone", "soft", "brain" onto 0 to HighestShown, or "LOW,HIGH" in Hounsfield units onto 0 to
    // 255 (so that 0,255 keeps bytes as they are); throws ImportError otherwise.
    static IntensityWindow Named(const std::string& name);
    // Onto 0 to HighestShown, from the lowFraction to the highFraction quantile of the finite
    // values (linear between the two nearest order statistics); NaNs are ignored. When the two
    // coincide the window widens to the values' full range, and when all values are equal to just
    // above them. Throws ImportError when no value is finite.
    static IntensityWindow FromQuantiles(const FiniteValues& values, double lowFraction,
                                         double highFraction);

    double Low() const { return m_low; }
    double High() const { return m_high; }
    unsigned char Top() const { return m_top; }
    unsigned char Map(double value) const;

private:
    double m_low;
    double m_high;
    unsigned char m_top;
};

} // namespace Corvane
