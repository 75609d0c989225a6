/*
 * Forks the probe with its output tied to a pipe, gathers that output into lines, and runs xdotool
 * as a short-lived child to play the user. Bytes pass through ReadSome into m_partialLine and,
 * once a newline comes, into m_lines. NextLine walks m_lines with the cursor m_nextLine, while
 * LinesSince looks back without moving it. Nothing reads in the background: output is gathered
 * only while NextLine, ReadFor or WaitForExit runs.
 */
#include "ProbeSession.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char* const XdotoolProgram = "xdotool";

[[noreturn]] void ExecOrDie(const std::vector<std::string>& command) {
    // The pointers refer to the strings inside command, which must stay unchanged until execvp
    // replaces the process.
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers the child
    // inherited from the test process.
    _exit(127);
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as "wait for ever".
    return left > 0 ? static_cast<int>(left) : 0;
}

void Stop(pid_t& process) {
    // kill with 0 or -1 would signal a whole group of processes, so -1 marks a probe that is not
    // running.
    if (process > 0) {
        kill(process, SIGTERM);
        waitpid(process, nullptr, 0);
        process = -1;
    }
}

} // namespace

ProbeSession::ProbeSession(const std::vector<std::string>& probeOptions) {
    // GoogleTest's ASSERT macros return from the function, which a constructor does not allow;
    // hence the separate void method.
    StartProbe(probeOptions);
}

ProbeSession::~ProbeSession() {
    // m_server is destroyed after this body, so the probe is gone before its display is.
    Stop(m_probe);
    if (m_output >= 0) {
        close(m_output);
    }
}

void ProbeSession::StartProbe(const std::vector<std::string>& probeOptions) {
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    m_probe = fork();
    ASSERT_GE(m_probe, 0);
    if (m_probe == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        // Standard error joins the same pipe, so that NextLine can find an assertion message too.
        dup2(pipeEnds[1], STDERR_FILENO);
        setenv("DISPLAY", m_server.DisplayName().c_str(), 1);
        std::vector<std::string> command{WINDOW_PROBE_PATH};
        command.insert(command.end(), probeOptions.begin(), probeOptions.end());
        ExecOrDie(command);
    }
    // The pipe reports its end only when no write end is open, so the parent's copy has to go.
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
}

bool ProbeSession::ReadSome(std::chrono::milliseconds timeout) {
    if (m_output < 0) {
        return false;
    }
    pollfd descriptor{m_output, POLLIN, 0};
    if (poll(&descriptor, 1, static_cast<int>(timeout.count())) <= 0) {
        // True means "not ended yet", not "something was read"; the callers' own deadlines stop
        // their loops.
        return true;
    }
    char buffer[4096];
    const ssize_t count = read(m_output, buffer, sizeof buffer);
    if (count <= 0) {
        close(m_output);
        m_output = -1;
        return false;
    }
    for (ssize_t index = 0; index < count; ++index) {
        if (buffer[index] == '\n') {
            // A read may cut a line anywhere: "fra" and then "me 0.016000\n" still give one line,
            // "frame 0.016000".
            m_lines.push_back(m_partialLine);
            m_partialLine.clear();
        } else {
            m_partialLine.push_back(buffer[index]);
        }
    }
    return true;
}

std::string ProbeSession::NextLine(const std::string& prefix, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        // Lines already read are searched before the time is checked, and skipped ones are not
        // offered again.
        for (; m_nextLine < m_lines.size(); ++m_nextLine) {
            if (m_lines[m_nextLine].rfind(prefix, 0) == 0) {
                return m_lines[m_nextLine++];
            }
        }
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || !ReadSome(std::chrono::milliseconds(left))) {
            return "";
        }
    }
}

void ProbeSession::ReadFor(std::chrono::milliseconds duration) {
    const Clock::time_point deadline = Clock::now() + duration;
    while (MillisecondsLeft(deadline) > 0 &&
           ReadSome(std::chrono::milliseconds(MillisecondsLeft(deadline)))) {
    }
}

std::vector<std::string> ProbeSession::LinesSince(std::size_t from,
                                                  const std::string& prefix) const {
    std::vector<std::string> matching;
    for (std::size_t index = from; index < m_lines.size(); ++index) {
        if (m_lines[index].rfind(prefix, 0) == 0) {
            matching.push_back(m_lines[index]);
        }
    }
    return matching;
}

std::string ProbeSession::Xdotool(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const pid_t process = fork();
    if (process == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        setenv("DISPLAY", m_server.DisplayName().c_str(), 1);
        std::vector<std::string> command{XdotoolProgram};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ExecOrDie(command);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t count = 0;
    // Drains the pipe before waitpid; a child blocked on a full pipe would never exit.
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(process, &status, 0);
    const bool searching = !arguments.empty() && arguments[0] == "search";
    // A search that finds nothing exits with 1; that is an answer, not a failure.
    EXPECT_TRUE(WIFEXITED(status) &&
                (WEXITSTATUS(status) == 0 || (searching && WEXITSTATUS(status) == 1)))
        << "xdotool failed, status " << status;
    // Without the trailing newline, a window id can be passed straight back as an argument.
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

std::string ProbeSession::ProbeWindow() {
    return Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Window probe$"});
}

std::string ProbeSession::VisibleMenuWindow() {
    return Xdotool({"search", "--onlyvisible", "--name", "^freeglut menu$"});
}

int ProbeSession::WaitForExit(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (MillisecondsLeft(deadline) > 0) {
        int status = 0;
        if (waitpid(m_probe, &status, WNOHANG) == m_probe) {
            // The probe is reaped here, so the destructor must not signal a process id that may
            // since belong to another process.
            m_probe = -1;
            // Collects what the probe wrote just before it ended and is still in the pipe.
            ReadFor(std::chrono::milliseconds(200));
            return status;
        }
        ReadSome(std::chrono::milliseconds(50));
    }
    return -1;
}
