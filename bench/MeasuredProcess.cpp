/*
 * Forks, sets up the child's folder, output and environment, and replaces it with the program,
 * while the parent polls until it ends and collects its status, time and peak memory.
 */
#include "MeasuredProcess.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace Corvane {

MeasuredProcess::Outcome MeasuredProcess::Run(const std::vector<std::string>& arguments,
                                              const std::filesystem::path& workingDirectory,
                                              const std::vector<std::string>& environment,
                                              const std::filesystem::path& outputFile,
                                              const Watch& watch) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + arguments.front());
    }
    if (child == 0) {
        if (chdir(workingDirectory.c_str()) != 0) {
            // _exit skips the exit handlers and buffered output copied from the parent.
            _exit(127);
        }
        // Opened after chdir, so a relative path resolves in the working directory.
        const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, STDOUT_FILENO);
        for (const std::string& entry : environment) {
            // putenv keeps the pointer itself; the strings last until execv replaces the process.
            putenv(const_cast<char*>(entry.c_str()));
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails.
        _exit(127);
    }
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int status = 0;
    rusage usage{};
    bool signalled = false;
    // Zero means still running; the call that reaps the child also fills in its usage.
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        // After one SIGTERM the watch is not asked again, but the wait goes on.
        if (!signalled && watch && watch(seconds())) {
            kill(child, SIGTERM);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exit code 3 gives 3; death by SIGTERM gives -15.
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Linux reports ru_maxrss in KiB.
    return {exitStatus, seconds(), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

} // namespace Corvane
