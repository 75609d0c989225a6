#include "corvane/runner/StatisticsText.h"

#include "corvane/render/BitmapFont.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace Corvane {

const Vector3 StatisticsTextColor(0.0f, 0.0f, 1.0f);

const int StatisticsText::LineY[6] = {85, 70, 55, 40, 25, 10};

namespace {

// Up to digits significant digits, whole numbers from 10^digits on (never an exponent).
std::string Rounded(double value, int digits) {
    char text[48];
    if (std::fabs(value) >= std::pow(10.0, digits)) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
    }
    return text;
}

std::string TakeLine(std::stringstream& stream) {
    std::string line = stream.str();
    stream.str(std::string());
    return line;
}

// The first of the line's forms, from the most exact down, that fits the lines' room beside the
// window's right edge; the shortest when none does. A scan's values in six digits and its unit
// run past the edge, and the window's unit stands in the status line above.
std::string Fitted(const std::string& label, double first, const double* second,
                   const std::string& unit) {
    const std::size_t room =
        static_cast<std::size_t>(StatisticsText::RightMargin / BitmapFont::CharacterWidth);
    std::string line;
    struct Form {
        int digits;
        bool withUnit;
    };
    const Form forms[] = {{6, !unit.empty()}, {6, false}, {5, false}, {4, false}, {3, false}};
    for (const Form& form : forms) {
        line = label + Rounded(first, form.digits) +
               (second != nullptr ? ", " + Rounded(*second, form.digits) : std::string()) +
               (form.withUnit ? " " + unit : std::string());
        if (line.size() <= room) {
            return line;
        }
    }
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
        const double high = window.High();
        lines[4] = Fitted("Density window: ", window.Low(), &high, unit);
        lines[5] = Fitted("Density window width: ", window.Width(), nullptr, unit);
        return lines;
    }
    stream << "Density window: " << windowMin << ", " << windowMax;
    lines[4] = TakeLine(stream);
    stream << "Density window width: " << windowWidth;
    lines[5] = TakeLine(stream);
    return lines;
}

} // namespace Corvane
