/*
 * Holds the relative paths of the renderer's GLSL sources and offers one pass that checks them for
 * readability.
 */
#include "corvane/render/ShaderFiles.h"

#include "corvane/opengl/OpenglGpuShader.h"

namespace Corvane {

const wchar_t* const ShaderFiles::RayVertex = L"glsl\\vertexShader.vsh";
const wchar_t* const ShaderFiles::RayPixel = L"glsl\\pixelShader.psh";
const wchar_t* const ShaderFiles::MaskPixel = L"glsl\\maskShader.psh";
const wchar_t* const ShaderFiles::SliceVertex = L"glsl\\sliceVertexShader.vsh";
const wchar_t* const ShaderFiles::SlicePixel = L"glsl\\slicePixelShader.psh";
const wchar_t* const ShaderFiles::SlicePlaneVertex = L"glsl\\slicePlaneVertexShader.vsh";

void ShaderFiles::RequireReadable() {
    // The first unreadable file throws and ends the loop, so later ones go unchecked. A path added
    // above needs adding here too.
    for (const wchar_t* file :
         {RayVertex, RayPixel, MaskPixel, SliceVertex, SlicePixel, SlicePlaneVertex}) {
        OpenglGpuShader::RequireReadable(file);
    }
}

} // namespace Corvane
