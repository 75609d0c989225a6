/*
 * Writes text over a frame in two separate ways. The statistics are composed, placed and drawn in
 * one call, while the status lines go back to the caller as plain strings, to be placed before
 * DrawStatus draws them. Nothing is kept between calls.
 */
#include "corvane/runner/OverlayPainter.h"

#include "corvane/runner/StatisticsText.h"
#include "corvane/runner/TextLayout.h"
#include "corvane/scene/StillTables.h"

#include <string>

namespace Corvane {

const Vector3 OverlayPainter::LabelColour(1.0f, 1.0f, 1.0f);

void OverlayPainter::DrawStatistics(Render& render, const Scene& scene, float elapsedTime,
                                    int right, int bottom) {
    const StatisticsText::Lines lines = StatisticsText::Compose(elapsedTime, scene);
    const int x = right - StatisticsText::RightMargin;
    // LineY is indexed by the same number, so it needs an entry for each line Compose returns.
    for (std::size_t line = 0; line < lines.size(); ++line) {
        render.DrawText(lines[line], x, bottom + StatisticsText::LineY[line], StatisticsTextColor);
    }
}

std::vector<std::string> OverlayPainter::StatusLines(const Scene& scene,
                                                     const std::vector<std::string>& cutLines) {
    std::vector<std::string> lines;
    // At most one table line is added, and shown points take precedence over a numbered table.
    if (scene.ShownPoints()) {
        // Cut before it is copied: a table's name may be megabytes long.
        lines.push_back("Table: " +
                        TextLayout::Drawable(scene.ShownPoints()->Name(), TextLayout::LongestLine));
    } else if (scene.TableHoldsStill()) {
        // Tables count from 0 in the code and from 1 on the screen: value 2 reads "Table 3".
        const int key = static_cast<int>(scene.GetTable()) + 1;
        lines.push_back("Table " + std::to_string(key) + ": " +
                        StillTables::Name(scene.GetTable()));
    }
    if (scene.WindowMoved()) {
        lines.push_back(scene.GetWindowLevel().Text(scene.GetValueMapping().Unit()));
    }
    lines.insert(lines.end(), cutLines.begin(), cutLines.end());
    return lines;
}

void OverlayPainter::DrawStatus(Render& render, const std::vector<TextLayout::Placed>& lines) {
    for (const TextLayout::Placed& line : lines) {
        render.DrawText(line.text, line.x, line.baseline, LabelColour);
    }
}

} // namespace Corvane
