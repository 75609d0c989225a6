#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace Corvane::Testing {

namespace {

const int StartTimeoutMilliseconds = 30000;

// Xvfb writes the display number and a line break to the descriptor once it accepts clients.
std::string ReadDisplayNumber(int descriptor) {
    std::string number;
    char character = '\0';
    while (true) {
        pollfd request{descriptor, POLLIN, 0};
        if (poll(&request, 1, StartTimeoutMilliseconds) <= 0 ||
            read(descriptor, &character, 1) != 1) {
            break;
        }
        if (character == '\n') {
            return number;
        }
        if (std::isdigit(static_cast<unsigned char>(character)) == 0) {
            break;
        }
        number.push_back(character);
    }
    throw std::runtime_error("Xvfb did not report a display number");
}

} // namespace

XvfbServer::XvfbServer() {
    int descriptors[2];
    if (pipe2(descriptors, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    ChildProcess::Options options;
    options.inheritedDescriptor = descriptors[1];
    try {
        m_server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(descriptors[1]),
                                     "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                     "-noreset"},
            options);
    } catch (...) {
        close(descriptors[0]);
        close(descriptors[1]);
        throw;
    }
    // Only the server may hold the write end, or a server that dies would leave the read waiting.
    close(descriptors[1]);
    try {
        m_displayName = ":" + ReadDisplayNumber(descriptors[0]);
    } catch (...) {
        close(descriptors[0]);
        throw;
    }
    close(descriptors[0]);
}

} // namespace Corvane::Testing
