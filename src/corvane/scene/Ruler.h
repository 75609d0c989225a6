#pragma once

#include "corvane/scene/ScanPoint.h"
#include "corvane/scene/SliceOrientation.h"
#include "corvane/volume/Volume.h"

#include <optional>
#include <string>

namespace Corvane {

// A line drawn in a slice view, measured in millimetres from the volume's spacing. There is at
// most one: starting a new one replaces the old.
class Ruler {
public:
    struct Line {
        SliceOrientation orientation;
        ScanPoint from;
        ScanPoint to;
    };

    explicit Ruler(const Volume::Spacing& spacing);

    void Start(SliceOrientation orientation, const ScanPoint& point);
    // Moves the far end; nothing without a line.
    void Extend(const ScanPoint& point);
    void Clear();
    const std::optional<Line>& GetLine() const { return m_line; }
    double LengthMillimetres() const;
    // "42.5 mm"
    std::string LengthText() const;

private:
    Volume::Spacing m_spacing;
    std::optional<Line> m_line;
};

} // namespace Corvane
