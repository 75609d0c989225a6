#pragma once

#include <filesystem>

namespace Corvane {

// Checks a NIfTI-1 file's header against the bytes that are there, before ITK reads it: ITK's
// reader fills a short data block with zeros, turns zero or NaN voxel sizes into 1 and lets a
// header without an image through to the NIfTI library's own messages. Other NIfTI versions are
// left to ITK.
class NiftiFileCheck {
public:
    // Throws ImportError naming the file and what is missing or wrong. Returns the file that
    // holds the voxels: the file itself, or the .img beside a .hdr.
    static std::filesystem::path Require(const std::filesystem::path& file);
};

} // namespace Corvane
