#pragma once

#include <functional>
#include <string>

namespace Corvane {

// Runs work in a process of its own (fork, on POSIX), so that a library that aborts or corrupts
// memory while reading a scan ends only that process. What the work writes to standard error is
// collected, so that a failure can be said in one line; standard output is shared. On Windows the
// work runs in this process, and only its exceptions are caught.
class SeparateProcess {
public:
    struct Outcome {
        bool succeeded = false;
        // Why it failed: the exception's text, or how the process ended and the last line it
        // wrote (an abort's own message); empty on success.
        std::string failure;
        // The rest of what it wrote to standard error (warnings), to pass on.
        std::string errorText;
    };

    static Outcome Run(const std::function<void()>& work);
};

} // namespace Corvane
