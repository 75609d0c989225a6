#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvane::Testing {

// A program started with fork and exec, its output going to files. The destructor stops and reaps
// it if it still runs. The child also gets SIGTERM when the test process dies, so a crashed test
// leaves nothing behind.
class ChildProcess {
public:
    struct Options {
        std::filesystem::path workingDirectory;
        // NAME=VALUE entries added to (or replacing those of) the test's own environment.
        std::vector<std::string> environment;
        std::filesystem::path outputFile = "/dev/null";
        std::filesystem::path errorFile = "/dev/null";
        // Descriptor the child inherits (for example a pipe's write end); -1 for none.
        int inheritedDescriptor = -1;
    };

    // arguments[0] is a path or a name looked up in PATH.
    ChildProcess(const std::vector<std::string>& arguments, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Id() const { return m_pid; }
    // Reaps the child if it has ended; never blocks.
    bool HasExited();
    // Waits up to timeout for the end; true when the child has ended.
    bool WaitForExit(std::chrono::milliseconds timeout);
    // The exit code once ended normally; -1 while running or after a signal.
    int ExitCode() const;
    bool WasSignalled() const;
    // The signal that ended the child; 0 while running or after a normal exit.
    int TerminatingSignal() const;
    void Kill();

    // Runs a program to its end and returns its exit code (-1 on a signal or a timeout).
    static int Run(const std::vector<std::string>& arguments, const Options& options,
                   std::chrono::milliseconds timeout);

private:
    pid_t m_pid;
    bool m_exited;
    int m_status;
};

std::string FindProgram(const std::string& name);
std::string ReadFile(const std::filesystem::path& path);

} // namespace Corvane::Testing
