#include "StoreFile.h"
#include "ImportError.h"
#include "support/ChildProcess.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvane::Testing {
namespace {

// /dev/full takes the open and fails the write as a full disk does, when the buffer is flushed.
TEST(StoreFileTest, AFailureIsOneLineWithTheSystemsReason) {
    TemporaryWorkingDirectory directory;
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"/dev/full", "cannot write /dev/full: No space left on device"},
        {"missing/.zarray", "cannot write missing/.zarray: No such file or directory"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.file);
        try {
            StoreFile::Write(failure.file, std::string(100, 'x'));
            ADD_FAILURE() << "no error";
        } catch (const ImportError& error) {
            EXPECT_EQ(std::string(error.what()), failure.message);
        }
    }
    StoreFile::Write("written", std::string("chunk"));
    EXPECT_EQ(ReadFile("written"), "chunk");
}

} // namespace
} // namespace Corvane::Testing
