/*
 * Runs VolumeFileWriter on real files and checks two things: the bytes that reach the target, and
 * that nothing else is left beside it. The fixture supplies a temporary directory, Contents to
 * read a file back and Files to list what remains. The tests go through new and existing targets,
 * failed writes, links and pipes, and permissions; the last one ends a child process with a signal
 * in the middle of a write.
 */
#include "volumes/VolumeFileWriter.h"

#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

namespace fs = std::filesystem;

using Writer = VolumeFileWriter;

class VolumeFileWriting : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test sees another's files. The relative
    // paths below rely on this.
    Testing::TemporaryWorkingDirectory m_directory;

    // A file that cannot be opened gives an empty vector, not an error, so a missing file shows up
    // as a mismatch with the expected bytes.
    static std::vector<unsigned char> Contents(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>());
    }

    // Every file below the working directory, so that leftovers show.
    static std::vector<std::string> Files() {
        std::vector<std::string> files;
        // The iteration order is unspecified and the result is not sorted, so compare the list as
        // a whole only where at most one file is expected.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
            if (!entry.is_directory()) {
                files.push_back(entry.path().lexically_relative(".").generic_string());
            }
        }
        return files;
    }
};

// The two contents differ in length as well as in values, so a kept, a replaced and a partly
// overwritten file can be told apart.
const std::vector<unsigned char> OldBytes = {1, 2, 3};
const std::vector<unsigned char> NewBytes = {0, 13, 10, 26, 255, 128, 7};

TEST_F(VolumeFileWriting, WritesANewFileAndItsDirectories) {
    Writer::Write(fs::path("data") / "deeper" / "VisMale.raw", NewBytes,
                  Writer::ExistingFile::Keep);
    EXPECT_EQ(Contents(fs::path("data") / "deeper" / "VisMale.raw"), NewBytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"data/deeper/VisMale.raw"});
}

TEST_F(VolumeFileWriting, RefusesToReplaceAnExistingFileUnlessAllowed) {
    Writer::Write("volume.raw", OldBytes, Writer::ExistingFile::Keep);
    EXPECT_THROW(Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Keep),
                 std::runtime_error);
    EXPECT_EQ(Contents("volume.raw"), OldBytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"volume.raw"});

    Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Replace);
    EXPECT_EQ(Contents("volume.raw"), NewBytes);
    EXPECT_EQ(Files(), std::vector<std::string>{"volume.raw"});
}

TEST_F(VolumeFileWriting, FailureLeavesNoPartialFile) {
    // The rename fails after the bytes were written: the target is a directory with content.
    fs::create_directories(fs::path("volume.raw") / "inside");
    try {
        Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Replace);
        ADD_FAILURE() << "replacing a directory succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("volume.raw"), std::string::npos)
            << "the message names the file: " << error.what();
    }
    EXPECT_TRUE(fs::is_directory(fs::path("volume.raw") / "inside"));
    // Files skips directories, so anything listed here is a leftover of the failed write. The
    // message is evaluated only when the check fails, so front() never sees an empty list.
    EXPECT_TRUE(Files().empty()) << Files().front();

    // The directory cannot be made: a file stands where it should be.
    std::ofstream("blocked") << "a file";
    EXPECT_THROW(
        Writer::Write(fs::path("blocked") / "volume.raw", NewBytes, Writer::ExistingFile::Replace),
        std::runtime_error);
    EXPECT_EQ(Files(), std::vector<std::string>{"blocked"});
}

TEST_F(VolumeFileWriting, NeverReplacesOrFollowsAnythingButARegularFile) {
    std::ofstream("precious.txt") << "kept";
    fs::create_symlink("precious.txt", "linked.raw");
    // Opening a FIFO for writing normally blocks until a reader appears, so a writer that opened
    // the target before checking its type would hang here.
    mkfifo("waiting.raw", 0644);
    for (const char* target : {"linked.raw", "waiting.raw"}) {
        try {
            Writer::Write(target, NewBytes, Writer::ExistingFile::Replace);
            ADD_FAILURE() << target << " was replaced";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("only a regular file is replaced"),
                      std::string::npos)
                << error.what();
        }
    }
    // is_symlink looks at the link itself, which shows that it was not replaced; the unchanged
    // precious.txt shows that it was not followed.
    EXPECT_TRUE(fs::is_symlink("linked.raw"));
    EXPECT_TRUE(fs::is_fifo("waiting.raw"));
    EXPECT_EQ(Contents("precious.txt"), (std::vector<unsigned char>{'k', 'e', 'p', 't'}));

    // The old fixed temporary name, planted as a link, is not the writer's any more.
    fs::create_symlink("precious.txt", "volume.raw.partial");
    // volume.raw does not exist yet, so Replace has to create it too. Writing through the planted
    // link would overwrite precious.txt.
    Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Replace);
    EXPECT_EQ(Contents("volume.raw"), NewBytes);
    EXPECT_EQ(Contents("precious.txt"), (std::vector<unsigned char>{'k', 'e', 'p', 't'}));
}

TEST_F(VolumeFileWriting, KeepsTheUsualPermissionsOfANewFile) {
    // The mask belongs to the whole process, so it is fixed for this one write and then put back
    // for later tests. With 022 the usual mode 0666 becomes 0644, the permissions expected below.
    const mode_t mask = umask(022);
    Writer::Write("volume.raw", NewBytes, Writer::ExistingFile::Keep);
    umask(mask);
    EXPECT_EQ(fs::status("volume.raw").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// A child process writes a large volume and gets the signal while its temporary file exists.
class VolumeFileWritingInterrupted : public VolumeFileWriting,
                                     public testing::WithParamInterface<int> {};

TEST_P(VolumeFileWritingInterrupted, LeavesNoTemporaryFile) {
    // 64 MiB, so that the write lasts long enough for the parent to notice the temporary file.
    const std::vector<unsigned char> large(64u << 20, 7);
    // The write may finish before the signal arrives; then the next attempt tries again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Writer::Write("volume.raw", large, Writer::ExistingFile::Replace);
            // _exit keeps the child from carrying on with the test and from flushing output
            // buffers copied from the parent.
            _exit(0);
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits for a file of any name, since the temporary name is the writer's own business. The
        // time limit keeps a child that never creates one from blocking the test forever.
        while (Files().empty() && std::chrono::steady_clock::now() < giveUp) {
            usleep(200);
        }
        // A child that has already ended keeps its process id until waitpid, so the signal cannot
        // reach an unrelated process.
        kill(child, GetParam());
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child finished first. Its volume.raw has to go, or the next attempt's wait would end
        // at once on the old file.
        if (WIFEXITED(status)) {
            fs::remove("volume.raw");
            continue;
        }
        // Cleaning up is not enough: the child must still die of the signal it was sent, so that
        // its parent sees an interrupted process and not an ordinary exit.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), GetParam());
        EXPECT_TRUE(Files().empty()) << Files().front();
        return;
    }
    ADD_FAILURE() << "every write ended before the signal";
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, VolumeFileWritingInterrupted,
                         testing::Values(SIGINT, SIGTERM, SIGHUP));

} // namespace
} // namespace Corvane
