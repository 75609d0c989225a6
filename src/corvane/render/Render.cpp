/*
 * Ray-casts a 3D density volume by drawing a cube through a shader program, and lays text, panels
 * and scaled copies over the picture. Init turns voxels and transfer table into textures, buffers
 * and uniforms; the setters then update uniforms and the state the occupancy mask works from. A
 * change of visible densities or of the volume's box sets m_occupancyChanged, and the next Draw
 * that skips empty space rebuilds the mask. Overlays run between BeginOverlay and EndOverlay,
 * which switch to pixel coordinates and back. A frame is Clear, Draw or DrawReduced, overlays,
 * then SwapBuffers.
 */
#include "corvane/render/Render.h"

#include "corvane/opengl/OpenglEntryPoints.h"
#include "corvane/render/BitmapFont.h"
#include "corvane/render/DensityGradients.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/ShaderFiles.h"
#include "corvane/volume/ValueMapping.h"

#include <GL/glew.h>
#include <GL/glut.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <future>
#include <limits>
#include <vector>

namespace Corvane {

namespace {

const float ProjectionFovY = 45.0f;
const float ProjectionAspect = 1.3333334f;
const float ProjectionNear = 0.1f;
const float ProjectionFar = 1000.0f;

const int VertexBufferKind = 0;
const int IndexBufferKind = 1;
const int VertexComponents = 4;
const int TextureCoordinateComponents = 3;
const int FloatsPerVertex = VertexComponents + TextureCoordinateComponents;
// 7 floats of 4 bytes make a stride of 28 bytes, with the texture coordinate starting at byte 16.
const int VertexStride = FloatsPerVertex * static_cast<int>(sizeof(float));
const int VertexCount = 8;
const int IndexCount = 36;

// The unit cube: a position (x, y, z, 1) and the same point as a texture coordinate.
const float CubeVertices[VertexCount * FloatsPerVertex] = {
    0, 0, 1, 1, 0, 0, 1, //
    1, 0, 1, 1, 1, 0, 1, //
    1, 1, 1, 1, 1, 1, 1, //
    0, 1, 1, 1, 0, 1, 1, //
    0, 0, 0, 1, 0, 0, 0, //
    0, 1, 0, 1, 0, 1, 0, //
    1, 1, 0, 1, 1, 1, 0, //
    1, 0, 0, 1, 1, 0, 0, //
};

// Counter-clockwise seen from outside, so back-face culling keeps the faces turned to the eye.
const std::uint32_t CubeIndices[IndexCount] = {
    0, 1, 2, 0, 2, 3, // z = 1
    4, 5, 6, 4, 6, 7, // z = 0
    4, 0, 3, 4, 3, 5, // x = 0
    1, 7, 6, 1, 6, 2, // x = 1
    3, 2, 6, 3, 6, 5, // y = 1
    4, 7, 1, 4, 1, 0, // y = 0
};

// Serves both as the clear colour and as the shader's bgColor. Pixels that no ray is drawn for
// keep the clear colour, so the two have to agree.
const Vector3 BackgroundColour(0.5f, 0.5f, 0.7f);

// A clip plane that every point lies on the kept side of.
const std::array<float, 4> KeepEverything = {0.0f, 0.0f, 0.0f, 1.0f};

// Units 0 and 1 are taken by BindTextures, so these two must stay clear of them.
const int DensityRangeUnit = 2;
const int GradientUnit = 3;
// The gradients reach their texture through a buffer of about this size.
const std::size_t GradientSlabBytes = std::size_t{16} << 20;

} // namespace

Render::Render(int width, int height) : m_width(width), m_height(height), m_volumeSize{{0, 0, 0}} {}

// Keeps the given layout for Init, which asks LayoutFor when none was given.
Render::Render(int width, int height, const DensityRangeLevels::Layout& rangeLayout)
    : m_width(width), m_height(height), m_rangeLayout(rangeLayout), m_volumeSize{{0, 0, 0}} {}

std::size_t Render::TextureBytesFor(int bytesPerVoxel) {
    return bytesPerVoxel == 2 ? WideTextureBytesPerVoxel : TextureBytesPerVoxel;
}

void Render::SetVoxelBytes(int bytesPerVoxel) {
    m_voxelBytes = bytesPerVoxel;
}

int Render::LargestVolumeSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &side);
    return side;
}

void Render::Init(boost::shared_array<unsigned char> volume, int width, int height, int depth,
                  boost::shared_array<float> transferFunction, int transferFunctionSize, float step,
                  int steps, const Vector3& cameraPosition, const Matrix4& viewMatrix,
                  const Matrix4& modelMatrix, const Vector3& bboxMin, const Vector3& bboxMax) {
    // Both checks come before anything is released, so a failure here leaves an earlier volume's
    // objects in place. What is thrown is a const wchar_t pointer, not a std::exception.
    if (!OpenglEntryPoints::Load()) {
        throw L"[ERROR] Error in glew initialization. Render constructor.";
    }
    if (!GLEW_VERSION_2_1) {
        throw L"[ERROR] Opengl 2.1 required.";
    }
    // The textures of a volume shown before go first, so that two volumes' never live together.
    m_occupancy.reset();
    m_gradientTexture.reset();
    m_densityRangeTexture.reset();
    m_volumeTexture.reset();
    // Shares the caller's array instead of copying it: the caller may edit the table in place and
    // have UpdateTransferFunction read it again. The table and its size must be stored before
    // CreateSkippingTextures, which works out the visible runs from them.
    m_transferFunctionData = transferFunction;
    m_tableEntries = transferFunctionSize;
    m_volumeSize = {width, height, depth};
    m_program.reset(new OpenglGpuProgram(ShaderFiles::RayVertex, ShaderFiles::RayPixel));

    m_program->SetUniform("modelMatrix", modelMatrix);
    m_program->SetUniform("viewMatrix", viewMatrix);
    // Taken from the member and not from ProjectionMatrix, so a framing set for an earlier volume
    // holds for this one too.
    m_program->SetUniform("projectionMatrix", m_projection);
    m_program->SetUniform("xCameraPosition", cameraPosition);
    m_boundingBoxMin = bboxMin;
    m_boundingBoxMax = bboxMax;
    m_program->SetUniform("bboxMin", bboxMin);
    m_program->SetUniform("bboxMax", bboxMax);
    m_program->SetUniform("step", step);
    m_program->SetUniform("steps", steps);
    m_program->SetUniform("bgColor", BackgroundColour);
    m_program->SetUniform("referenceStep", ReferenceStep);
    m_program->SetUniform("opaqueEnough", OpaqueEnough);
    SetDensityScales(transferFunctionSize);
    glUseProgram(m_program->GetId());

    m_vertexBuffer.reset(new OpenglGpuBuffer(VertexBufferKind, CubeVertices,
                                             static_cast<int>(sizeof(CubeVertices))));
    m_indexBuffer.reset(
        new OpenglGpuBuffer(IndexBufferKind, CubeIndices, static_cast<int>(sizeof(CubeIndices))));
    // The vertex pointers and the index buffer bound here stay bound for Draw, whose null index
    // pointer means offset 0 in that buffer.
    BindGeometry(VertexComponents, VertexStride, TextureCoordinateComponents);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer->GetId());

    glEnable(GL_TEXTURE_3D);
    // For a scan at its own grid the two tables take seconds and need nothing of each other: the
    // range levels are worked out on a second core while this one makes the gradients.
    const DensityRangeLevels::Layout layout =
        m_rangeLayout.value_or(DensityRangeLevels::LayoutFor(width, height, depth));
    // The GL context is current on the calling thread, so the task must make no GL call. It reads
    // m_voxelBytes through this, which must not change until levels.get() returns.
    std::future<DensityRangeLevels> levels =
        std::async(std::launch::async, [this, &volume, width, height, depth, &layout] {
            return MakeRangeLevels(volume.get(), width, height, depth, layout);
        });
    // The largest texture first, while the largest freed blocks are still whole.
    CreateGradientTexture(volume.get(), width, height, depth);
    // On unit 0 as the renderer's interface has it; the march reads the densities from the
    // gradient texture's alpha, so that one fetch per sample gives density and gradient.
    glActiveTexture(GL_TEXTURE0);
    m_volumeTexture.reset(new OpenglTexture3D(volume, width, height, depth, m_voxelBytes));
    m_transferFunctionTexture.reset(new OpenglTexture1D(transferFunction, transferFunctionSize));
    // Waits for the task and rethrows here whatever it threw.
    const DensityRangeLevels rangeLevels = levels.get();
    CreateSkippingTextures(rangeLevels, width, height, depth);
    m_occupancy = std::make_unique<OccupancyMask>(rangeLevels, width, height, depth);
    m_modelMatrix = modelMatrix;
    m_viewMatrix = viewMatrix;
    m_occupancy->SetMatrices(m_modelMatrix, m_viewMatrix, m_projection);
    // Draw issues its triangles without selecting a program itself, so the ray program has to be
    // current when Init ends.
    glUseProgram(m_program->GetId());
    UpdateHeadlight();
    // Also marks the occupancy as changed, which a second Init needs: its mask is new even when
    // the visible runs come out the same as before. The box, crop and plane of an earlier volume
    // are replaced by these defaults.
    SetVolumeBox(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    SetCropBox(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    SetClipPlane(KeepEverything);
    BindTextures();
}

void Render::DrawMessageFrame(const std::string& text, const Vector3& colour) {
    GLint viewport[4] = {0, 0, 0, 0};
    // The size is asked of GL instead of taken from m_width and m_height, so the text is centred
    // in whatever viewport is current.
    glGetIntegerv(GL_VIEWPORT, viewport);
    glClearColor(BackgroundColour.x, BackgroundColour.y, BackgroundColour.z, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, viewport[2], 0.0, viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const int textWidth = BitmapFont::CharacterWidth * static_cast<int>(text.size());
    // The colour must come before glRasterPos, which latches the current colour for the bitmaps
    // that follow.
    glColor3f(colour.x, colour.y, colour.z);
    glRasterPos2i((viewport[2] - textWidth) / 2, (viewport[3] - BitmapFont::CharacterHeight) / 2);
    BitmapFont::Write(text);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glutSwapBuffers();
    // Returns once GL has carried out the commands, so the message is drawn before the caller
    // starts a long load.
    glFinish();
}

void Render::CreateSkippingTextures(const DensityRangeLevels& levels, int width, int height,
                                    int depth) {
    // Nothing binds this texture to its unit later, so the unit must be active while the texture
    // is created.
    glActiveTexture(GL_TEXTURE0 + DensityRangeUnit);
    // Nearest, because a blend of two neighbouring cells' ranges would be a range that belongs to
    // neither.
    m_densityRangeTexture.reset(new OpenglRgbaTexture3D(levels.Texels(), levels.CellsX(),
                                                        levels.CellsY(), levels.CellsZ(),
                                                        OpenglRgbaTexture3D::Filtering::Nearest));
    m_program->SetUniform("densityRanges", DensityRangeUnit);
    m_program->SetUniform("rangeCells", Vector3(static_cast<float>(levels.CellsX()),
                                                static_cast<float>(levels.CellsY()),
                                                static_cast<float>(levels.CellsZ())));
    m_program->SetUniform(
        "volumeSize",
        Vector3(static_cast<float>(width), static_cast<float>(height), static_cast<float>(depth)));
    // The shader knows the cells, the radii and the words only from these.
    const DensityRangeLevels::Layout& layout = levels.GetLayout();
    m_program->SetUniform("rangeCellVoxels", static_cast<float>(layout.cellVoxels));
    std::array<float, DensityRangeLevels::Levels> radii{};
    for (std::size_t level = 0; level < radii.size(); ++level) {
        radii[level] = static_cast<float>(layout.radii[level]);
    }
    m_program->SetUniform("rangeRadii", radii);
    m_program->SetUniform("rangeHighestWeight",
                          static_cast<float>(DensityRangeLevels::HighestWeight));
    // A 16-bit channel reads back as word / 65535.
    m_program->SetUniform("rangeWordScale",
                          static_cast<float>(std::numeric_limits<unsigned short>::max()));
    UpdateVisibleRuns();
}

DensityRangeLevels Render::MakeRangeLevels(const unsigned char* voxels, int width, int height,
                                           int depth,
                                           const DensityRangeLevels::Layout& layout) const {
    // The words are read in place, so the bytes must be in the machine's order and suitably
    // aligned for unsigned short. Init runs this method on its second thread, where it must go on
    // writing no member.
    if (m_voxelBytes == 2) {
        return DensityRangeLevels(reinterpret_cast<const unsigned short*>(voxels), width, height,
                                  depth, layout);
    }
    return DensityRangeLevels(voxels, width, height, depth, layout);
}

// The shader reads a code c of the highest code H as c / H: times densityScale it is the table
// position c / (codes per entry), which entry i's centre holds for c = i * (codes per entry).
void Render::SetDensityScales(int transferFunctionSize) {
    // With 65536 codes, 4096 table entries and 256 bins, an entry spans 16 codes and a bin 256, so
    // binEntries is 16 and binTopEntry is 255 / 16 = 15.9375. With 256 of each, they are 1 and 0.
    // The divisions are whole-numbered: the table size must divide the number of codes and be a
    // multiple of the number of bins, or the bins no longer line up with the entries. A table
    // larger than the number of codes would make codesPerEntry 0 and the next divisions fail.
    const int highestCode = ValueMapping::HighestCodeFor(m_voxelBytes);
    const int codesPerEntry = (highestCode + 1) / transferFunctionSize;
    const int codesPerBin = (highestCode + 1) / VisibleDensityRuns::Densities;
    m_binEntries = static_cast<float>(codesPerBin / codesPerEntry);
    m_binTopEntry = static_cast<float>(codesPerBin - 1) / static_cast<float>(codesPerEntry);
    m_program->SetUniform("densityScale", static_cast<float>(ValueMapping::PositionScale(
                                              m_voxelBytes, transferFunctionSize)));
    m_program->SetUniform("tableEntries", static_cast<float>(transferFunctionSize));
    m_program->SetUniform("gradientBias",
                          static_cast<float>(highestCode + 1) / static_cast<float>(highestCode));
    m_program->SetUniform("binEntries", m_binEntries);
    m_program->SetUniform("binTopEntry", m_binTopEntry);
}

void Render::CreateGradientTexture(const unsigned char* voxels, int width, int height, int depth) {
    glActiveTexture(GL_TEXTURE0 + GradientUnit);
    // Beyond the edges: no gradient and density 0, as the volume texture's zero border gives.
    const bool words = m_voxelBytes == 2;
    const int noDifference =
        words ? DensityGradients::NoDifferenceWord : DensityGradients::NoDifference;
    // The border colour is given as a fraction of the channel's range, so the code that stands for
    // no difference is divided by the highest code, just as the shader reads a stored code.
    const float noGradient = static_cast<float>(noDifference) /
                             static_cast<float>(ValueMapping::HighestCodeFor(m_voxelBytes));
    if (words) {
        // The gradients are a temporary that lives until the call returns, long enough for all
        // slabs to be made and uploaded.
        CreateGradientTexture<unsigned short>(
            DensityGradients(reinterpret_cast<const unsigned short*>(voxels), width, height, depth),
            noGradient);
    } else {
        CreateGradientTexture<unsigned char>(DensityGradients(voxels, width, height, depth),
                                             noGradient);
    }
    m_program->SetUniform("gradients", GradientUnit);
}

// Code must be the type the gradients were made from, since its size picks the texture's channels
// and the slab's element count. The texture is allocated empty and then filled, so the whole
// gradient volume never has to exist in main memory as well.
template <typename Code>
void Render::CreateGradientTexture(const DensityGradients& gradients, float noGradient) {
    const std::array<int, 3> size = gradients.TextureSize();
    m_gradientTexture.reset(new OpenglRgbaTexture3D(
        size[0], size[1], size[2], OpenglRgbaTexture3D::Filtering::Linear,
        OpenglRgbaTexture3D::Colour{noGradient, noGradient, noGradient, 0.0f},
        sizeof(Code) == 2 ? OpenglRgbaTexture3D::Channels::Words
                          : OpenglRgbaTexture3D::Channels::Bytes));
    // Slices of 1 MiB give slabs of 16. A slice above 16 MiB would give 0, with which the loop
    // below would never advance, hence at least 1.
    const int slabSlices =
        std::max(1, static_cast<int>(GradientSlabBytes / gradients.SliceBytes()));
    std::vector<Code> slab(gradients.SliceBytes() / sizeof(Code) *
                           static_cast<std::size_t>(slabSlices));
    for (int first = 0; first < size[2]; first += slabSlices) {
        // The last slab may be shorter: 100 slices in slabs of 16 go up as six full slabs and one
        // of 4.
        const int slices = std::min(slabSlices, size[2] - first);
        gradients.Slices(first, slices, slab.data());
        m_gradientTexture->Fill(first, slices, slab.data());
    }
}

// The march runs in texture space; the differences are per texture axis, and a box narrower than
// the cube along an axis packs the same change of density into a shorter distance.
void Render::SetVolumeBox(const Vector3& boxMin, const Vector3& boxMax) {
    m_volumeBoxMin = boxMin;
    m_volumeBoxMax = boxMax;
    // The mask was worked out for the old box and would cull the wrong pixels in the new one.
    m_occupancyChanged = true;
    // No side may be 0, as all three are divided by. A box from 0.25 to 0.75 along y has a side of
    // 0.5, which makes modelToTexture.y 2 and doubles the gradient scale along y.
    const Vector3 sides = boxMax - boxMin;
    m_program->SetUniform("volumeBoxMin", boxMin);
    m_program->SetUniform("modelToTexture",
                          Vector3(1.0f / sides.x, 1.0f / sides.y, 1.0f / sides.z));
    m_program->SetUniform("gradientScale",
                          Vector3(DensityGradients::Scale(m_volumeSize[0]) / sides.x,
                                  DensityGradients::Scale(m_volumeSize[1]) / sides.y,
                                  DensityGradients::Scale(m_volumeSize[2]) / sides.z));
}

void Render::SetCropBox(const Vector3& cropMin, const Vector3& cropMax) {
    m_cropMin = cropMin;
    m_cropMax = cropMax;
    m_program->SetUniform("cropMin", cropMin);
    m_program->SetUniform("cropMax", cropMax);
    UpdateProxy();
}

void Render::UpdateProxy() {
    m_program->SetUniform("proxyMin", Vector3(std::max(m_boundingBoxMin.x, m_cropMin.x),
                                              std::max(m_boundingBoxMin.y, m_cropMin.y),
                                              std::max(m_boundingBoxMin.z, m_cropMin.z)));
    m_program->SetUniform("proxyMax", Vector3(std::min(m_boundingBoxMax.x, m_cropMax.x),
                                              std::min(m_boundingBoxMax.y, m_cropMax.y),
                                              std::min(m_boundingBoxMax.z, m_cropMax.z)));
}

// Neither the plane nor the crop box marks the occupancy as changed. Both can only hide samples,
// so a mask worked out without them still covers all that shows.
void Render::SetClipPlane(const std::array<float, 4>& keptSide) {
    m_program->SetUniform("clipPlane", keptSide);
}

Matrix4 Render::ProjectionMatrix() {
    Matrix4 projection;
    projection.SetPerspective(ProjectionFovY, ProjectionAspect, ProjectionNear, ProjectionFar);
    return projection;
}

void Render::SetFraming(const Matrix4& framing) {
    // Starts from a fresh perspective and not from m_projection, so a new framing replaces the
    // last one instead of adding to it. Standing on the left, it acts after the perspective.
    m_projection = framing * ProjectionMatrix();
    if (m_occupancy) {
        m_occupancy->SetMatrices(m_modelMatrix, m_viewMatrix, m_projection);
    }
    m_program->SetUniform("projectionMatrix", m_projection);
}

void Render::BindGeometry(int vertexComponents, int stride, int textureCoordinateComponents) {
    // The two pointer calls record the buffer bound at that moment, so the vertex buffer has to be
    // bound first; their pointer arguments are then byte offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer->GetId());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(vertexComponents, GL_FLOAT, stride, nullptr);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const std::uintptr_t textureCoordinateOffset =
        static_cast<std::uintptr_t>(vertexComponents) * sizeof(float);
    glTexCoordPointer(textureCoordinateComponents, GL_FLOAT, stride,
                      reinterpret_cast<const void*>(textureCoordinateOffset));
}

void Render::BindTextures() {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_3D, m_volumeTexture->GetId());
    m_program->SetUniform("volumeData", 0);
    // Leaves unit 1 active. Units 2 and 3 got their textures when those were created and are not
    // touched here.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_1D, m_transferFunctionTexture->GetId());
    m_program->SetUniform("transferFunction", 1);
}

// Uses no object that Init makes, so it may come before Init. The size kept here is what overlays,
// reduced frames and ReadFrame go by, so it must match the window's viewport.
void Render::Reshape(int width, int height) {
    glClearColor(BackgroundColour.x, BackgroundColour.y, BackgroundColour.z, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glViewport(0, 0, width, height);
    m_width = width;
    m_height = height;
}

void Render::Clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Render::Draw() {
    MarkOccupiedPixels();
    glDrawElements(GL_TRIANGLES, IndexCount, GL_UNSIGNED_INT, nullptr);
    // Called even when nothing was marked, because MarkOccupiedPixels may return early without
    // telling Draw.
    OccupancyMask::Unmark();
}

// Part of the skipping: off with it, so that the full march stays the reference.
void Render::MarkOccupiedPixels() {
    if (!m_skipping || !m_occupancy) {
        return;
    }
    // Several changes between two frames cost one rebuild. While skipping is off the method
    // returns above, so the flag stays set and the change is caught up with when skipping comes
    // back on.
    if (m_occupancyChanged) {
        const VisibleDensityRuns& runs = m_visibleRuns;
        if (m_maximumIntensity) {
            // The projection shows the highest density within the window, whatever the table.
            m_occupancy->Update([this](int low, int high) { return BinsMeetWindow(low, high); },
                                m_volumeBoxMin, m_volumeBoxMax);
        } else {
            m_occupancy->Update([&runs](int low, int high) { return runs.Visible(low, high); },
                                m_volumeBoxMin, m_volumeBoxMax);
        }
        m_occupancyChanged = false;
    }
    m_occupancy->Mark();
    // Sets the cube's arrays again, since the triangles in Draw read whatever vertex arrays are
    // current after Mark.
    BindGeometry(VertexComponents, VertexStride, TextureCoordinateComponents);
}

// Half an entry of margin each way covers the rounding of the texture's filtering.
bool Render::BinsMeetWindow(int low, int high) const {
    // With 16 entries per bin and a binTopEntry of 15.9375, bins 2 to 3 cover entries 32 to
    // 63.9375, widened to 31.5 to 64.4375. A window starting at 64 therefore still meets them, and
    // one starting at 65 does not.
    const float highestEntry = static_cast<float>(high) * m_binEntries + m_binTopEntry + 0.5f;
    const float lowestEntry = static_cast<float>(low) * m_binEntries - 0.5f;
    return highestEntry >= static_cast<float>(m_densityWindowMin) &&
           lowestEntry <= static_cast<float>(m_densityWindowMax);
}

void Render::DrawReduced(int divisor) {
    // Rounds up, so 1001 pixels halved become 501. The divisor must be at least 1; a divisor of 1
    // gives the full size and so a plain Draw. The lower limit of 1 matters for a window with a
    // side of 0.
    DrawReducedTo(std::max(1, (m_width + divisor - 1) / divisor),
                  std::max(1, (m_height + divisor - 1) / divisor));
}

void Render::DrawReducedTo(int width, int height) {
    if (width >= m_width && height >= m_height) {
        Draw();
        return;
    }
    glViewport(0, 0, width, height);
    Draw();
    // The full viewport must be back before the scaling, or the enlarged picture would land in the
    // small corner again.
    glViewport(0, 0, m_width, m_height);
    ScaleUpToWindow(width, height);
}

// Copies the lower-left width x height pixels into a texture and draws it over the whole window
// as an overlay.
void Render::ScaleUpToWindow(int width, int height) {
    // Exactly the copied size: clamping to the texture's edge then repeats the picture's own edge
    // pixels, never stale ones beyond them.
    if (!m_reducedFrame || m_reducedFrame->GetWidth() != width ||
        m_reducedFrame->GetHeight() != height) {
        m_reducedFrame.reset(new OpenglFrameTexture(width, height));
    }
    // Must come before the overlay, which draws over the very pixels being copied.
    m_reducedFrame->CopyFromFramebuffer();
    DrawOverWindow(*m_reducedFrame);
}

void Render::DrawOverWindow(const OpenglFrameTexture& frame) {
    // BeginOverlay and EndOverlay leave unit 0 active and the mode at GL_PROJECTION, so both are
    // noted here. They are put back after EndOverlay, which needs unit 0 active to enable 3D
    // texturing where the volume is.
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    GLint activeUnit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    BeginOverlay();
    frame.DrawOverWindow(m_width, m_height);
    EndOverlay();
    glActiveTexture(static_cast<GLenum>(activeUnit));
    glMatrixMode(static_cast<GLenum>(matrixMode));
}

void Render::SwapBuffers() {
    glutSwapBuffers();
}

void Render::UpdateTransferFunction() {
    // Texture and visible runs must change together: with old runs, rays would leap over densities
    // the new table shows.
    m_transferFunctionTexture->Update(m_transferFunctionData);
    UpdateVisibleRuns();
}

void Render::UpdateVisibleRuns() {
    const std::array<float, 4> before = m_visibleRuns.Runs();
    m_visibleRuns.Update(m_transferFunctionData.get(), m_tableEntries);
    // A change still waiting for a Draw is kept, even if this table leaves the runs as they were.
    // The uniform is set regardless, because a program fresh from Init has no runs yet.
    m_occupancyChanged = m_occupancyChanged || m_visibleRuns.Runs() != before;
    m_program->SetUniform("visibleRuns", m_visibleRuns.Runs());
}

void Render::SetEmptySpaceSkipping(bool enabled) {
    // Switches both halves of the skipping: the member governs the mask in Draw, the uniform the
    // leaps in the shader.
    m_skipping = enabled;
    m_program->SetUniform("skipEmptySpace", enabled ? 1 : 0);
}

void Render::SetStep(float step) {
    m_program->SetUniform("step", step);
}

void Render::SetSteps(int steps) {
    m_program->SetUniform("steps", steps);
}

// The position is passed on as given and not derived from the matrix, so the caller must keep the
// two in agreement. The mask gets the same matrices as the shader, or it would cull pixels the
// cube covers.
void Render::SetCamera(const Vector3& cameraPosition, const Matrix4& viewMatrix) {
    m_viewMatrix = viewMatrix;
    if (m_occupancy) {
        m_occupancy->SetMatrices(m_modelMatrix, m_viewMatrix, m_projection);
    }
    m_program->SetUniform("xCameraPosition", cameraPosition);
    m_program->SetUniform("viewMatrix", viewMatrix);
    UpdateHeadlight();
}

void Render::SetModelMatrix(const Matrix4& modelMatrix) {
    m_modelMatrix = modelMatrix;
    if (m_occupancy) {
        m_occupancy->SetMatrices(m_modelMatrix, m_viewMatrix, m_projection);
    }
    m_program->SetUniform("modelMatrix", modelMatrix);
    UpdateHeadlight();
}

// The view axis, out of the screen, in model space, where the shader shades.
void Render::UpdateHeadlight() {
    const Matrix4 viewToModel = (m_viewMatrix * m_modelMatrix).InverseRigid();
    // Subtracting the transformed origin cancels the translation and leaves a direction. With a
    // view that shifts by -2 along z, the points become (0, 0, 3) and (0, 0, 2), whose difference
    // is (0, 0, 1).
    Vector3 towardsLight = viewToModel.TransformPoint(Vector3(0.0f, 0.0f, 1.0f)) -
                           viewToModel.TransformPoint(Vector3(0.0f, 0.0f, 0.0f));
    towardsLight.Normalize();
    m_program->SetUniform("towardsLight", towardsLight);
}

void Render::SetBoundingBox(const Vector3& bboxMin, const Vector3& bboxMax) {
    m_boundingBoxMin = bboxMin;
    m_boundingBoxMax = bboxMax;
    // Reads the members, so they are stored first.
    UpdateProxy();
    m_program->SetUniform("bboxMin", bboxMin);
    m_program->SetUniform("bboxMax", bboxMax);
}

void Render::DrawText(const std::string& text, int x, int y, const Vector3& colour) {
    BeginOverlay();
    glColor3f(colour.x, colour.y, colour.z);
    WriteText(text, x, y);
    EndOverlay();
}

void Render::DrawTranslucentText(const std::string& text, int x, int y, const Vector3& colour,
                                 float opacity) {
    BeginOverlay();
    glEnable(GL_BLEND);
    // An opacity of 0.25 gives a quarter of the new colour and three quarters of what is already
    // there.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(colour.x, colour.y, colour.z, opacity);
    WriteText(text, x, y);
    glDisable(GL_BLEND);
    EndOverlay();
}

void Render::DrawPanel(int x, int y, int width, int height, const Vector3& colour, float opacity) {
    BeginOverlay();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The cube's faces are culled by winding; a rectangle facing either way must stay.
    glDisable(GL_CULL_FACE);
    glColor4f(colour.x, colour.y, colour.z, opacity);
    glRecti(x, y, x + width, y + height);
    // Turned on without asking whether it was on before: Reshape enables culling and the cube is
    // drawn with it.
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    EndOverlay();
}

// Bitmap text and panels need the fixed-function pipeline and no 3D texturing. Bitmaps are
// textured like any fragment, so texturing must be off on unit 0, where the volume is enabled,
// even on the first call, which finds unit 1 active.
void Render::BeginOverlay() {
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_3D);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel as long as the viewport is m_width by m_height.
    gluOrtho2D(0.0, m_width, 0.0, m_height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void Render::WriteText(const std::string& text, int x, int y) {
    // Latches the current colour, so callers set it first. A position outside the window is
    // invalid in GL, and bitmaps drawn from it are dropped.
    glRasterPos2i(x, y);
    BitmapFont::Write(text);
}

void Render::EndOverlay() {
    // Undoes BeginOverlay's pushes in reverse order. Unit 0 must still be active, because enabling
    // 3D texturing acts on the active unit.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glEnable(GL_TEXTURE_3D);
    glUseProgram(m_program->GetId());
}

void Render::SetMaximumIntensity(bool enabled) {
    // The two modes judge bins by different tests, the window or the visible runs, so a mask made
    // for one does not serve the other.
    m_occupancyChanged = m_occupancyChanged || m_maximumIntensity != enabled;
    m_maximumIntensity = enabled;
    m_program->SetUniform("maximumIntensity", enabled ? 1 : 0);
}

void Render::SetDensityWindow(int windowMin, int windowMax) {
    // Compared before the members are overwritten; setting the same window again costs no rebuild.
    m_occupancyChanged =
        m_occupancyChanged || windowMin != m_densityWindowMin || windowMax != m_densityWindowMax;
    m_densityWindowMin = windowMin;
    m_densityWindowMax = windowMax;
    m_program->SetUniform("densityWindowMin", static_cast<float>(windowMin));
    m_program->SetUniform("densityWindowMax", static_cast<float>(windowMax));
}

std::vector<unsigned char> Render::ReadFrame() const {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(m_width) *
                                      static_cast<std::size_t>(m_height) * 3);
    // By default GL pads rows to 4 bytes: a row of 5 pixels takes 15 bytes but would be written as
    // 16, shifting the rows and overrunning the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace Corvane
