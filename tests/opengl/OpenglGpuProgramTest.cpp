/*
 * Checks on a real GL context how shader files become a linked program, how uniforms are set and
 * how everything is deleted again. The fixture writes a small vertex and pixel shader to a
 * temporary directory, and tests overwrite one of them to provoke a failure. Failures are judged
 * by the type and text of what is thrown and by comparing the live GL names before and after.
 * Uniforms are read back from GL itself, so the checks do not depend on what the program class
 * remembers.
 */
#include "corvane/opengl/OpenglGpuProgram.h"
#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/opengl/OpenglGpuShader.h"
#include "support/GlTestEnvironment.h"
#include "support/TemporaryWorkingDirectory.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using Testing::GlTestEnvironment;
using Testing::TemporaryWorkingDirectory;

// It needs no uniforms and passes nothing on, so the pixel shader can be swapped without breaking
// the link.
const char* const VertexSource = "#version 120\n"
                                 "void main()\n"
                                 "{\n"
                                 "    gl_Position = gl_Vertex;\n"
                                 "}\n";

// Reads every uniform so that none is dropped by the compiler.
const char* const PixelSource =
    "#version 120\n"
    "uniform float scale;\n"
    "uniform vec3 tint;\n"
    "uniform mat4 transform;\n"
    "uniform int count;\n"
    "uniform vec4 weights;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = transform * vec4(tint * scale, float(count)) * weights;\n"
    "}\n";

// The names use a backslash, while the fixture writes the same files with a forward slash, so
// loading has to find them whichever separator the system uses.
const std::wstring VertexFile = L"glsl\\test.vsh";
const std::wstring PixelFile = L"glsl\\test.psh";

// GL names in a fresh context are small; a wide scan sees every shader and program alive.
const GLuint ScannedNames = 512;

// Asks GL about each name in turn, since it offers no list of live objects. A shader marked for
// deletion but still attached to a program counts as live, so a leaked program also shows up
// through its shaders. Tests compare the set before and after rather than expecting it to be
// empty.
std::set<GLuint> LiveShaderAndProgramNames() {
    std::set<GLuint> names;
    for (GLuint name = 1; name <= ScannedNames; ++name) {
        if (glIsShader(name) == GL_TRUE || glIsProgram(name) == GL_TRUE) {
            names.insert(name);
        }
    }
    return names;
}

std::string ShaderSource(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    // The reported length already includes the closing zero, and is 0 for a shader without source.
    // The extra element keeps the buffer non-empty and terminated in both cases.
    std::vector<GLchar> text(static_cast<std::size_t>(length) + 1, '\0');
    glGetShaderSource(shader, length + 1, nullptr, text.data());
    return std::string(text.data());
}

// Catches just this one type; anything else thrown passes through and fails the test. If nothing
// is thrown, the failure is recorded and an empty string returned, so the caller's own checks
// still run.
template <typename Action> std::wstring WideStringThrownBy(Action action) {
    try {
        action();
    } catch (const std::wstring& text) {
        return text;
    }
    ADD_FAILURE() << "no std::wstring was thrown";
    return std::wstring();
}

// The counterpart for a thrown wide literal, which arrives as a pointer. C++ does not convert
// between the two types when matching a handler, so each kind of error needs its own helper.
template <typename Action> std::wstring ConstantTextThrownBy(Action action) {
    try {
        action();
    } catch (const wchar_t* text) {
        return std::wstring(text);
    }
    ADD_FAILURE() << "no constant wide text was thrown";
    return std::wstring();
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    // A text shorter than the prefix compares as different, so no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Every test starts from a reset GL state and a fresh pair of valid shader files, so a file
// overwritten in one test does not reach the next.
class OpenglGpuProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        GlTestEnvironment::ResetState();
        m_directory.WriteFile("glsl/test.vsh", VertexSource);
        m_directory.WriteFile("glsl/test.psh", PixelSource);
    }
    // GL keeps a deleted program alive while it is current. Making none current lets it go before
    // the next test counts names.
    void TearDown() override { glUseProgram(0); }

    TemporaryWorkingDirectory m_directory;
};

struct SourceCase {
    const char* name;
    const char* fileText;
};

TEST_F(OpenglGpuProgramTest, SourcePutsALineBreakBeforeEveryLineAndNoneAtTheEnd) {
    // A break comes before every line, including the first, and none after the last, so files with
    // and without a final line break end up as the same source. It also moves each line down by
    // one in the driver's messages.
    const std::string expected = "\n#version 120\nvoid main()\n{ gl_Position = gl_Vertex; }";
    const SourceCase cases[] = {
        {"final line break", "#version 120\nvoid main()\n{ gl_Position = gl_Vertex; }\n"},
        {"no final line break", "#version 120\nvoid main()\n{ gl_Position = gl_Vertex; }"},
    };
    for (const SourceCase& sourceCase : cases) {
        SCOPED_TRACE(sourceCase.name);
        m_directory.WriteFile("glsl/three.vsh", sourceCase.fileText);
        const OpenglGpuShader shader(L"glsl\\three.vsh", 0);
        EXPECT_EQ(ShaderSource(shader.GetId()), expected);
        GLint type = 0;
        glGetShaderiv(shader.GetId(), GL_SHADER_TYPE, &type);
        EXPECT_EQ(type, GL_VERTEX_SHADER);
    }
}

TEST_F(OpenglGpuProgramTest, KindOneMakesAPixelShaderAndEveryOtherKindAVertexShader) {
    // An empty main is valid in both stages, so one file serves every kind.
    m_directory.WriteFile("glsl/any.glsl", "#version 120\nvoid main() {}\n");
    const struct {
        int kind;
        GLenum type;
    } cases[] = {{1, GL_FRAGMENT_SHADER},
                 {0, GL_VERTEX_SHADER},
                 {2, GL_VERTEX_SHADER},
                 {-1, GL_VERTEX_SHADER}};
    // Just the value 1 selects the pixel shader. The rows for 2 and -1 fix that other numbers are
    // not rejected but give a vertex shader.
    for (const auto& kindCase : cases) {
        SCOPED_TRACE(kindCase.kind);
        const OpenglGpuShader shader(L"glsl\\any.glsl", kindCase.kind);
        GLint type = 0;
        glGetShaderiv(shader.GetId(), GL_SHADER_TYPE, &type);
        EXPECT_EQ(static_cast<GLenum>(type), kindCase.type);
    }
}

TEST_F(OpenglGpuProgramTest, MissingShaderFilesLeaveNoShaderOrProgramBehind) {
    // Taken before the first attempt and compared after each one, so whatever a failed
    // construction leaves behind shows up as an extra name.
    const std::set<GLuint> before = LiveShaderAndProgramNames();
    const struct {
        const char* name;
        std::wstring vertexFile;
        std::wstring pixelFile;
    } cases[] = {{"missing vertex file", L"glsl\\absent.vsh", PixelFile},
                 {"missing pixel file", VertexFile, L"glsl\\absent.psh"}};
    for (const auto& missingCase : cases) {
        SCOPED_TRACE(missingCase.name);
        // A constructor that throws does not get its own destructor run; only members already
        // built are destroyed. In the second case the vertex file is valid, so a shader made from
        // it must still be released.
        const std::wstring text = ConstantTextThrownBy(
            [&] { OpenglGpuProgram program(missingCase.vertexFile, missingCase.pixelFile); });
        EXPECT_EQ(text, L"[ERROR] Shader file couldn't be loaded. Method ReadSourceFile");
        EXPECT_EQ(LiveShaderAndProgramNames(), before);
    }
}

TEST_F(OpenglGpuProgramTest, CompileErrorCarriesTheDriversLogAndDeletesBothShaders) {
    const std::set<GLuint> before = LiveShaderAndProgramNames();
    // The error sits on line 3 of the file; the leading line break makes it line 4 for the driver.
    m_directory.WriteFile("glsl/test.psh", "#version 120\nvoid main()\n{ undeclared = 1.0; }\n");
    const std::wstring text =
        WideStringThrownBy([&] { OpenglGpuProgram program(VertexFile, PixelFile); });
    const std::wstring prefix = L"[ERROR] Compiling shader error: ";
    EXPECT_TRUE(StartsWith(text, prefix)) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L"undeclared"), std::wstring::npos);
    EXPECT_NE(text.find(L"0:4("), std::wstring::npos);
    // The vertex shader compiled without error, but it must go too.
    EXPECT_EQ(LiveShaderAndProgramNames(), before);
}

TEST_F(OpenglGpuProgramTest, CompileLogThatIsNotUtf8KeepsTheErrorWithTheBadByteReplaced) {
    // The driver quotes the #error line back, Latin-1 byte and all.
    m_directory.WriteFile("glsl/test.psh", "#version 120\n#error caf\xE9 is Latin-1\n");
    const std::wstring text =
        WideStringThrownBy([&] { OpenglGpuProgram program(VertexFile, PixelFile); });
    EXPECT_TRUE(StartsWith(text, L"[ERROR] Compiling shader error: "))
        << std::string(text.begin(), text.end());
    // In UTF-8 the byte E9 opens a three-byte sequence, but a space follows, so it cannot be
    // decoded. That one byte becomes U+FFFD and the text around it stays, so a strange log does
    // not hide the compile error.
    EXPECT_NE(text.find(L"#error caf\uFFFD is Latin-1"), std::wstring::npos);
}

TEST_F(OpenglGpuProgramTest, LinkErrorIsReportedWithTheLinkLog) {
    const std::set<GLuint> before = LiveShaderAndProgramNames();
    // Compiles on its own, but a program needs a vertex main.
    m_directory.WriteFile("glsl/test.vsh", "#version 120\nvec4 Unused() { return gl_Vertex; }\n");
    const std::wstring text =
        WideStringThrownBy([&] { OpenglGpuProgram program(VertexFile, PixelFile); });
    // Both shaders compile, so this failure comes from the link step and has its own prefix.
    const std::wstring prefix = L"[ERROR] Linking shader program error: ";
    EXPECT_TRUE(StartsWith(text, prefix)) << std::string(text.begin(), text.end());
    // The wording of the log is the driver's, so the test asks only that something follows the
    // prefix.
    EXPECT_GT(text.size(), prefix.size());
    EXPECT_EQ(LiveShaderAndProgramNames(), before);
}

TEST_F(OpenglGpuProgramTest, DestructionDeletesTheProgramAndBothShaders) {
    // The first two places take the shaders, the third the program. They are filled inside the
    // block because the names can no longer be asked for once the program object is gone.
    GLuint names[3] = {0, 0, 0};
    {
        const OpenglGpuProgram program(VertexFile, PixelFile);
        GLint linked = 0;
        glGetProgramiv(program.GetId(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        GLsizei count = 0;
        glGetAttachedShaders(program.GetId(), 2, &count, names);
        EXPECT_EQ(count, 2);
        names[2] = program.GetId();
    }
    // GL would still report a shader that was deleted but remained attached to a living program,
    // so these checks need the program gone as well.
    EXPECT_EQ(glIsShader(names[0]), GL_FALSE);
    EXPECT_EQ(glIsShader(names[1]), GL_FALSE);
    EXPECT_EQ(glIsProgram(names[2]), GL_FALSE);
}

// One field for each uniform of PixelSource, with room for all its components. A uniform added to
// the shader needs a field here, a line in ReadUniforms and a term in the comparison, or a change
// to it goes unnoticed.
struct UniformValues {
    float scale;
    float tint[3];
    float transform[16];
    int count;
    float weights[4];

    // Compares floats exactly, which suits values that are stored and read back without
    // arithmetic.
    bool operator==(const UniformValues& other) const {
        return std::equal(std::begin(tint), std::end(tint), std::begin(other.tint)) &&
               std::equal(std::begin(transform), std::end(transform),
                          std::begin(other.transform)) &&
               std::equal(std::begin(weights), std::end(weights), std::begin(other.weights)) &&
               scale == other.scale && count == other.count;
    }
};

// Reads from the named program whether or not it is current, so it neither depends on nor disturbs
// the binding under test. A name GL does not know raises an error and leaves its field at zero.
UniformValues ReadUniforms(GLuint program) {
    UniformValues values{};
    glGetUniformfv(program, glGetUniformLocation(program, "scale"), &values.scale);
    glGetUniformfv(program, glGetUniformLocation(program, "tint"), values.tint);
    glGetUniformfv(program, glGetUniformLocation(program, "transform"), values.transform);
    glGetUniformiv(program, glGetUniformLocation(program, "count"), &values.count);
    glGetUniformfv(program, glGetUniformLocation(program, "weights"), values.weights);
    return values;
}

// Not symmetric: the shift 7, 8, 9 sits in the last column, and the sines of the rotation have
// opposite signs. A matrix uploaded with rows and columns exchanged therefore cannot pass for the
// right one.
Matrix4 DistinctMatrix() {
    Matrix4 rotation;
    rotation.SetRotationX(30.0f);
    Matrix4 translation;
    translation.SetTranslation(Vector3(7.0f, 8.0f, 9.0f));
    return translation * rotation;
}

TEST_F(OpenglGpuProgramTest, EachSetterSetsItsUniformAndLeavesTheProgramCurrent) {
    OpenglGpuProgram program(VertexFile, PixelFile);
    const GLuint id = program.GetId();
    const Matrix4 matrix = DistinctMatrix();
    const struct {
        const char* name;
        std::function<void()> set;
        std::function<void(const UniformValues&)> check;
    } cases[] = {
        {"float", [&] { program.SetUniform("scale", 2.5f); },
         [](const UniformValues& values) { EXPECT_EQ(values.scale, 2.5f); }},
        {"vec3", [&] { program.SetUniform("tint", Vector3(0.25f, -1.0f, 3.0f)); },
         [](const UniformValues& values) {
             EXPECT_EQ(values.tint[0], 0.25f);
             EXPECT_EQ(values.tint[1], -1.0f);
             EXPECT_EQ(values.tint[2], 3.0f);
         }},
        {"mat4", [&] { program.SetUniform("transform", matrix); },
         [&](const UniformValues& values) {
             // GL reports columns; element (row, column) must be the CPU's element (row, column).
             for (int row = 0; row < 4; ++row) {
                 for (int column = 0; column < 4; ++column) {
                     // GL numbers the entries down the columns, the CPU matrix along the rows,
                     // hence the two index formulas.
                     EXPECT_EQ(values.transform[4 * column + row], matrix.Data()[4 * row + column])
                         << "row " << row << ", column " << column;
                 }
             }
             // Row 0, column 3 is the shift along x: index 4 * 0 + 3 = 3 on the CPU and 4 * 3 + 0
             // = 12 in GL.
             EXPECT_EQ(values.transform[12], 7.0f) << "storage index 3 is column 3 of row 0";
         }},
        {"int", [&] { program.SetUniform("count", 42); },
         [](const UniformValues& values) { EXPECT_EQ(values.count, 42); }},
        {"vec4",
         [&] {
             program.SetUniform("weights", std::array<float, 4>{0.5f, -2.0f, 8.0f, 256.0f});
         },
         [](const UniformValues& values) {
             EXPECT_EQ(std::vector<float>(values.weights, values.weights + 4),
                       (std::vector<float>{0.5f, -2.0f, 8.0f, 256.0f}));
         }},
    };
    for (const auto& setterCase : cases) {
        SCOPED_TRACE(setterCase.name);
        // Clears the binding first, so the program found current afterwards was made so by the
        // setter itself.
        glUseProgram(0);
        setterCase.set();
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), id);
        setterCase.check(ReadUniforms(id));
    }
}

TEST_F(OpenglGpuProgramTest, UnknownUniformNameChangesNothingAndStillMakesTheProgramCurrent) {
    OpenglGpuProgram program(VertexFile, PixelFile);
    program.SetUniform("scale", 1.5f);
    program.SetUniform("count", 3);
    // Uniforms not set here are 0 after linking, so the snapshot also notices a stray write to
    // them.
    const UniformValues before = ReadUniforms(program.GetId());
    // Takes out an error left by earlier calls, so the check at the end speaks for the setters.
    glGetError();
    // Near misses of real names: one cut short, one with a space at its end, one with a capital
    // letter. GL matches names exactly and answers -1 for an unknown one, and setting a uniform at
    // -1 is ignored without an error.
    const std::vector<std::function<void()>> setters = {
        [&] { program.SetUniform("scal", 9.0f); },
        [&] { program.SetUniform("tint ", Vector3(9.0f, 9.0f, 9.0f)); },
        [&] { program.SetUniform("Transform", Matrix4()); },
        [&] { program.SetUniform("", 9); },
    };
    for (const auto& set : setters) {
        glUseProgram(0);
        set();
        // The program becomes current even when there is nothing to set, so callers may rely on
        // the binding after any setter.
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), program.GetId());
    }
    // The comparison covers all five uniforms, so a value that landed in the wrong one is caught
    // as well.
    EXPECT_TRUE(ReadUniforms(program.GetId()) == before);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
} // namespace Corvane
