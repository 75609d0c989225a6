/*
 * Runs a function in a forked child whose standard error is a pipe, and turns the way the child
 * ended into an Outcome. The parent reads the pipe to its end, then reaps the child, then builds
 * the failure text from the exit status and the last line written. That order, and closing the
 * pipe ends not needed on each side, keep the two processes from waiting for each other. On
 * Windows the function is called directly.
 */
#include "corvane/main/SeparateProcess.h"

#include <cstdio>
#include <exception>
#include <iostream>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace Corvane {

namespace {

#ifndef _WIN32
// The child's exit status when the work threw; its text is the last line it wrote.
const int WorkThrew = 1;

// Everything the descriptor gives until the writer closes it.
std::string ReadAll(int descriptor) {
    std::string text;
    char buffer[4096];
    while (true) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        // A signal can interrupt the read before any data came; that is not the end of the stream.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that every writer has closed; on any other error the text gathered so far is
        // returned.
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// Splits off the text's last non-empty line (progress lines end in carriage returns).
std::string TakeLastLine(std::string& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // "10 %\rbad file\n" loses its final break, gives "bad file" and leaves "10 %\r" in text.
    // Without any break left, the whole text is the line and nothing remains.
    const std::string::size_type start = text.find_last_of("\r\n");
    const std::string line = start == std::string::npos ? text : text.substr(start + 1);
    text.resize(start == std::string::npos ? 0 : start + 1);
    return line;
}

[[noreturn]] void RunChild(const std::function<void()>& work, int errorDescriptor) {
    dup2(errorDescriptor, STDERR_FILENO);
    // Standard error now holds the pipe open, so the parent sees its end when the child ends.
    close(errorDescriptor);
    int status = 0;
    try {
        work();
    } catch (const std::exception& failure) {
        std::string text = failure.what();
        for (char& character : text) {
            // Line breaks become spaces so that TakeLastLine gets the whole message back, not just
            // its tail.
            character = character == '\n' || character == '\r' ? ' ' : character;
        }
        std::cerr << text << '\n';
        status = WorkThrew;
    }
    // _exit does not flush buffers, so output still held in them would be lost.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // Not exit: the parent's atexit handlers and static destructors are not the child's to run.
    _exit(status);
}

std::string EndText(int status) {
    if (WIFSIGNALED(status)) {
        return "its process ended on signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "its process ended with status " + std::to_string(WEXITSTATUS(status));
}
#endif

} // namespace

SeparateProcess::Outcome SeparateProcess::Run(const std::function<void()>& work) {
    Outcome outcome;
#ifdef _WIN32
    try {
        work();
        outcome.succeeded = true;
    } catch (const std::exception& failure) {
        outcome.failure = failure.what();
    }
#else
    int errorPipe[2];
    if (pipe(errorPipe) != 0) {
        outcome.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return outcome;
    }
    // Buffered output would be written twice, once by each process.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(errorPipe[0]);
        // Does not return, so only the parent goes on below.
        RunChild(work, errorPipe[1]);
    }
    // While the parent holds a write end of its own, ReadAll would never see the end of the pipe.
    // This also serves the failed fork.
    close(errorPipe[1]);
    if (child < 0) {
        close(errorPipe[0]);
        outcome.failure = std::string("cannot start a process: ") + std::strerror(errno);
        return outcome;
    }
    // Read before waiting: a child that fills the pipe blocks until someone reads, and a parent
    // already in waitpid would then wait for ever.
    outcome.errorText = ReadAll(errorPipe[0]);
    close(errorPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outcome.succeeded) {
        // Taken out of errorText, so that passing on the rest does not repeat it.
        const std::string lastLine = TakeLastLine(outcome.errorText);
        const bool threw = WIFEXITED(status) && WEXITSTATUS(status) == WorkThrew;
        // A thrown exception's text stands alone. Otherwise the ending leads: status 3 after the
        // line "bad header" gives "its process ended with status 3: bad header".
        outcome.failure =
            threw ? lastLine : EndText(status) + (lastLine.empty() ? "" : ": " + lastLine);
    }
#endif
    return outcome;
}

} // namespace Corvane
