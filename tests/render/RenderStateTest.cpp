#include "DefaultView.h"
#include "SyntheticVolume.h"

#include "corvane/render/Render.h"
#include "support/GlReadBack.h"
#include "support/GlTestEnvironment.h"
#include "support/Image.h"
#include "support/ImageComparison.h"
#include "support/RenderFixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using Testing::DefaultView;
using Testing::GlReadBack;
using Testing::GlTestEnvironment;
using Testing::Image;
using Testing::ImageComparison;
using Testing::RenderFixture;
using Testing::SyntheticVolume;

const float Step = 0.004f;
const int Steps = 300;
const GLuint ScannedNames = 512;

// GL reports a mat4 column by column.
std::vector<float> Columns(const Matrix4& matrix) {
    std::vector<float> columns(16, 0.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            columns[static_cast<std::size_t>(4 * column + row)] = matrix.Data()[4 * row + column];
        }
    }
    return columns;
}

std::vector<float> Components(const Vector3& vector) {
    return {vector.x, vector.y, vector.z};
}

const std::vector<float> Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::set<GLuint> LiveBuffersAndTextures() {
    std::set<GLuint> names;
    for (GLuint name = 1; name <= ScannedNames; ++name) {
        if (glIsBuffer(name) == GL_TRUE) {
            names.insert(name);
        }
        if (glIsTexture(name) == GL_TRUE) {
            names.insert(name + ScannedNames);
        }
    }
    return names;
}

boost::shared_array<float> OpaqueTable(float red, float green, float blue) {
    boost::shared_array<float> table(new float[1024]);
    for (int entry = 0; entry < 256; ++entry) {
        table[4 * entry] = red;
        table[4 * entry + 1] = green;
        table[4 * entry + 2] = blue;
        table[4 * entry + 3] = entry > 20 ? 0.5f : 0.0f;
    }
    return table;
}

std::vector<float> TableOnUnit(GLenum unit) {
    const GLint previous = GlReadBack::Integer(GL_ACTIVE_TEXTURE);
    glActiveTexture(unit);
    std::vector<float> image(1024, -1.0f);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, image.data());
    glActiveTexture(static_cast<GLenum>(previous));
    return image;
}

int RedPixelsIn(const Image& image, int left, int bottom, int width, int height) {
    int count = 0;
    for (int y = bottom; y < bottom + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            const Image::Rgb& pixel = image.At(x, y);
            count += (pixel.red == 1.0 && pixel.green == 0.0 && pixel.blue == 0.0) ? 1 : 0;
        }
    }
    return count;
}

class RenderStateTest : public RenderFixture {
protected:
    RenderStateTest()
        : m_volume(SyntheticVolume::Ball(6, 0.2, 0.45)), m_table(OpaqueTable(0.2f, 0.4f, 0.8f)),
          m_bboxMin(0.0f, 0.0f, 0.0f), m_bboxMax(1.0f, 1.0f, 1.0f) {}

    void SetUp() override {
        RenderFixture::SetUp();
        NewRender();
    }

    void Init() {
        m_render->Init(m_volume.Voxels(), m_volume.Width(), m_volume.Height(), m_volume.Depth(),
                       m_table, 256, Step, Steps, m_view.CameraInModelSpace(), m_view.View(),
                       m_view.Model(), m_bboxMin, m_bboxMax);
    }

    GLuint Program() const { return GlReadBack::CurrentProgram(); }

    void ExpectTextDrawingStateRestored() {
        EXPECT_NE(Program(), 0u);
        EXPECT_EQ(GlReadBack::Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(GlReadBack::Integer(GL_MATRIX_MODE), GL_PROJECTION);
        EXPECT_EQ(GlReadBack::Integer(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(GlReadBack::Integer(GL_MODELVIEW_STACK_DEPTH), 1);
        EXPECT_EQ(GlReadBack::Floats(GL_PROJECTION_MATRIX, 16), Identity);
        EXPECT_EQ(GlReadBack::Floats(GL_MODELVIEW_MATRIX, 16), Identity);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_3D), GL_TRUE) << "on unit 0";
    }

    SyntheticVolume m_volume;
    boost::shared_array<float> m_table;
    DefaultView m_view;
    Vector3 m_bboxMin;
    Vector3 m_bboxMax;
};

// The viewer's pixel shader reads densities from its own copy next to the gradients, which leaves
// "volumeData" unread and so not an active uniform; a pixel shader that reads every uniform shows
// what Init sets.
const char* const EveryUniformPixelShader = R"(#version 120
uniform sampler3D volumeData;
uniform sampler1D transferFunction;
uniform vec3 xCameraPosition;
uniform vec3 bboxMin;
uniform vec3 bboxMax;
uniform float step;
uniform int steps;
uniform vec3 bgColor;
varying vec3 modelPoint;
void main()
{
    vec3 sum = xCameraPosition + bboxMin + bboxMax + bgColor + vec3(step + float(steps));
    gl_FragColor = texture3D(volumeData, modelPoint) + texture1D(transferFunction, sum.x);
}
)";

TEST_F(RenderStateTest, InitSetsEveryUniformAndSamplersOnUnitsZeroAndOne) {
    m_directory.WriteFile("glsl/pixelShader.psh", EveryUniformPixelShader);
    Init();
    const GLuint program = Program();
    ASSERT_NE(program, 0u);
    EXPECT_EQ(GlReadBack::UniformInt("volumeData"), 0);
    EXPECT_EQ(GlReadBack::UniformInt("transferFunction"), 1);
    EXPECT_EQ(GlReadBack::UniformFloats("modelMatrix", 16), Columns(m_view.Model()));
    EXPECT_EQ(GlReadBack::UniformFloats("viewMatrix", 16), Columns(m_view.View()));
    EXPECT_EQ(GlReadBack::UniformFloats("projectionMatrix", 16), Columns(m_view.Projection()));
    EXPECT_EQ(GlReadBack::UniformFloats("xCameraPosition", 3),
              Components(m_view.CameraInModelSpace()));
    EXPECT_EQ(GlReadBack::UniformFloats("bboxMin", 3), Components(m_bboxMin));
    EXPECT_EQ(GlReadBack::UniformFloats("bboxMax", 3), Components(m_bboxMax));
    EXPECT_EQ(GlReadBack::UniformFloats("step", 1), std::vector<float>{Step});
    EXPECT_EQ(GlReadBack::UniformInt("steps"), Steps);
    EXPECT_EQ(GlReadBack::UniformFloats("bgColor", 3), (std::vector<float>{0.5f, 0.5f, 0.7f}));
}

TEST_F(RenderStateTest, InitLeavesTheCubeAndTexturesBoundAndUnitOneActive) {
    Init();
    EXPECT_EQ(GlReadBack::Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(GlReadBack::Integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);

    const float cubeVertices[56] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1,
                                    1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                    1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0};
    const std::uint32_t cubeIndices[36] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 4, 0, 3, 4, 3, 5,
                                           1, 7, 6, 1, 6, 2, 3, 2, 6, 3, 6, 5, 4, 7, 1, 4, 1, 0};
    ASSERT_NE(GlReadBack::Name(GL_ARRAY_BUFFER_BINDING), 0u);
    float vertices[56] = {};
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    EXPECT_TRUE(std::equal(std::begin(vertices), std::end(vertices), std::begin(cubeVertices)));
    ASSERT_NE(GlReadBack::Name(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0u);
    std::uint32_t indices[36] = {};
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(indices), indices);
    EXPECT_TRUE(std::equal(std::begin(indices), std::end(indices), std::begin(cubeIndices)));

    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY), GL_TRUE);
    EXPECT_EQ(GlReadBack::Integer(GL_VERTEX_ARRAY_SIZE), 4);
    EXPECT_EQ(GlReadBack::Integer(GL_VERTEX_ARRAY_STRIDE), 28);
    EXPECT_EQ(GlReadBack::Integer(GL_VERTEX_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY), GL_TRUE);
    EXPECT_EQ(GlReadBack::Integer(GL_TEXTURE_COORD_ARRAY_SIZE), 3);
    EXPECT_EQ(GlReadBack::Integer(GL_TEXTURE_COORD_ARRAY_STRIDE), 28);
    void* vertexPointer = nullptr;
    void* textureCoordinatePointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertexPointer);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &textureCoordinatePointer);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(vertexPointer), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(textureCoordinatePointer), 16u);

    const GLuint tableOnUnitOne = GlReadBack::Name(GL_TEXTURE_BINDING_1D);
    EXPECT_NE(tableOnUnitOne, 0u);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_3D), GL_TRUE);
    EXPECT_EQ(GlReadBack::Name(GL_TEXTURE_BINDING_1D), tableOnUnitOne);
    ASSERT_NE(GlReadBack::Name(GL_TEXTURE_BINDING_3D), 0u);
    GLint size[3] = {0, 0, 0};
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &size[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &size[1]);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &size[2]);
    EXPECT_EQ(size[0], m_volume.Width());
    EXPECT_EQ(size[1], m_volume.Height());
    EXPECT_EQ(size[2], m_volume.Depth());

    EXPECT_EQ(GlReadBack::Floats(GL_PROJECTION_MATRIX, 16), Identity);
    EXPECT_EQ(GlReadBack::Floats(GL_MODELVIEW_MATRIX, 16), Identity);
}

TEST_F(RenderStateTest, ReshapeSetsViewportClearColourAndCulling) {
    Init();
    m_render->Reshape(1000, 500);
    EXPECT_EQ(GlReadBack::Floats(GL_COLOR_CLEAR_VALUE, 4),
              (std::vector<float>{0.5f, 0.5f, 0.7f, 0.0f}));
    std::vector<GLint> viewport(4, 0);
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::vector<GLint>{0, 0, 1000, 500}));
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(GlReadBack::Integer(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(GlReadBack::Integer(GL_FRONT_FACE), GL_CCW);
    std::vector<GLint> polygonMode(2, 0);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode.data());
    EXPECT_EQ(polygonMode, (std::vector<GLint>{GL_FILL, GL_FILL}));
    EXPECT_EQ(GlReadBack::UniformFloats("projectionMatrix", 16), Columns(m_view.Projection()))
        << "the projection keeps its aspect";
}

TEST_F(RenderStateTest, DrawTextRestoresProgramUnitAndMatrixMode) {
    Init();
    m_render->Reshape(GlTestEnvironment::WindowWidth, GlTestEnvironment::WindowHeight);
    const GLuint program = Program();
    m_render->Clear();
    const Image before = Image::FromBackBuffer(0, 0, 200, 40);

    m_render->DrawText("", 10, 10, Vector3(1.0f, 0.0f, 0.0f));
    ExpectTextDrawingStateRestored();
    EXPECT_EQ(Program(), program);
    const Image afterEmpty = Image::FromBackBuffer(0, 0, 200, 40);
    EXPECT_EQ(ImageComparison(afterEmpty, before).MaxError(), 0.0) << "empty text draws nothing";

    m_render->DrawText("Corvane", 10, 10, Vector3(1.0f, 0.0f, 0.0f));
    ExpectTextDrawingStateRestored();
    EXPECT_EQ(Program(), program);
    const int redPixels = RedPixelsIn(Image::FromBackBuffer(0, 0, 200, 40), 0, 0, 200, 40);
    EXPECT_GT(redPixels, 20) << "the text is drawn in its colour near (10, 10)";
}

TEST_F(RenderStateTest, TextLandsOnTheWindowPixelsOfTheReshapedSize) {
    Init();
    const struct {
        const char* name;
        int x;
        int y;
        int expectedCorner[2];
    } cases[] = {
        {"inside", 200, 150, {200, 150}},
        // GL drops bitmaps while the raster position is invalid, even those that would fit.
        {"starting left of the window", -5, 150, {-1, -1}},
    };
    // The first case is the first text after Init, which finds unit 1 active; it must still come
    // out untextured, in its own colour.
    for (const auto& textCase : cases) {
        SCOPED_TRACE(textCase.name);
        m_render->Reshape(400, 300);
        m_render->Clear();
        m_render->DrawText("MMMM", textCase.x, textCase.y, Vector3(1.0f, 0.0f, 0.0f));
        const Image picture = Image::FromBackBuffer(0, 0, 400, 300);
        const int everywhere = RedPixelsIn(picture, 0, 0, 400, 300);
        if (textCase.expectedCorner[0] < 0) {
            EXPECT_EQ(everywhere, 0);
            continue;
        }
        // Four 9 x 15 glyphs from the raster position, one unit per pixel.
        const int atPosition = RedPixelsIn(picture, textCase.expectedCorner[0],
                                           textCase.expectedCorner[1] - 4, 36, 19);
        EXPECT_GT(atPosition, 20);
        EXPECT_EQ(atPosition, everywhere);
    }
}

TEST_F(RenderStateTest, UpdateTransferFunctionUploadsTheSharedTableBeforeAndAfterText) {
    Init();
    const GLuint table = [] {
        glActiveTexture(GL_TEXTURE1);
        return GlReadBack::Name(GL_TEXTURE_BINDING_1D);
    }();
    for (const bool afterText : {false, true}) {
        SCOPED_TRACE(afterText ? "after text" : "before any text");
        if (afterText) {
            m_render->DrawText("x", 0, 0, Vector3(1.0f, 1.0f, 1.0f));
        }
        const float value = afterText ? 0.2f : 0.6f;
        for (int index = 0; index < 1024; ++index) {
            m_table[index] = value;
        }
        m_render->UpdateTransferFunction();
        glActiveTexture(GL_TEXTURE1);
        EXPECT_EQ(GlReadBack::Name(GL_TEXTURE_BINDING_1D), table);
        for (const GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            const std::vector<float> image = TableOnUnit(unit);
            EXPECT_NEAR(image[0], value, 0.5 / 255.0);
            EXPECT_NEAR(image[1023], value, 0.5 / 255.0);
        }
    }
}

TEST_F(RenderStateTest, SettersSetTheirUniformsAtOnce) {
    Init();
    const GLuint program = Program();
    const DefaultView orbited(60.0f);
    glUseProgram(0);
    m_render->SetStep(0.0125f);
    EXPECT_EQ(Program(), program);
    EXPECT_EQ(GlReadBack::UniformFloats("step", 1), std::vector<float>{0.0125f});
    glUseProgram(0);
    m_render->SetSteps(77);
    EXPECT_EQ(Program(), program);
    EXPECT_EQ(GlReadBack::UniformInt("steps"), 77);
    glUseProgram(0);
    m_render->SetCamera(orbited.CameraInModelSpace(), orbited.View());
    EXPECT_EQ(Program(), program);
    EXPECT_EQ(GlReadBack::UniformFloats("xCameraPosition", 3),
              Components(orbited.CameraInModelSpace()));
    EXPECT_EQ(GlReadBack::UniformFloats("viewMatrix", 16), Columns(orbited.View()));
    glUseProgram(0);
    Matrix4 turned;
    turned.SetRotationZ(10.0f);
    m_render->SetModelMatrix(turned);
    EXPECT_EQ(Program(), program);
    EXPECT_EQ(GlReadBack::UniformFloats("modelMatrix", 16), Columns(turned));
    glUseProgram(0);
    m_render->SetBoundingBox(Vector3(0.1f, 0.2f, 0.3f), Vector3(0.9f, 0.8f, 0.7f));
    EXPECT_EQ(Program(), program);
    EXPECT_EQ(GlReadBack::UniformFloats("bboxMin", 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(GlReadBack::UniformFloats("bboxMax", 3), (std::vector<float>{0.9f, 0.8f, 0.7f}));
}

TEST_F(RenderStateTest, DestructionFreesEveryGlObject) {
    Init();
    const GLuint program = Program();
    const GLuint buffers[2] = {GlReadBack::Name(GL_ARRAY_BUFFER_BINDING),
                               GlReadBack::Name(GL_ELEMENT_ARRAY_BUFFER_BINDING)};
    const GLuint table = GlReadBack::Name(GL_TEXTURE_BINDING_1D);
    glActiveTexture(GL_TEXTURE0);
    const GLuint volume = GlReadBack::Name(GL_TEXTURE_BINDING_3D);
    m_render.reset();
    // A program that is still current is only flagged for deletion.
    glUseProgram(0);
    EXPECT_EQ(glIsProgram(program), GL_FALSE);
    EXPECT_EQ(glIsBuffer(buffers[0]), GL_FALSE);
    EXPECT_EQ(glIsBuffer(buffers[1]), GL_FALSE);
    EXPECT_EQ(glIsTexture(table), GL_FALSE);
    EXPECT_EQ(glIsTexture(volume), GL_FALSE);
}

TEST_F(RenderStateTest, MissingShaderFileThrowsAndCreatesNoBufferOrTexture) {
    const struct {
        const char* removed;
    } cases[] = {{"glsl/pixelShader.psh"}, {"glsl/vertexShader.vsh"}};
    for (const auto& missing : cases) {
        SCOPED_TRACE(missing.removed);
        m_directory.CopyShaders();
        m_directory.RemoveFile(missing.removed);
        Render render(GlTestEnvironment::WindowWidth, GlTestEnvironment::WindowHeight);
        const std::set<GLuint> before = LiveBuffersAndTextures();
        std::wstring text;
        try {
            render.Init(m_volume.Voxels(), m_volume.Width(), m_volume.Height(), m_volume.Depth(),
                        m_table, 256, Step, Steps, m_view.CameraInModelSpace(), m_view.View(),
                        m_view.Model(), m_bboxMin, m_bboxMax);
        } catch (const wchar_t* thrown) {
            text = thrown;
        }
        EXPECT_EQ(text, L"[ERROR] Shader file couldn't be loaded. Method ReadSourceFile");
        EXPECT_EQ(LiveBuffersAndTextures(), before);
        EXPECT_EQ(GlReadBack::Name(GL_ARRAY_BUFFER_BINDING), 0u);
        EXPECT_EQ(GlReadBack::Name(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0u);
        EXPECT_EQ(GlReadBack::Name(GL_TEXTURE_BINDING_3D), 0u);
        EXPECT_EQ(GlReadBack::Name(GL_TEXTURE_BINDING_1D), 0u);
    }
}

} // namespace
} // namespace Corvane
