/*
 * Renders scans to PNG pictures, turntable frames or an MP4 turntable. Run either renders one
 * output in this process or, given an output directory, has RunBatch start a separate process for
 * each scan; both go through RenderInOwnContext and RenderOne. RenderOne checks the outputs, reads
 * the scan, builds the picture and leaves the drawing to WriteStill or WriteTurntable. The command
 * line is held by reference and must outlive the command.
 */
#include "corvane/main/RenderCommand.h"

#include "corvane/main/MovieEncoder.h"
#include "corvane/main/ScanVolumeSource.h"
#include "corvane/main/SeparateProcess.h"
#include "corvane/main/StillPicture.h"
#include "corvane/main/ThrownText.h"
#include "corvane/opengl/OpenglOffscreenContext.h"
#include "corvane/render/ShaderFiles.h"
#include "corvane/scan/ProgressReporter.h"
#include "corvane/scene/PictureFile.h"
#include "volumes/VolumeFileWriter.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

namespace Corvane {

namespace {

// Longest first, so that "a.nii.gz" loses ".nii.gz" and not only ".gz".
const std::array<const char*, 9> ScanExtensions = {".nii.gz", ".raw.gz", ".nii", ".nrrd", ".nhdr",
                                                   ".mha",    ".mhd",    ".raw", ".dcm"};

bool EndsWith(const std::string& text, const std::string& ending) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string OneLine(std::string text) {
    for (char& character : text) {
        if (character == '\n' || character == '\r') {
            character = ' ';
        }
    }
    return text;
}

std::unique_ptr<ScanVolumeSource> OpenScan(const std::vector<std::string>& scanArguments,
                                           std::size_t memoryBudget) {
    if (scanArguments.empty()) {
        return nullptr;
    }
    return std::make_unique<ScanVolumeSource>(ImportOptions::Parse(scanArguments), memoryBudget);
}

// A name already given in this batch gets -2, -3 and so on, so that two scans never share one.
std::string UniqueIn(std::set<std::string>& taken, const std::string& name) {
    std::string candidate = name;
    for (int variant = 2; !taken.insert(candidate).second; ++variant) {
        // The 4 is the length of ".png", so names must end in it, as PictureNameFor's do. Scans
        // named head, head and head-2 give head.png, head-2.png and head-2-2.png.
        candidate = name.substr(0, name.size() - 4) + "-" + std::to_string(variant) + ".png";
    }
    return candidate;
}

} // namespace

RenderCommand::RenderCommand(const CommandLine& commandLine) : m_commandLine(commandLine) {}

// Works on the text of the path and does not look at the disk. "scans/head.nii.gz" and the folder
// "scans/head/" both give head.png, which is why a batch passes the result through UniqueIn.
std::string RenderCommand::PictureNameFor(const std::string& scan) {
    std::filesystem::path path(scan);
    while (!path.empty() && !path.has_filename()) {
        path = path.parent_path();
    }
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") {
        name = std::filesystem::absolute(path).lexically_normal().filename().string();
    }
    for (const char* extension : ScanExtensions) {
        // The match is case-sensitive and takes off one extension at most: "a.raw.nii" becomes
        // "a.raw". A file called just ".nii" keeps its name, as nothing would be left.
        if (EndsWith(name, extension) && name.size() > std::string(extension).size()) {
            name.resize(name.size() - std::string(extension).size());
            break;
        }
    }
    return (name.empty() ? std::string("scan") : name) + ".png";
}

std::filesystem::path RenderCommand::FramePath(const std::filesystem::path& output, int index) {
    char number[16];
    // Four digits keep the frames in order when sorted by name; from frame 10000 on the number
    // simply grows wider. Index 11 of "out/head.png" gives "out/head-0012.png".
    std::snprintf(number, sizeof number, "-%04d", index + 1);
    std::filesystem::path path = output;
    path.replace_filename(output.stem().string() + number + output.extension().string());
    return path;
}

int RenderCommand::Run() {
    if (!m_commandLine.outputDirectory.empty()) {
        // Before any scan is read: reading one can take minutes.
        ShaderFiles::RequireReadable();
        return RunBatch();
    }
    // A failure here leaves as an exception for the caller to report, whereas RunBatch turns
    // failures into its return value.
    RenderInOwnContext(m_commandLine.ScanArguments(0), m_commandLine.output);
    return 0;
}

void RenderCommand::RenderInOwnContext(const std::vector<std::string>& scanArguments,
                                       const std::filesystem::path& output) {
    // The context must stay alive until RenderOne returns, since the picture is built, drawn and
    // destroyed in there. Creating it first also makes a missing context fail before the scan is
    // read.
    const OpenglOffscreenContext context(m_commandLine.view.Width(), m_commandLine.view.Height());
    // Before the scan is read, as above.
    ShaderFiles::RequireReadable();
    RenderOne(scanArguments, output);
}

std::vector<std::filesystem::path>
RenderCommand::OutputFiles(const std::filesystem::path& output) const {
    // A turntable to head.png with 3 frames stands for head-0001.png to head-0003.png, and
    // head.png itself is not among them. A movie is a single file whatever its number of frames.
    if (m_commandLine.turntableFrames == 0 || output.extension() != ".png") {
        return {output};
    }
    std::vector<std::filesystem::path> frames;
    for (int frame = 0; frame < m_commandLine.turntableFrames; ++frame) {
        frames.push_back(FramePath(output, frame));
    }
    return frames;
}

void RenderCommand::RequireWritable(const std::filesystem::path& output) const {
    const VolumeFileWriter::ExistingFile rule = m_commandLine.force
                                                    ? VolumeFileWriter::ExistingFile::Replace
                                                    : VolumeFileWriter::ExistingFile::Keep;
    // Checks every frame of a turntable up front, under the same rule that Write applies again
    // when the bytes are ready.
    for (const std::filesystem::path& file : OutputFiles(output)) {
        VolumeFileWriter::RequireWritable(file, rule);
    }
}

void RenderCommand::Write(const std::filesystem::path& output,
                          const std::vector<unsigned char>& bytes) const {
    VolumeFileWriter::Write(output, bytes,
                            m_commandLine.force ? VolumeFileWriter::ExistingFile::Replace
                                                : VolumeFileWriter::ExistingFile::Keep);
}

// The outputs are checked before the scan is read, so that a refusal costs nothing.
void RenderCommand::RenderOne(const std::vector<std::string>& scanArguments,
                              const std::filesystem::path& output) {
    RequireWritable(output);
    std::unique_ptr<ScanVolumeSource> source = OpenScan(scanArguments, m_commandLine.memoryBudget);
    // --force replaces regular files, and the scan's own are regular files too.
    for (const std::filesystem::path& file : OutputFiles(output)) {
        // Without a scan there are no scan files to protect.
        if (source) {
            source->RequireApartFromScan(file);
        }
    }
    StillPicture picture(source.get(), m_commandLine.view);
    // Frees the source before any drawing, so that its memory is not held through a long
    // turntable. StillPicture must therefore be done with the pointer once its constructor
    // returns.
    source.reset();
    if (m_commandLine.turntableFrames > 0) {
        WriteTurntable(picture, output);
    } else {
        WriteStill(picture, output);
    }
}

void RenderCommand::WriteStill(StillPicture& picture, const std::filesystem::path& output) {
    Write(output, PictureFile::Encode(picture.Width(), picture.Height(),
                                      picture.Draw(0.0f, m_commandLine.overlay)));
}

void RenderCommand::WriteTurntable(StillPicture& picture, const std::filesystem::path& output) {
    // Made here, as standard error is a pipe in a batch's own process.
    ProgressReporter progress(ProgressReporter::StandardErrorIsTerminal());
    const int frames = m_commandLine.turntableFrames;
    const bool movie = output.extension() == ".mp4";
    std::unique_ptr<MovieEncoder> encoder;
    // A movie grows in the encoder's memory and reaches the disk in one Write after the last
    // frame, so a failure halfway leaves no file and written stays 0.
    if (movie) {
        encoder = std::make_unique<MovieEncoder>(picture.Width(), picture.Height(),
                                                 MovieEncoder::FramesPerSecond);
    }
    // A turntable is one output: when a frame cannot be written (a full disk), the frames this
    // command wrote go too, rather than stand as a part of a turn.
    int written = 0;
    try {
        for (int frame = 0; frame < frames; ++frame) {
            progress.Report("Turntable", static_cast<double>(frame) / frames);
            const std::vector<unsigned char> rgb = picture.Draw(
                StillPicture::TurntableDegrees(frame, frames), m_commandLine.overlay);
            if (movie) {
                encoder->Add(rgb);
            } else {
                Write(FramePath(output, frame),
                      PictureFile::Encode(picture.Width(), picture.Height(), rgb));
                // Counted after Write has returned, so a frame that failed is not among those
                // removed below. If index 10 fails, written is 10 and frames 0001 to 0010 go.
                ++written;
            }
        }
        if (movie) {
            Write(output, encoder->Finish());
        }
    } catch (...) {
        progress.Finish();
        for (int frame = 0; frame < written; ++frame) {
            // The error code form of remove does not throw on a file system error, so the original
            // failure is the one rethrown.
            std::error_code error;
            std::filesystem::remove(FramePath(output, frame), error);
        }
        throw;
    }
    progress.Finish();
}

int RenderCommand::RunBatch() {
    const std::vector<std::string>& scans = m_commandLine.scans;
    const std::filesystem::path directory = m_commandLine.outputDirectory;
    std::set<std::string> names;
    int failed = 0;
    // With no scan named the batch still has one round, for the default volume; ScanArguments(0)
    // is then empty.
    const std::size_t count = scans.empty() ? 1 : scans.size();
    for (std::size_t index = 0; index < count; ++index) {
        const std::string scan = scans.empty() ? std::string("data/VisMale.raw") : scans[index];
        // Names are handed out in this process, before the scan's own process starts, so a failed
        // scan keeps its name and later ones are numbered the same either way. They end in .png,
        // so a turntable in a batch is written as frames.
        const std::filesystem::path output = directory / UniqueIn(names, PictureNameFor(scan));
        const std::string position =
            "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] ";
        const auto start = std::chrono::steady_clock::now();
        // Each scan in a process of its own, with its own context: a library that aborts on one
        // scan ends that scan only.
        const SeparateProcess::Outcome outcome = SeparateProcess::Run([&] {
            try {
                RenderInOwnContext(m_commandLine.ScanArguments(index), output);
            } catch (...) {
                // The renderer's start-up errors are bare texts.
                throw std::runtime_error(ThrownText::Of(std::current_exception()));
            }
        });
        // What the scan's process said on standard error comes out before its result line, whether
        // it succeeded or not.
        std::cerr << outcome.errorText;
        if (outcome.succeeded) {
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
            char time[32];
            std::snprintf(time, sizeof time, " (%.1f s)", seconds.count());
            std::cout << "corvane render: " << position << scan << " -> " << output.string() << time
                      << std::endl;
        } else {
            // A failure is counted and the batch goes on with the next scan. Its text is flattened
            // so that each scan's failure stays on one line.
            ++failed;
            std::cerr << "corvane render: " << position << scan << ": " << OneLine(outcome.failure)
                      << std::endl;
        }
    }
    // With one failure in three scans this reads "2 of 3 scans rendered, 1 failed", and the return
    // value is 1.
    std::cout << "corvane render: " << count - static_cast<std::size_t>(failed) << " of " << count
              << (count == 1 ? " scan" : " scans") << " rendered";
    if (failed > 0) {
        std::cout << ", " << failed << " failed";
    }
    std::cout << std::endl;
    return failed > 0 ? 1 : 0;
}

} // namespace Corvane
