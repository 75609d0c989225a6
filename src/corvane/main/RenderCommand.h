#pragma once

#include "corvane/main/CommandLine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane {

class StillPicture;

// corvane render: pictures, turntables and batches without a window or a display. Each output is
// written whole through a temporary file and replaces an existing file only with --force.
class RenderCommand {
public:
    explicit RenderCommand(const CommandLine& commandLine);
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    // The exit status: 0, or 1 when anything failed (each failure said in one line).
    int Run();

    // The picture named after a scan in a batch: its file name without the scan formats'
    // extensions, or its folder's name, then .png.
    static std::string PictureNameFor(const std::string& scan);
    // FILE.png's frame number index of a turntable: FILE-0001.png for index 0.
    static std::filesystem::path FramePath(const std::filesystem::path& output, int index);

private:
    void RenderInOwnContext(const std::vector<std::string>& scanArguments,
                            const std::filesystem::path& output);
    void RenderOne(const std::vector<std::string>& scanArguments,
                   const std::filesystem::path& output);
    void WriteStill(StillPicture& picture, const std::filesystem::path& output);
    void WriteTurntable(StillPicture& picture, const std::filesystem::path& output);
    void Write(const std::filesystem::path& output, const std::vector<unsigned char>& bytes) const;
    void RequireWritable(const std::filesystem::path& output) const;
    // What output stands for: itself, or a turntable's frames.
    std::vector<std::filesystem::path> OutputFiles(const std::filesystem::path& output) const;
    int RunBatch();

    const CommandLine& m_commandLine;
};

} // namespace Corvane
