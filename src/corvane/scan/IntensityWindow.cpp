/*
 * Chooses the range of source values to spread over bytes and maps single values into it. The
 * range comes from fixed Hounsfield units, from the text after --window or from quantiles of the
 * scan, and each way ends in the constructor that checks it. For quantiles, FromQuantiles works
 * out which ranks it needs, OrderStatistics finds the values at those ranks through histogram
 * passes, and the result is interpolated between neighbours.
 */
#include "IntensityWindow.h"

#include "ImportError.h"

#include "corvane/volume/NamedWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace Corvane {

namespace {

// The ranks-th smallest values (ranks counted from 0) among those from low to high, without
// sorting a copy of everything: one histogram narrows the search for every rank to the values of
// one bin; the bins few enough to select from are gathered in one more pass, the others narrowed
// again. Passes over the values, not ranks, set the cost: a window's four ranks take two or three.
template <typename Value>
std::vector<double> OrderStatistics(const Value* values, std::size_t count, double low, double high,
                                    const std::vector<std::size_t>& ranks) {
    const std::size_t binCount = 4096;
    const std::size_t fewEnough = std::size_t(1) << 20;
    std::vector<double> found(ranks.size(), low);
    // With a single distinct value each rank is that value, so found is already right. This also
    // ends the narrowing once a bin holds one value many times, and keeps the division below from
    // dividing by zero.
    if (!(low < high)) {
        return found;
    }
    const double binsPerUnit = binCount / (high - low);
    const auto binOf = [&](double value) {
        // The highest value would land one past the end: from 0 to 1024 there are 4 bins per unit,
        // so 1024 gives 4096 and is moved back to bin 4095.
        return std::min(binCount - 1, static_cast<std::size_t>((value - low) * binsPerUnit));
    };
    // False for NaN, and in a narrowed search for the values outside the bin being searched.
    const auto inRange = [&](double value) { return value >= low && value <= high; };
    std::vector<std::size_t> counts(binCount, 0);
    // Start reversed, so that a bin's first value replaces both. They become the bin's true
    // extremes, and as binOf never decreases, the values between them are exactly that bin's: a
    // rank within the bin stays valid when the search narrows to them.
    std::vector<double> binLows(binCount, high);
    std::vector<double> binHighs(binCount, low);
    for (std::size_t index = 0; index < count; ++index) {
        const double value = values[index];
        if (inRange(value)) {
            const std::size_t bin = binOf(value);
            ++counts[bin];
            binLows[bin] = std::min(binLows[bin], value);
            binHighs[bin] = std::max(binHighs[bin], value);
        }
    }
    // Each rank's bin and its rank among the bin's values.
    std::vector<std::size_t> rankBins(ranks.size());
    std::vector<std::size_t> ranksInBin(ranks.size());
    for (std::size_t which = 0; which < ranks.size(); ++which) {
        std::size_t rank = ranks[which];
        std::size_t bin = 0;
        // With counts 3, 0, 5, rank 4 becomes 1 after the first bin, passes the empty one and
        // stops in the third at rank 1. A rank has to be below the number of values in range, or
        // the walk runs off the end.
        while (counts[bin] <= rank) {
            rank -= counts[bin];
            ++bin;
        }
        rankBins[which] = bin;
        ranksInBin[which] = rank;
    }
    std::vector<std::vector<Value>> gathered(binCount);
    bool gathering = false;
    for (const std::size_t bin : rankBins) {
        // A nonzero capacity marks a bin as wanted, for the pass below and for a second rank in
        // the same bin. A rank's bin holds at least one value, so the reserve does give it
        // capacity.
        if (counts[bin] <= fewEnough && gathered[bin].capacity() == 0) {
            gathered[bin].reserve(counts[bin]);
            gathering = true;
        }
    }
    for (std::size_t index = 0; gathering && index < count; ++index) {
        if (inRange(values[index])) {
            std::vector<Value>& bin = gathered[binOf(values[index])];
            if (bin.capacity() != 0) {
                bin.push_back(values[index]);
            }
        }
    }
    for (std::size_t which = 0; which < ranks.size(); ++which) {
        const std::size_t bin = rankBins[which];
        if (counts[bin] <= fewEnough) {
            std::vector<Value>& inBin = gathered[bin];
            const auto nth = inBin.begin() + static_cast<std::ptrdiff_t>(ranksInBin[which]);
            // Reorders the gathered values but keeps them all, so another rank in the same bin can
            // select from them again.
            std::nth_element(inBin.begin(), nth, inBin.end());
            found[which] = *nth;
        } else {
            found[which] =
                OrderStatistics(values, count, binLows[bin], binHighs[bin], {ranksInBin[which]})
                    .front();
        }
    }
    return found;
}

} // namespace

IntensityWindow::IntensityWindow(double low, double high) : IntensityWindow(low, high, 255) {}

IntensityWindow::IntensityWindow(double low, double high, unsigned char top)
    : m_low(low), m_high(high), m_top(top) {
    // The strict order also keeps the divisor in Map above zero.
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) {
        throw ImportError("a window needs LOW below HIGH");
    }
}

IntensityWindow IntensityWindow::DefaultCt() {
    return IntensityWindow(-1000.0, 500.0, HighestShown);
}

IntensityWindow IntensityWindow::Named(const std::string& name) {
    const std::optional<NamedWindow> window = NamedWindow::Parse(name);
    if (!window) {
        throw ImportError("--window wants bone, soft, brain or LOW,HIGH in Hounsfield units with "
                          "LOW below HIGH, not '" +
                          name + "'");
    }
    // Voxels are compared as floats, and a wider window's width overflows them.
    const double largest = std::numeric_limits<float>::max();
    if (std::abs(window->low) > largest || std::abs(window->high) > largest) {
        throw ImportError("--window " + name + ": beyond any value a scan holds (a float's range)");
    }
    return window->named ? IntensityWindow(window->low, window->high, HighestShown)
                         : IntensityWindow(window->low, window->high);
}

// The fractions have to lie between 0 and 1, so that the ranks fall on existing values.
IntensityWindow IntensityWindow::FromQuantiles(const FiniteValues& values, double lowFraction,
                                               double highFraction) {
    // Has to come first: Count() - 1 below would wrap around for an empty scan.
    if (values.Count() == 0) {
        throw ImportError("the scan holds no finite value");
    }
    // The values either side of each quantile's position, interpolated between.
    const auto position = [&](double fraction) {
        return fraction * static_cast<double>(values.Count() - 1);
    };
    std::vector<std::size_t> ranks;
    for (const double fraction : {lowFraction, highFraction}) {
        const std::size_t below = static_cast<std::size_t>(std::floor(position(fraction)));
        ranks.push_back(below);
        // With 5 values and fraction 0.9 the position is 3.6, giving ranks 3 and 4. At fraction 1
        // the position is 4 and the limit makes both ranks 4.
        ranks.push_back(std::min(below + 1, values.Count() - 1));
    }
    const std::vector<double> statistics = values.Visit([&](const auto* data, std::size_t count) {
        return OrderStatistics(data, count, values.Low(), values.High(), ranks);
    });
    // first is where the fraction's pair starts in ranks: 0 for low, 2 for high. At position 3.6,
    // neighbours 30 and 40 give 30 + 0.6 * 10 = 36.
    const auto quantile = [&](std::size_t first, double fraction) {
        return statistics[first] + (position(fraction) - static_cast<double>(ranks[first])) *
                                       (statistics[first + 1] - statistics[first]);
    };
    double low = quantile(0, lowFraction);
    double high = quantile(2, highFraction);
    if (!(low < high)) {
        low = values.Low();
        high = values.High();
    }
    if (!(low < high)) {
        high = low + 1.0;
    }
    return IntensityWindow(low, high, HighestShown);
}

unsigned char IntensityWindow::Map(double value) const {
    // Written as a negation so that NaN, for which each comparison is false, becomes 0.
    if (!(value > m_low)) {
        return 0;
    }
    if (value >= m_high) {
        return m_top;
    }
    // Only values strictly inside the window get here, so the result stays within 0 to m_top. In
    // the default CT window 0 gives 1000 / 1500 * 254 = 169.3, stored as 169.
    return static_cast<unsigned char>(std::lround((value - m_low) / (m_high - m_low) * m_top));
}

} // namespace Corvane
