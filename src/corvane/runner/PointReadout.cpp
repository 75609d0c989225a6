/*
 * Describes the voxel under the pointer, or else the crosshair's, as lines of text. Update finds
 * the point, lets the source place it in the scan, reads the few codes around it and turns their
 * weighted mean into a value. Two things are remembered: m_described, by which Stale tells whether
 * the text still fits, and m_block with m_codes, which spare a read while the block stays the
 * same. A block holds indices only, so Forget has to be called when the volume's codes change.
 */
#include "corvane/runner/PointReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Corvane {

namespace {

bool HasSliceView(const LinkedViews& views) {
    for (const ViewportLayout::Pane& pane : views.Panes()) {
        if (pane.slice) {
            return true;
        }
    }
    return false;
}

// Enough decimals to tell two neighbouring codes apart, at most six.
int DecimalsFor(const ValueMapping& mapping) {
    // Values 0 to 1 over a highest code of 255 step by about 0.0039, whose -log10 is 2.41, so
    // three decimals; 0 to 255 steps by 1 and needs none.
    const double codeStep = (mapping.High() - mapping.Low()) / mapping.HighestCode();
    // Written as a negation so that NaN also ends up here, before the logarithm.
    if (!(codeStep > 0.0) || codeStep >= 1.0) {
        return 0;
    }
    return std::min(6, static_cast<int>(std::ceil(-std::log10(codeStep))));
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // "-0" says nothing more than "0".
    return std::string(text) == "-0" ? "0" : text;
}

ScanPoint Rounded(const ScanPoint& point) {
    return {std::round(point[0]), std::round(point[1]), std::round(point[2])};
}

} // namespace

PointReadout::Block PointReadout::Around(const std::array<double, 3>& point,
                                         const Volume::Size& size) {
    Block block{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Needs at least one voxel along each axis, since the unsigned size would wrap at 0.
        const double last = static_cast<double>(size[axis] - 1);
        const double below = std::floor(std::clamp(point[axis], 0.0, last));
        block.first[axis] = static_cast<std::size_t>(below);
        // At the last voxel there is no neighbour to read: with size 10, 3.7 gives first 3 and
        // count 2, while 9 gives first 9 and count 1.
        block.count[axis] = below < last ? 2 : 1;
    }
    return block;
}

double PointReadout::CodeAt(const std::array<double, 3>& point, const Block& block,
                            const std::vector<unsigned>& codes) {
    std::array<double, 3> weightOfSecond{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The second voxel's share is the distance from the first: 3.25 in a block from 3 gives
        // 0.25, leaving 0.75 to the first. An axis with one voxel gives it the full weight.
        weightOfSecond[axis] =
            block.count[axis] < 2
                ? 0.0
                : std::clamp(point[axis] - static_cast<double>(block.first[axis]), 0.0, 1.0);
    }
    double code = 0.0;
    for (std::size_t z = 0; z < block.count[2]; ++z) {
        for (std::size_t y = 0; y < block.count[1]; ++y) {
            for (std::size_t x = 0; x < block.count[0]; ++x) {
                const double weight = (x == 0 ? 1.0 - weightOfSecond[0] : weightOfSecond[0]) *
                                      (y == 0 ? 1.0 - weightOfSecond[1] : weightOfSecond[1]) *
                                      (z == 0 ? 1.0 - weightOfSecond[2] : weightOfSecond[2]);
                // The codes lie x fastest and are packed by the block's own counts, which may be
                // 1. The weights add up to 1, so the result stays within the range of the codes
                // read.
                code += weight * codes[(z * block.count[1] + y) * block.count[0] + x];
            }
        }
    }
    return code;
}

std::vector<std::string> PointReadout::Lines(const std::string& what, double value,
                                             const ValueMapping& mapping,
                                             const std::array<long long, 3>& voxel,
                                             const std::optional<std::array<double, 3>>& patient) {
    std::vector<std::string> lines = {what + ": " + Fixed(value, DecimalsFor(mapping)) +
                                      (mapping.Unit().empty() ? "" : " " + mapping.Unit()) +
                                      " at voxel (" + std::to_string(voxel[0]) + ", " +
                                      std::to_string(voxel[1]) + ", " + std::to_string(voxel[2]) +
                                      ")"};
    if (patient) {
        lines.push_back("LPS (" + Fixed((*patient)[0], 1) + ", " + Fixed((*patient)[1], 1) + ", " +
                        Fixed((*patient)[2], 1) + ") mm");
    }
    return lines;
}

std::optional<PointReadout::Described> PointReadout::DescribedBy(const LinkedViews& views,
                                                                 bool anyLayout) {
    if (!anyLayout && !HasSliceView(views)) {
        return std::nullopt;
    }
    const std::optional<ScanPoint> pointed = views.PointAtPointer();
    const Crosshair::Voxel& crosshair = views.GetCrosshair().Point();
    // Rounding makes moves within one voxel compare equal: 11.8 and 12.4 are both voxel 12, so
    // Stale asks for no new text.
    const ScanPoint point =
        pointed ? Rounded(*pointed)
                : ScanPoint{static_cast<double>(crosshair[0]), static_cast<double>(crosshair[1]),
                            static_cast<double>(crosshair[2])};
    return Described{pointed.has_value(),
                     {static_cast<long long>(point[0]), static_cast<long long>(point[1]),
                      static_cast<long long>(point[2])}};
}

bool PointReadout::Stale(const LinkedViews& views) const {
    // Asked with anyLayout false, so without a slice view only an empty description counts as up
    // to date.
    return !(DescribedBy(views, false) == m_described);
}

void PointReadout::Update(const LinkedViews& views, const IVolumeSource* source,
                          const ValueMapping& mapping, const ReadCodes& read, bool anyLayout) {
    m_described = DescribedBy(views, anyLayout);
    m_lines.clear();
    if (!m_described) {
        return;
    }
    // Taken again unrounded, because the scan's grid may be finer than the volume's and rounding
    // could pick a different scan voxel.
    const std::optional<ScanPoint> pointed = views.PointAtPointer();
    const ScanPoint point = pointed ? *pointed
                                    : ScanPoint{static_cast<double>(m_described->voxel[0]),
                                                static_cast<double>(m_described->voxel[1]),
                                                static_cast<double>(m_described->voxel[2])};
    const std::string what = m_described->underPointer ? "Pointer" : "Crosshair";
    std::array<long long, 3> voxel = m_described->voxel;
    std::optional<std::array<double, 3>> patient;
    // Without a source the value is read at a whole voxel, so CodeAt returns that voxel's own code
    // unmixed.
    ScanPoint readAt = Rounded(point);
    if (source != nullptr) {
        const std::optional<IVolumeSource::Place> place = source->PlaceOf(point);
        if (!place) {
            // m_described stays set, so the text is not stale until the pointer or crosshair
            // reaches another voxel.
            m_lines = {what + ": outside the scan"};
            return;
        }
        voxel = place->voxel;
        patient = place->patient;
        readAt = place->inVolume;
    }
    const Block block = Around(readAt, views.VolumeSize());
    // An empty m_block equals no block, so the first Update and the one after Forget read.
    if (!(m_block == block)) {
        m_codes = read(block);
        m_block = block;
    }
    // The mixing is done on codes, and the mapping is applied once to the result.
    m_lines =
        Lines(what, mapping.ValueOfCode(CodeAt(readAt, block, m_codes)), mapping, voxel, patient);
}

std::string PointReadout::Line() const {
    std::string line;
    for (const std::string& part : m_lines) {
        line += (line.empty() ? "" : ", ") + part;
    }
    return line;
}

void PointReadout::Forget() {
    // Only the codes go; the text stays until the next Update.
    m_block.reset();
    m_codes.clear();
}

} // namespace Corvane
