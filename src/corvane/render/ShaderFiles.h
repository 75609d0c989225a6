#pragma once

namespace Corvane {

// The GLSL sources the renderer, the slice views and the slice planes compile, named as the
// renderer names them (found like every resource file by ResourceFile). RequireReadable lets a
// program find a missing one before it reads a scan, which can take minutes, rather than after.
class ShaderFiles {
public:
    static const wchar_t* const RayVertex;
    static const wchar_t* const RayPixel;
    static const wchar_t* const MaskPixel;
    static const wchar_t* const SliceVertex;
    static const wchar_t* const SlicePixel;
    static const wchar_t* const SlicePlaneVertex;

    // Throws what compiling a missing or unreadable one would throw.
    static void RequireReadable();
};

} // namespace Corvane
