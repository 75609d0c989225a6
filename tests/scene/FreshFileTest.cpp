#include "corvane/scene/FreshFile.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Corvane {
namespace {

// A full disk shows either in the write or only when the buffer is flushed at the close; either
// way the user gets the system's reason in one line, and no part of a file stays.
TEST(FreshFileTest, AFailedWriteOrCloseSaysTheSystemsReasonAndLeavesNoFile) {
    Testing::TemporaryWorkingDirectory directory;
    const struct {
        const char* name;
        FreshFile::Writer write;
        int reason;
    } cases[] = {
        {"write fails",
         [](std::FILE*) {
             errno = ENOSPC;
             return false;
         },
         ENOSPC},
        {"flush at the close fails",
         [](std::FILE* file) {
             std::fputs("buffered", file);
             close(fileno(file));
             return true;
         },
         EBADF},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        try {
            FreshFile::Create(".", "view.json", "the view", failure.write);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("Could not save the view to ./view.json: ") +
                          std::strerror(failure.reason));
        }
        EXPECT_TRUE(std::filesystem::is_empty("."));
    }
}

} // namespace
} // namespace Corvane
