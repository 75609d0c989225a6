/*
 * Keeps a single progress line up to date on a terminal. Watch forwards a filter's progress events
 * to Report, which redraws only when the label changes or the percentage grows, and Finish erases
 * the line, at the latest from the destructor.
 */
#include "ProgressReporter.h"

#include <itkCommand.h>
#include <itkProcessObject.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>

namespace Corvane {

bool ProgressReporter::StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

ProgressReporter::ProgressReporter(bool enabled)
    : m_enabled(enabled), m_lineShown(false), m_percent(-1) {}

ProgressReporter::~ProgressReporter() {
    Finish();
}

void ProgressReporter::Watch(itk::ProcessObject& process, const std::string& label) {
    if (!m_enabled) {
        return;
    }
    const itk::ProcessObject* watched = &process;
    // The observer holds plain pointers to the reporter and the process and is not removed here,
    // so the reporter must outlive the runs it watches.
    process.AddObserver(itk::ProgressEvent(), [this, watched, label](const itk::EventObject&) {
        Report(label, static_cast<double>(watched->GetProgress()));
    });
}

void ProgressReporter::Report(const std::string& label, double fraction) {
    if (!m_enabled) {
        return;
    }
    // Truncates, so 100 appears only when the fraction reaches 1.
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0);
    // ITK's threaded filters can report a smaller fraction after a larger one; a bar that runs
    // backwards only confuses.
    if (label == m_label && percent <= m_percent) {
        return;
    }
    m_percent = percent;
    m_label = label;
    std::fprintf(stderr, "\r\033[K%s %3d %%", label.c_str(), percent);
    std::fflush(stderr);
    m_lineShown = true;
}

void ProgressReporter::Finish() {
    if (m_lineShown) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        m_lineShown = false;
        // Lets the same label start again from 0.
        m_percent = -1;
    }
}

} // namespace Corvane
