#include "volumes/VolumeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Corvane {

namespace {

// Signals that end the program while the temporary file exists; their handler removes it.
const int RemovalSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler may only make async-signal-safe calls, so the name waits in a fixed buffer.
char g_pendingTemporary[4096];
volatile std::sig_atomic_t g_temporaryPending = 0;

extern "C" void RemovePendingTemporaryAndEnd(int signalNumber) {
    if (g_temporaryPending != 0) {
        unlink(g_pendingTemporary);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

[[noreturn]] void Fail(const std::filesystem::path& target, const std::string& reason) {
    throw std::runtime_error("cannot write " + target.string() + ": " + reason);
}

[[noreturn]] void FailWithErrno(const std::filesystem::path& target) {
    Fail(target, std::strerror(errno));
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a fifo";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// Creates the temporary file beside the target under a unique name, never through a link, and
// registers it for removal on a signal before any signal can see it unregistered.
int CreateTemporary(const std::filesystem::path& target, std::string& temporary) {
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    if (temporary.size() >= sizeof g_pendingTemporary) {
        Fail(target, "the path is too long");
    }
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    for (int signalNumber : RemovalSignals) {
        sigaddset(&blocked, signalNumber);
    }
    sigprocmask(SIG_BLOCK, &blocked, &previous);
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    const int createError = errno;
    if (descriptor >= 0) {
        std::memcpy(g_pendingTemporary, temporary.c_str(), temporary.size() + 1);
        g_temporaryPending = 1;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (descriptor < 0) {
        Fail(target, std::strerror(createError));
    }
    return descriptor;
}

void ForgetTemporary(const std::string& temporary) {
    g_temporaryPending = 0;
    if (!temporary.empty()) {
        unlink(temporary.c_str());
    }
}

// Installs the removal handler, except where the signal is ignored (as under nohup).
class SignalRemoval {
public:
    SignalRemoval() {
        struct sigaction removal {};
        removal.sa_handler = RemovePendingTemporaryAndEnd;
        sigemptyset(&removal.sa_mask);
        for (std::size_t index = 0; index < std::size(RemovalSignals); ++index) {
            sigaction(RemovalSignals[index], nullptr, &m_previous[index]);
            if (m_previous[index].sa_handler != SIG_IGN) {
                sigaction(RemovalSignals[index], &removal, nullptr);
            }
        }
    }
    ~SignalRemoval() {
        for (std::size_t index = 0; index < std::size(RemovalSignals); ++index) {
            sigaction(RemovalSignals[index], &m_previous[index], nullptr);
        }
    }
    SignalRemoval(const SignalRemoval&) = delete;
    SignalRemoval& operator=(const SignalRemoval&) = delete;

private:
    struct sigaction m_previous[std::size(RemovalSignals)]{};
};

// mkstemp makes the file private; the volume gets the permissions of the file it replaces, or
// those a new file would.
void GivePermissions(int descriptor, const std::filesystem::path& target) {
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        fchmod(descriptor, existing.st_mode & static_cast<mode_t>(07777));
        return;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, static_cast<mode_t>(0666) & ~mask);
}

bool WriteAll(int descriptor, const std::vector<unsigned char>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncDirectoryOf(const std::filesystem::path& target) {
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// Without replacing, a hard link puts the file in place only if nothing has appeared there
// meanwhile; file systems without hard links fall back to a rename.
void PutInPlace(const std::string& temporary, const std::filesystem::path& target,
                VolumeFileWriter::ExistingFile rule) {
    if (rule == VolumeFileWriter::ExistingFile::Keep) {
        if (link(temporary.c_str(), target.c_str()) == 0) {
            return;
        }
        if (errno == EEXIST) {
            Fail(target, "it exists already");
        }
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        FailWithErrno(target);
    }
}

} // namespace

// Only a regular file is ever replaced: a rename over a link, a device or a fifo would destroy
// what the user had there, and a folder cannot be replaced at all.
void VolumeFileWriter::RequireReplaceable(const std::filesystem::path& target) {
    if (!target.has_filename()) {
        Fail(target, "it names a folder, not a file");
    }
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return;
        }
        FailWithErrno(target);
    }
    if (!S_ISREG(status.st_mode)) {
        Fail(target, std::string("it is ") + KindOf(status.st_mode) +
                         ", and only a regular file is replaced");
    }
}

void VolumeFileWriter::RequireWritable(const std::filesystem::path& target,
                                       ExistingFile existingFile) {
    std::error_code error;
    if (existingFile == ExistingFile::Keep &&
        std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
        throw std::runtime_error(target.string() + " exists already; use --force to replace it");
    }
    RequireReplaceable(target);
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (std::filesystem::is_directory(directory, error) && access(directory.c_str(), W_OK) != 0) {
        FailWithErrno(target);
    }
}

void VolumeFileWriter::Write(const std::filesystem::path& target,
                             const std::vector<unsigned char>& bytes, ExistingFile existingFile) {
    std::error_code error;
    if (existingFile == ExistingFile::Keep &&
        std::filesystem::exists(std::filesystem::symlink_status(target, error))) {
        Fail(target, "it exists already");
    }
    RequireReplaceable(target);
    const std::filesystem::path directory = target.parent_path();
    if (!directory.empty()) {
        std::filesystem::create_directories(directory, error);
        if (error) {
            Fail(target, error.message());
        }
    }
    const SignalRemoval signalRemoval;
    std::string temporary;
    try {
        const int descriptor = CreateTemporary(target, temporary);
        GivePermissions(descriptor, target);
        const bool written = WriteAll(descriptor, bytes) && fsync(descriptor) == 0;
        const int writeError = errno;
        if (close(descriptor) != 0 || !written) {
            Fail(target, std::strerror(written ? errno : writeError));
        }
        PutInPlace(temporary, target, existingFile);
    } catch (...) {
        ForgetTemporary(temporary);
        throw;
    }
    ForgetTemporary(existingFile == ExistingFile::Keep ? temporary : std::string());
    SyncDirectoryOf(target);
}

} // namespace Corvane
