#pragma once

#include <array>
#include <optional>
#include <vector>

namespace Corvane {

// A 3D RGBA texture of bytes, or of 16-bit words. It stays bound to GL_TEXTURE_3D of the unit
// active at construction.
class OpenglRgbaTexture3D {
public:
    // Nearest for tables read texel by texel, Linear for fields sampled between voxels.
    enum class Filtering { Nearest, Linear };

    using Colour = std::array<float, 4>;

    // texels holds 4 x width x height x depth bytes, x fastest; it is read during the call only.
    // With a border colour, samples near and beyond the edges blend towards it; without, the edge
    // texels extend outwards.
    OpenglRgbaTexture3D(const std::vector<unsigned char>& texels, int width, int height, int depth,
                        Filtering filtering, const std::optional<Colour>& border = std::nullopt);
    // The same with 4 x width x height x depth words, each channel read back as word / 65535.
    OpenglRgbaTexture3D(const std::vector<unsigned short>& texels, int width, int height, int depth,
                        Filtering filtering, const std::optional<Colour>& border = std::nullopt);
    // Bytes (or words) left undefined, for Fill to set a slab at a time.
    enum class Channels { Bytes, Words };
    OpenglRgbaTexture3D(int width, int height, int depth, Filtering filtering,
                        const std::optional<Colour>& border = std::nullopt,
                        Channels channels = Channels::Bytes);
    ~OpenglRgbaTexture3D();
    OpenglRgbaTexture3D(const OpenglRgbaTexture3D&) = delete;
    OpenglRgbaTexture3D& operator=(const OpenglRgbaTexture3D&) = delete;

    unsigned int GetId() const { return m_id; }

    // Sets the bytes of slices firstZ .. firstZ + count - 1 from 4 x width x height x count bytes,
    // x fastest; binds the texture to GL_TEXTURE_3D of the active unit.
    void Fill(int firstZ, int count, const unsigned char* texels);
    // The same for a texture of words.
    void Fill(int firstZ, int count, const unsigned short* texels);

private:
    void Create(const void* texels, bool words, int width, int height, int depth,
                Filtering filtering, const std::optional<Colour>& border);

    unsigned int m_id;
    int m_width;
    int m_height;
};

} // namespace Corvane
