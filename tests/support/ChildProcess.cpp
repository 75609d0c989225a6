/*
 * Starts other programs for the tests with fork and execve, then polls, reaps and stops them. The
 * constructor prepares the strings and pointer arrays before the fork, because the child must not
 * allocate; ExecChild then sets up signals, descriptors and directory and replaces the process
 * image. HasExited and Kill reap the child and record m_status and m_exited. The exit code and
 * signal queries only read these two, so they learn of an end once one of those calls has seen it.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace Corvane::Testing {

namespace {

// Inherited variables that an addition names are left out, so the new value has no older rival:
// the addition A=2 drops an inherited A=1. Two additions of the same name would both stay.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& additions) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const std::string& addition : additions) {
            replaced = replaced || addition.substr(0, addition.find('=')) == name;
        }
        if (!replaced) {
            merged.push_back(variable);
        }
    }
    merged.insert(merged.end(), additions.begin(), additions.end());
    return merged;
}

// The pointers lead into the strings' own buffers, so texts must outlive them unchanged. The
// closing null is how execve finds the end.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Only async-signal-safe calls between fork and exec: the test process may run GL threads.
[[noreturn]] void ExecChild(const char* program, char* const* argv, char* const* envp,
                            const char* workingDirectory, const char* outputFile,
                            const char* errorFile, int inheritedDescriptor, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // As from a terminal, whatever the test runner ignores (a shell's background job ignores INT).
    for (int ending : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
        signal(ending, SIG_DFL);
    }
    // If the parent died before prctl took effect, no death signal would ever come; a changed
    // parent id reveals that case.
    if (getppid() != parent) {
        _exit(126);
    }
    // Opened before chdir, so relative output paths count from the test's directory.
    const int output = open(outputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = open(errorFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int input = open("/dev/null", O_RDONLY);
    if (output < 0 || error < 0 || input < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
        dup2(error, 2) < 0) {
        _exit(126);
    }
    // Clears close-on-exec, without which a descriptor carrying that flag would vanish at execve.
    if (inheritedDescriptor >= 0) {
        fcntl(inheritedDescriptor, F_SETFD, 0);
    }
    // An empty directory means staying put. A relative program path is resolved after this step,
    // thus from the new directory.
    if (workingDirectory[0] != '\0' && chdir(workingDirectory) != 0) {
        _exit(126);
    }
    execve(program, argv, envp);
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
}

} // namespace

// A name with a slash is returned unchecked, so if it is missing the child ends with 127; a failed
// PATH search throws before any fork.
std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(directory) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    throw std::runtime_error("program not found in PATH: " + name);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    // A file that cannot be opened gives an empty string, just like an empty file.
    contents << file.rdbuf();
    return contents.str();
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Options& options)
    : m_pid(-1), m_exited(false), m_status(0) {
    const std::string program = FindProgram(arguments.at(0));
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = MergedEnvironment(options.environment);
    const std::vector<char*> argv = PointersTo(argumentTexts);
    const std::vector<char*> envp = PointersTo(environmentTexts);
    const std::string workingDirectory = options.workingDirectory.string();
    const std::string outputFile = options.outputFile.string();
    const std::string errorFile = options.errorFile.string();
    const pid_t parent = getpid();

    m_pid = fork();
    if (m_pid < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    if (m_pid == 0) {
        ExecChild(program.c_str(), argv.data(), envp.data(), workingDirectory.c_str(),
                  outputFile.c_str(), errorFile.c_str(), options.inheritedDescriptor, parent);
    }
}

ChildProcess::~ChildProcess() {
    Kill();
}

bool ChildProcess::HasExited() {
    // waitpid returns 0 while the child runs. Once it is reaped its id may be reused, so m_exited
    // prevents another wait.
    if (!m_exited && waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_exited = true;
    }
    return m_exited;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The state is checked before the deadline, so a zero timeout still polls once.
    while (!HasExited()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int ChildProcess::ExitCode() const {
    return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool ChildProcess::WasSignalled() const {
    return m_exited && WIFSIGNALED(m_status);
}

int ChildProcess::TerminatingSignal() const {
    return WasSignalled() ? WTERMSIG(m_status) : 0;
}

// SIGTERM first, so that an X server removes its socket and lock file.
void ChildProcess::Kill() {
    if (m_pid <= 0 || HasExited()) {
        return;
    }
    kill(m_pid, SIGTERM);
    if (!WaitForExit(std::chrono::seconds(5))) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
        m_exited = true;
    }
}

int ChildProcess::Run(const std::vector<std::string>& arguments, const Options& options,
                      std::chrono::milliseconds timeout) {
    ChildProcess process(arguments, options);
    if (!process.WaitForExit(timeout)) {
        // Returning runs the destructor, which stops the child; this can add five seconds or more
        // to the timeout.
        return -1;
    }
    return process.ExitCode();
}

} // namespace Corvane::Testing
