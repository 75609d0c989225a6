#pragma once

#include "corvane/math/Matrix4.h"
#include "corvane/math/Vector3.h"
#include "corvane/opengl/OpenglFrameTexture.h"
#include "corvane/opengl/OpenglGpuBuffer.h"
#include "corvane/opengl/OpenglGpuProgram.h"
#include "corvane/opengl/OpenglRgbaTexture3D.h"
#include "corvane/opengl/OpenglTexture1D.h"
#include "corvane/opengl/OpenglTexture3D.h"
#include "corvane/render/DensityGradients.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/OccupancyMask.h"
#include "corvane/render/VisibleDensityRuns.h"

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

// The viewer's whole OpenGL side: the ray-casting program, the proxy cube, the volume on texture
// unit 0 and the transfer-function table on unit 1. Construction makes no GL call; Init needs the
// window's current context and creates every GL object. Set-up failures are thrown as wide texts
// starting with "[ERROR] ".
//
// Rays leap over parts of the volume that the current table makes invisible: a texture on unit 2,
// built once in Init, holds the density ranges of small cells of the volume and of the cubes of
// cells around them, and a uniform, set with every table upload, holds the densities the table
// lets show. Shading takes the density gradient, and the march the density with it, from a texture
// made once in Init, on unit 3. Units 0 and 1 and the active unit are as if they were not there.
class Render {
public:
    // Bytes of texture memory a voxel takes with the default range layout: 1 for the density, 4 for
    // its gradient and density and 1 for the density ranges (8 per cell of 2 x 2 x 2 voxels).
    static constexpr std::size_t TextureBytesPerVoxel = 6;
    // The same for 16-bit codes: 2 for the code, 8 for its gradient and code, 1 for the ranges.
    static constexpr std::size_t WideTextureBytesPerVoxel = 11;
    static std::size_t TextureBytesFor(int bytesPerVoxel);

    // The density range levels take the layout that fits the volume's grid
    // (DensityRangeLevels::LayoutFor), or the one given.
    Render(int width, int height);
    Render(int width, int height, const DensityRangeLevels::Layout& rangeLayout);
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // The most voxels a volume may have along any axis. Needs a current context, not Init.
    static int LargestVolumeSide();
    // How many bytes each voxel Init gets holds: 1 (the default), or 2 for 16-bit codes in the
    // machine's byte order. Set before Init. The table Init gets spreads its entries over the
    // codes evenly (256 for bytes; a multiple of 256 for words, 256 bins of them); the density
    // window counts its entries.
    void SetVoxelBytes(int bytesPerVoxel);

    // The volume fills the unit cube until SetVolumeBox; rays march through the bounding box.
    void Init(boost::shared_array<unsigned char> volume, int width, int height, int depth,
              boost::shared_array<float> transferFunction, int transferFunctionSize, float step,
              int steps, const Vector3& cameraPosition, const Matrix4& viewMatrix,
              const Matrix4& modelMatrix, const Vector3& bboxMin, const Vector3& bboxMax);
    // A whole frame of one line of text in the middle of the background, for while the volume is
    // being loaded; needs a current context, not Init, and leaves no state behind.
    void DrawMessageFrame(const std::string& text, const Vector3& colour);

    void Reshape(int width, int height);
    // The size the latest Reshape gave.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Clear();
    void Draw();
    // Draw's picture at 1 / divisor of the window's width and height, scaled up to fill the
    // window: a frame for while the view moves, at a fraction of the cost. GL state is left as
    // Draw leaves it.
    void DrawReduced(int divisor);
    // The same at width x height pixels (at most the window's; the window's own is Draw).
    void DrawReducedTo(int width, int height);
    void SwapBuffers();

    // Everything below needs a successful Init.
    void UpdateTransferFunction();
    void SetStep(float step);
    void SetSteps(int steps);
    void SetCamera(const Vector3& cameraPosition, const Matrix4& viewMatrix);
    void SetModelMatrix(const Matrix4& modelMatrix);
    void SetBoundingBox(const Vector3& bboxMin, const Vector3& bboxMax);
    // Where in model space the volume lies: the unit cube, or a box of the volume's proportions.
    void SetVolumeBox(const Vector3& boxMin, const Vector3& boxMax);
    // What shows of the bounding box: the part within the crop box (model space; the unit cube
    // until set), on the clip plane's kept side, where a x + b y + c z + d >= 0 for the plane's
    // (a, b, c, d) (everything until set). Rays start and end where the crop box and the plane
    // let them, so a smaller box costs less; each sample that shows lies where it lies uncut.
    void SetCropBox(const Vector3& cropMin, const Vector3& cropMax);
    void SetClipPlane(const std::array<float, 4>& keptSide);
    // Bitmap text at window pixel (x, y) from the lower-left corner. Leaves the ray-casting
    // program current, texture unit 0 active and the matrix mode at GL_PROJECTION.
    void DrawText(const std::string& text, int x, int y, const Vector3& colour);
    // On by default. Skipping never changes the picture; switching it off only costs time, which
    // is what it is for (comparisons and measurements).
    void SetEmptySpaceSkipping(bool enabled);
    // Opacities in the table are meant for samples this far apart (one voxel along the finer axes
    // of the viewer's volume); a longer or shorter step is corrected for.
    static constexpr float ReferenceStep = 1.0f / 256.0f;
    // Beyond this opacity the rest of a ray cannot change its pixel visibly, and the march ends.
    static constexpr float OpaqueEnough = 0.99f;
    // The perspective every frame is drawn with, whatever the window's size.
    static Matrix4 ProjectionMatrix();
    // What follows the perspective: the 3D view's magnification and pan (the identity unless
    // set).
    void SetFraming(const Matrix4& framing);
    // Off by default. On, each ray shows the highest density it meets within the density window,
    // in grey from black at the window's lower end to white at its upper end, or the background
    // where it meets none; the table is not read.
    void SetMaximumIntensity(bool enabled);
    // The density window, in the table's entries (densities 0 to 255 for bytes); only the
    // maximum-intensity march reads it.
    void SetDensityWindow(int windowMin, int windowMax);
    // The back buffer's whole viewport as 8-bit RGB, bottom row first. Read before SwapBuffers:
    // what the front buffer holds is not reliable (under Xvfb it is not).
    std::vector<unsigned char> ReadFrame() const;
    // Like DrawText, blended over what is drawn with the given opacity (0 to 1).
    void DrawTranslucentText(const std::string& text, int x, int y, const Vector3& colour,
                             float opacity);
    // A rectangle of colour blended over what is drawn, (x, y) its lower-left corner in window
    // pixels. Leaves the same state as DrawText.
    void DrawPanel(int x, int y, int width, int height, const Vector3& colour, float opacity);
    // Draws a copy of the framebuffer (OpenglFrameTexture) over the whole window, stretched to it.
    void DrawOverWindow(const OpenglFrameTexture& frame);

private:
    void BindGeometry(int vertexComponents, int stride, int textureCoordinateComponents);
    void BindTextures();
    void CreateSkippingTextures(const DensityRangeLevels& levels, int width, int height, int depth);
    void CreateGradientTexture(const unsigned char* voxels, int width, int height, int depth);
    // The texture in the gradients' own layout, filled a slab at a time.
    template <typename Code>
    void CreateGradientTexture(const DensityGradients& gradients, float noGradient);
    DensityRangeLevels MakeRangeLevels(const unsigned char* voxels, int width, int height,
                                       int depth, const DensityRangeLevels::Layout& layout) const;
    void SetDensityScales(int transferFunctionSize);
    // Whether a bin's densities from low to high may meet the density window.
    bool BinsMeetWindow(int low, int high) const;
    void UpdateVisibleRuns();
    void UpdateProxy();
    void UpdateHeadlight();
    void MarkOccupiedPixels();
    void ScaleUpToWindow(int width, int height);
    void BeginOverlay();
    void EndOverlay();
    void WriteText(const std::string& text, int x, int y);

    int m_width;
    int m_height;
    std::optional<DensityRangeLevels::Layout> m_rangeLayout;
    boost::shared_ptr<OpenglGpuProgram> m_program;
    boost::shared_ptr<OpenglGpuBuffer> m_vertexBuffer;
    boost::shared_ptr<OpenglGpuBuffer> m_indexBuffer;
    boost::shared_ptr<OpenglTexture3D> m_volumeTexture;
    boost::shared_ptr<OpenglTexture1D> m_transferFunctionTexture;
    boost::shared_array<float> m_transferFunctionData;
    boost::shared_ptr<OpenglRgbaTexture3D> m_densityRangeTexture;
    boost::shared_ptr<OpenglRgbaTexture3D> m_gradientTexture;
    VisibleDensityRuns m_visibleRuns;
    boost::shared_ptr<OpenglFrameTexture> m_reducedFrame;
    std::array<int, 3> m_volumeSize;
    int m_voxelBytes = 1;
    int m_tableEntries = 256;
    // A bin of the range levels covers the table's entries from its number times binEntries to
    // that plus binTopEntry.
    float m_binEntries = 1.0f;
    float m_binTopEntry = 0.0f;
    // Culls the pixels whose rays meet nothing that may show; rebuilt lazily when what may show
    // or where the volume lies changes.
    std::unique_ptr<OccupancyMask> m_occupancy;
    bool m_occupancyChanged = true;
    bool m_skipping = true;
    bool m_maximumIntensity = false;
    int m_densityWindowMin = 0;
    int m_densityWindowMax = 255;
    // The bounding box and the crop box, whose common part is the proxy the cube is drawn as.
    Vector3 m_boundingBoxMin;
    Vector3 m_boundingBoxMax;
    Vector3 m_cropMin;
    Vector3 m_cropMax;
    Vector3 m_volumeBoxMin;
    Vector3 m_volumeBoxMax;
    Matrix4 m_modelMatrix;
    Matrix4 m_viewMatrix;
    // ProjectionMatrix with the framing after it.
    Matrix4 m_projection = ProjectionMatrix();
};

} // namespace Corvane
