#pragma once

#include "support/XvfbServer.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs the window probe on an X server of its own (so tests running side by side never share a
// pointer or a keyboard focus), reads the lines it prints and drives it with xdotool.
class ProbeSession {
public:
    explicit ProbeSession(const std::vector<std::string>& probeOptions);
    ~ProbeSession();

    ProbeSession(const ProbeSession&) = delete;
    ProbeSession& operator=(const ProbeSession&) = delete;

    // The next unread line that starts with prefix; lines before it are skipped (but kept in
    // Lines()). Empty when none arrives in time or the probe has ended.
    std::string NextLine(const std::string& prefix,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Keeps reading for a while, so that whatever the probe does meanwhile is recorded.
    void ReadFor(std::chrono::milliseconds duration);
    // Every line printed so far, in order.
    const std::vector<std::string>& Lines() const { return m_lines; }
    // The lines read after the first `from`, that start with prefix.
    std::vector<std::string> LinesSince(std::size_t from, const std::string& prefix) const;

    // Runs xdotool with these arguments on the session's display; returns its standard output.
    // The test fails when xdotool does.
    std::string Xdotool(const std::vector<std::string>& arguments);
    // The probe's window, or the popup menu while it is shown ("" when it is not).
    std::string ProbeWindow();
    std::string VisibleMenuWindow();

    // Waits for the probe to end on its own; returns its wait status, or -1 on timeout.
    int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    void StartProbe(const std::vector<std::string>& probeOptions);
    // Reads what is available within the timeout; false once the probe's output has ended.
    bool ReadSome(std::chrono::milliseconds timeout);

    Corvane::Testing::XvfbServer m_server;
    pid_t m_probe = -1;
    int m_output = -1;
    std::string m_partialLine;
    std::vector<std::string> m_lines;
    std::size_t m_nextLine = 0;
};
