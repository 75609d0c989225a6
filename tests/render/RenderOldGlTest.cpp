#include "corvane/render/Render.h"
#include "support/GlTestEnvironment.h"
#include "support/TemporaryWorkingDirectory.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Corvane {
namespace {

using Testing::TemporaryWorkingDirectory;

// Mesa reads the override when the context is created, which happens after static
// initialisation, when the tests start.
const bool OldVersionRequested = setenv("MESA_GL_VERSION_OVERRIDE", "2.0", 1) == 0;

TEST(RenderOldGlTest, InitRefusesAContextOlderThan21BeforeReadingAnyFile) {
    ASSERT_TRUE(OldVersionRequested);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version.find("Mesa") == std::string::npos) {
        GTEST_SKIP() << "only Mesa can be told to report an older version; driver: " << version;
    }
    ASSERT_EQ(version.rfind("2.0", 0), 0u) << "Mesa reports " << version;

    // No shader files at all: reading one first would throw the file text instead.
    const TemporaryWorkingDirectory emptyDirectory;
    boost::shared_array<unsigned char> voxels(new unsigned char[8]());
    boost::shared_array<float> table(new float[1024]());
    Render render(800, 600);
    std::wstring text;
    try {
        render.Init(voxels, 2, 2, 2, table, 256, 0.001f, 1000, Vector3(0.5f, -1.5f, 0.5f),
                    Matrix4(), Matrix4(), Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    } catch (const wchar_t* thrown) {
        text = thrown;
    }
    EXPECT_EQ(text, L"[ERROR] Opengl 2.1 required.");
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
}

} // namespace
} // namespace Corvane
