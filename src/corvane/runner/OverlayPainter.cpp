#include "corvane/runner/OverlayPainter.h"

#include "corvane/runner/StatisticsText.h"
#include "corvane/scene/StillTables.h"

#include <string>

namespace Corvane {

const Vector3 OverlayPainter::LabelColour(1.0f, 1.0f, 1.0f);

void OverlayPainter::DrawStatistics(Render& render, const Scene& scene, float elapsedTime,
                                    int right, int bottom) {
    const StatisticsText::Lines lines = StatisticsText::Compose(elapsedTime, scene);
    const int x = right - StatisticsText::RightMargin;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        render.DrawText(lines[line], x, bottom + StatisticsText::LineY[line], StatisticsTextColor);
    }
}

int OverlayPainter::DrawStatus(Render& render, const Scene& scene,
                               const std::vector<std::string>& cutLines, int top, int left) {
    int baseline = top - LabelTopMargin;
    if (scene.ShownPoints()) {
        render.DrawText("Table: " + scene.ShownPoints()->Name(), left + LabelLeft, baseline,
                        LabelColour);
        baseline -= LabelSpacing;
    } else if (scene.TableHoldsStill()) {
        const int key = static_cast<int>(scene.GetTable()) + 1;
        render.DrawText("Table " + std::to_string(key) + ": " + StillTables::Name(scene.GetTable()),
                        left + LabelLeft, baseline, LabelColour);
        baseline -= LabelSpacing;
    }
    if (scene.WindowMoved()) {
        render.DrawText(scene.GetWindowLevel().Text(scene.GetValueMapping().Unit()),
                        left + LabelLeft, baseline, LabelColour);
        baseline -= LabelSpacing;
    }
    for (const std::string& line : cutLines) {
        render.DrawText(line, left + LabelLeft, baseline, LabelColour);
        baseline -= LabelSpacing;
    }
    return baseline;
}

} // namespace Corvane
