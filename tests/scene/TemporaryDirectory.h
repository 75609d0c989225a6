#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace Corvane {
namespace SceneTest {

// A fresh empty directory that the test runs in; the previous working directory comes back and
// the directory goes away at the end.
class InTemporaryDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDirectory = std::filesystem::current_path();
        std::random_device entropy;
        for (int attempt = 0; attempt < 100 && m_directory.empty(); ++attempt) {
            const std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                                    ("corvane-scene-" + std::to_string(entropy()));
            if (std::filesystem::create_directory(candidate)) {
                m_directory = candidate;
            }
        }
        ASSERT_FALSE(m_directory.empty()) << "no temporary directory";
        std::filesystem::current_path(m_directory);
    }

    void TearDown() override {
        std::filesystem::current_path(m_previousDirectory);
        if (!m_directory.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_directory, ignored);
        }
    }

private:
    std::filesystem::path m_previousDirectory;
    std::filesystem::path m_directory;
};

} // namespace SceneTest
} // namespace Corvane
