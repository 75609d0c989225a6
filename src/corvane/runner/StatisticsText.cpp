#include "corvane/runner/StatisticsText.h"

#include <sstream>

namespace Corvane {

const Vector3 StatisticsTextColor(0.0f, 0.0f, 1.0f);

const int StatisticsText::LineY[6] = {85, 70, 55, 40, 25, 10};

namespace {

std::string TakeLine(std::stringstream& stream) {
    std::string line = stream.str();
    stream.str(std::string());
    return line;
}

} // namespace

StatisticsText::Lines StatisticsText::Compose(float elapsedTime, const Scene& scene) {
    const float animationTime = scene.GetAnimationTime();
    const float step = scene.GetStep();
    const int steps = scene.GetSteps();
    const int windowWidth = scene.GetDensityWindowWidth();
    const int windowMin = scene.GetDensityWindowMin();
    const int windowMax = scene.GetDensityWindowMax();

    std::stringstream stream;
    Lines lines;
    stream << "Frame time: " << elapsedTime << "s";
    lines[0] = TakeLine(stream);
    stream << "Animation time:" << animationTime << "s";
    lines[1] = TakeLine(stream);
    stream << "Step size: " << step;
    lines[2] = TakeLine(stream);
    stream << "Number of steps: " << steps;
    lines[3] = TakeLine(stream);
    if (scene.ScanValues()) {
        // A scan's window in its own values: the table's entries would mean nothing to the user.
        const WindowLevel window = scene.GetWindowLevel();
        const std::string& unit = scene.GetValueMapping().Unit();
        const std::string unitText = unit.empty() ? std::string() : " " + unit;
        stream << "Density window: " << window.Low() << ", " << window.High() << unitText;
        lines[4] = TakeLine(stream);
        stream << "Density window width: " << window.Width() << unitText;
        lines[5] = TakeLine(stream);
        return lines;
    }
    stream << "Density window: " << windowMin << ", " << windowMax;
    lines[4] = TakeLine(stream);
    stream << "Density window width: " << windowWidth;
    lines[5] = TakeLine(stream);
    return lines;
}

} // namespace Corvane
