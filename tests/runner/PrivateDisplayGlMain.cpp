#include "support/XvfbServer.h"
#include "support/GlTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Gives the GL test window an X server of its own, so that what the screen shows after a buffer
// swap is this window alone, whatever else runs beside the test.
class PrivateDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Never stopped here: it must outlive every X connection of the process, and it gets
        // SIGTERM when the process ends.
        static const Corvane::Testing::XvfbServer* const server =
            new Corvane::Testing::XvfbServer();
        setenv("DISPLAY", server->DisplayName().c_str(), 1);
    }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Set up in this order when tests run, never for --gtest_list_tests.
    ::testing::AddGlobalTestEnvironment(new PrivateDisplayEnvironment());
    ::testing::AddGlobalTestEnvironment(new Corvane::Testing::GlTestEnvironment());
    return RUN_ALL_TESTS();
}
