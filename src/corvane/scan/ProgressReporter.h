#pragma once

#include <string>

namespace itk {
class ProcessObject;
}

namespace Corvane {

// Shows how far long steps have come, as one line on standard error that rewrites itself; silent
// unless enabled (the tool enables it when standard error is a terminal).
class ProgressReporter {
public:
    // Whether progress lines would reach a person: tools enable reporting only then.
    static bool StandardErrorIsTerminal();

    explicit ProgressReporter(bool enabled);
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // Reports the progress of an ITK filter or reader under the label while it runs.
    void Watch(itk::ProcessObject& process, const std::string& label);
    void Report(const std::string& label, double fraction);
    // Clears the line.
    void Finish();

private:
    bool m_enabled;
    bool m_lineShown;
    std::string m_label;
    int m_percent;
};

} // namespace Corvane
