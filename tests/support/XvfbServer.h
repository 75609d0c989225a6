#pragma once

#include "support/ChildProcess.h"

#include <memory>
#include <string>

namespace Corvane::Testing {

// A private X server (Xvfb, 1280 x 1024 x 24) on a display number the server picks itself, so
// tests running side by side never share a screen. Stopped by the destructor.
class XvfbServer {
public:
    XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& DisplayName() const { return m_displayName; }
    std::string DisplayVariable() const { return "DISPLAY=" + m_displayName; }

private:
    std::unique_ptr<ChildProcess> m_server;
    std::string m_displayName;
};

} // namespace Corvane::Testing
