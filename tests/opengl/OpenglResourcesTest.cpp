/*
 * Builds the GPU buffer, 1D texture and 3D texture wrappers in a live GL context and reads back
 * through OpenGL what they bound, configured and stored. The fixture resets the GL state around
 * each test. Where deletion is checked, the wrapper lives in an inner block and its name is kept
 * outside, so that the name can be queried after the destructor has run. The texture read-backs
 * act on whatever is bound to the active unit, so the order of binds and unit switches is part of
 * what the tests check.
 */
#include "corvane/opengl/OpenglGpuBuffer.h"
#include "corvane/opengl/OpenglTexture1D.h"
#include "corvane/opengl/OpenglTexture3D.h"
#include "support/GlTestEnvironment.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

namespace Corvane {
namespace {

using Testing::GlTestEnvironment;

class OpenglResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { GlTestEnvironment::ResetState(); }
    void TearDown() override { GlTestEnvironment::ResetState(); }
};

// Gives 0 when nothing is bound, because OpenGL reserves that name for no object.
GLuint Binding(GLenum query) {
    GLint name = 0;
    glGetIntegerv(query, &name);
    return static_cast<GLuint>(name);
}

// Reads from the texture bound to the target on the active unit, so the caller must have the right
// one bound first.
GLint TextureParameter(GLenum target, GLenum parameter) {
    GLint value = 0;
    glGetTexParameteriv(target, parameter, &value);
    return value;
}

// Neighbouring floats differ by several 8-bit levels, so tables with different offsets differ
// everywhere after quantisation.
boost::shared_array<float> Table(int entries, int offset) {
    // Four floats per entry, one for each RGBA channel: 256 entries take 1024 floats.
    boost::shared_array<float> table(new float[4 * entries]);
    for (int index = 0; index < 4 * entries; ++index) {
        // With offset 0, float 1 is 7/255 and float 37 wraps round, 259 % 256 = 3, to 3/255. Every
        // value is a whole number of 255ths, so 8-bit storage can hold it without loss.
        table[index] = static_cast<float>((index * 7 + offset) % 256) / 255.0f;
    }
    return table;
}

// Leaves the texture bound to the active unit, which decides what a later Update writes to.
std::vector<float> TextureImage1D(GLuint texture, int entries) {
    // A colour channel stored as 8 bits never reads back as -1, so a read that fills nothing
    // cannot pass for a table.
    std::vector<float> image(static_cast<std::size_t>(4 * entries), -1.0f);
    glBindTexture(GL_TEXTURE_1D, texture);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, image.data());
    return image;
}

// The unsized GL_RGBA internal format keeps 8 bits per channel.
void ExpectImageEqualsTable(const std::vector<float>& image,
                            const boost::shared_array<float>& table) {
    for (std::size_t index = 0; index < image.size(); ++index) {
        // One 8-bit level is about 0.004, far more than the tolerance, so a value that is off by a
        // single level fails.
        ASSERT_NEAR(image[index], std::round(table[index] * 255.0f) / 255.0f, 1e-6)
            << "float " << index;
    }
}

TEST_F(OpenglResourcesTest, BufferOfKindOneIsAnIndexBufferAndEveryOtherKindAVertexBuffer) {
    // Five 32-bit values, so 20 bytes: the constructor takes its size in bytes, not in elements.
    const std::uint32_t data[5] = {3, 1, 4, 1, 5};
    const struct {
        int kind;
        GLenum target;
        GLenum binding;
        GLenum otherBinding;
    } cases[] = {
        {1, GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_ARRAY_BUFFER_BINDING},
        {0, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING},
        {2, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING},
        {-1, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING},
    };
    for (const auto& kindCase : cases) {
        SCOPED_TRACE(kindCase.kind);
        // Each kind starts from the reset state, so bindings left by the case before cannot
        // influence the checks below.
        GlTestEnvironment::ResetState();
        GLuint id = 0;
        {
            const OpenglGpuBuffer buffer(kindCase.kind, data, static_cast<int>(sizeof(data)));
            id = buffer.GetId();
            EXPECT_NE(id, 0u);
            EXPECT_EQ(Binding(kindCase.binding), id);
            // The constructor must leave the other target alone; a buffer bound to both would pass
            // the check above and fail here.
            EXPECT_EQ(Binding(kindCase.otherBinding), 0u);
            GLint size = 0;
            glGetBufferParameteriv(kindCase.target, GL_BUFFER_SIZE, &size);
            EXPECT_EQ(size, static_cast<GLint>(sizeof(data)));
            GLint usage = 0;
            glGetBufferParameteriv(kindCase.target, GL_BUFFER_USAGE, &usage);
            EXPECT_EQ(usage, GL_STATIC_DRAW);
            // No element of data is zero, so a read-back that writes nothing cannot compare equal.
            std::uint32_t stored[5] = {0, 0, 0, 0, 0};
            glGetBufferSubData(kindCase.target, 0, sizeof(stored), stored);
            EXPECT_TRUE(std::equal(std::begin(data), std::end(data), std::begin(stored)));
        }
        EXPECT_EQ(glIsBuffer(id), GL_FALSE) << "the destructor deletes the buffer";
    }
}

TEST_F(OpenglResourcesTest, Texture1DHoldsTheTableOnTheActiveUnitWithBorderClampAndLinearFilters) {
    const boost::shared_array<float> table = Table(256, 0);
    // Unit 1 is made active before construction, to show that the texture goes to the caller's
    // unit and not to a fixed one.
    glActiveTexture(GL_TEXTURE1);
    GLuint id = 0;
    {
        const OpenglTexture1D texture(table, 256);
        id = texture.GetId();
        EXPECT_EQ(Binding(GL_TEXTURE_BINDING_1D), id);
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(Binding(GL_TEXTURE_BINDING_1D), 0u) << "only the active unit is bound";
        // The parameter and level queries look at the active unit, now unit 0, so the texture has
        // to be bound there as well.
        glBindTexture(GL_TEXTURE_1D, id);
        EXPECT_EQ(TextureParameter(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
        EXPECT_EQ(TextureParameter(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(TextureParameter(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 256);
        ExpectImageEqualsTable(TextureImage1D(id, 256), table);
    }
    EXPECT_EQ(glIsTexture(id), GL_FALSE) << "the destructor deletes the texture";
}

// Update takes no account of which object it is called on: the image goes to the 1D texture bound
// at that moment. A caller must therefore bind the texture before updating it.
TEST_F(OpenglResourcesTest, UpdateReplacesTheImageOfWhicheverTexture1DIsBound) {
    const boost::shared_array<float> original = Table(256, 0);
    const boost::shared_array<float> replacement = Table(256, 3);
    OpenglTexture1D texture(original, 256);

    texture.Update(replacement);
    ExpectImageEqualsTable(TextureImage1D(texture.GetId(), 256), replacement);

    // Constructing a second texture leaves it bound in place of the first, so the next call on the
    // first writes into the second.
    const OpenglTexture1D other(original, 256);
    const boost::shared_array<float> third = Table(256, 5);
    texture.Update(third);
    // The first texture still holds the earlier replacement, while the other one has received the
    // third table.
    ExpectImageEqualsTable(TextureImage1D(texture.GetId(), 256), replacement);
    ExpectImageEqualsTable(TextureImage1D(other.GetId(), 256), third);
}

TEST_F(OpenglResourcesTest, Texture3DUploadsAnyWidthAndRestoresTheUnpackAlignment) {
    // Voxels are one byte each and rows are packed tightly. Under an alignment of 4, OpenGL would
    // take a row of 5 voxels to occupy 8 bytes and read the following rows from the wrong place; a
    // row of 7 under 8 has the same problem. Widths 8 and 128 are multiples of their alignment and
    // need no padding.
    const struct {
        int width;
        int height;
        int depth;
        GLint alignment;
    } cases[] = {{5, 3, 2, 4}, {7, 2, 3, 8}, {8, 4, 2, 2}, {128, 3, 2, 4}};
    for (const auto& sizeCase : cases) {
        SCOPED_TRACE(sizeCase.width);
        GlTestEnvironment::ResetState();
        const int count = sizeCase.width * sizeCase.height * sizeCase.depth;
        boost::shared_array<unsigned char> voxels(new unsigned char[count]);
        for (int index = 0; index < count; ++index) {
            // Neighbouring voxels differ by 37 modulo 256 (11, 48, 85 and so on), so an image
            // shifted by a few bytes does not match.
            voxels[index] = static_cast<unsigned char>((index * 37 + 11) % 256);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, sizeCase.alignment);
        GLuint id = 0;
        {
            const OpenglTexture3D texture(voxels, sizeCase.width, sizeCase.height, sizeCase.depth);
            id = texture.GetId();
            GLint alignment = 0;
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            // The caller's own value must come back, not OpenGL's default of 4, which is why the
            // cases also use 8 and 2.
            EXPECT_EQ(alignment, sizeCase.alignment);
            EXPECT_EQ(Binding(GL_TEXTURE_BINDING_3D), id);
            for (const GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) {
                EXPECT_EQ(TextureParameter(GL_TEXTURE_3D, wrap), GL_CLAMP_TO_BORDER);
            }
            EXPECT_EQ(TextureParameter(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
            EXPECT_EQ(TextureParameter(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

            std::vector<unsigned char> stored(static_cast<std::size_t>(count), 0);
            // Under the default pack alignment of 4, each row of 5 would be written as 8 bytes,
            // running past the 30 bytes that stored has in the first case.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_BYTE, stored.data());
            for (int index = 0; index < count; ++index) {
                ASSERT_EQ(stored[static_cast<std::size_t>(index)], voxels[index])
                    << "voxel " << index;
            }
        }
        EXPECT_EQ(glIsTexture(id), GL_FALSE) << "the destructor deletes the texture";
    }
}

} // namespace
} // namespace Corvane
