// corvane render as a user runs it: without any display (DISPLAY unset), on the head phantom and
// on small synthetic scans, in a working directory of its own. Pictures are read back with libpng,
// movies decoded with FFmpeg's libraries.
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "support/ChildProcess.h"
#include "support/PngPicture.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

using Picture = PngPicture;

Picture ReadPng(const std::filesystem::path& path) {
    return PngPicture::Read(path);
}

struct Outcome {
    int exitCode;
    std::string output;
    std::string error;
};

// The program without any display: env -u DISPLAY, as a user on a headless machine runs it.
Outcome RunCorvane(const std::filesystem::path& directory,
                   const std::vector<std::string>& arguments,
                   const std::string& program = CORVANE_PROGRAM) {
    std::vector<std::string> command = {"env", "-u", "DISPLAY", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess::Options options;
    options.workingDirectory = directory;
    options.outputFile = directory / "stdout.txt";
    options.errorFile = directory / "stderr.txt";
    Outcome run;
    run.exitCode = ChildProcess::Run(command, options, 300s);
    run.output = ReadFile(options.outputFile);
    run.error = ReadFile(options.errorFile);
    return run;
}

class RenderProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_directory.CopyShaders();
        std::filesystem::create_directories("data");
        ASSERT_EQ(ChildProcess::Run({CORVANE_PHANTOM, "data/VisMale.raw"}, {}, 120s), 0);
    }

    Outcome Render(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {"render"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunCorvane(m_directory.Path(), command);
    }

    TemporaryWorkingDirectory m_directory;
};

TEST_F(RenderProgramTest, DrawsWithoutADisplayAndATurntableStartsWithTheStillPicture) {
    const std::vector<std::string> view = {"--size", "200x150", "--table", "4", "--azimuth", "20"};
    std::vector<std::string> still = {"--output", "still.png"};
    still.insert(still.end(), view.begin(), view.end());
    const Outcome stillRun = Render(still);
    ASSERT_EQ(stillRun.exitCode, 0) << stillRun.error;
    std::vector<std::string> turntable = {"--output", "spin.png", "--turntable", "3"};
    turntable.insert(turntable.end(), view.begin(), view.end());
    const Outcome turntableRun = Render(turntable);
    ASSERT_EQ(turntableRun.exitCode, 0) << turntableRun.error;

    const Picture picture = ReadPng("still.png");
    EXPECT_EQ(picture.width, 200);
    EXPECT_EQ(picture.height, 150);
    const Picture first = ReadPng("spin-0001.png");
    EXPECT_TRUE(first.topDownRgb == picture.topDownRgb)
        << "the turntable's first frame is not the still";
    EXPECT_FALSE(ReadPng("spin-0002.png").topDownRgb == picture.topDownRgb)
        << "the turntable does not turn";
    EXPECT_TRUE(std::filesystem::exists("spin-0003.png"));
    EXPECT_FALSE(std::filesystem::exists("spin-0004.png"));

    // The overlay only when asked for: the statistics' blue text at the bottom right.
    const auto blueText = [](const Picture& shown) {
        int count = 0;
        for (std::size_t pixel = 0; pixel + 2 < shown.topDownRgb.size(); pixel += 3) {
            count += shown.topDownRgb[pixel] < 40 && shown.topDownRgb[pixel + 1] < 40 &&
                     shown.topDownRgb[pixel + 2] > 200;
        }
        return count;
    };
    EXPECT_EQ(blueText(picture), 0);
    ASSERT_EQ(Render({"--output", "overlay.png", "--overlay", "--table", "4"}).exitCode, 0);
    const Picture overlay = ReadPng("overlay.png");
    EXPECT_GT(blueText(overlay), 100);

    // A cut's line joins the status lines at the top left, as in the viewer: more white text.
    const auto whiteTopLeft = [](const Picture& shown) {
        int count = 0;
        for (int row = 0; row < 100; ++row) {
            for (int column = 0; column < 400; ++column) {
                const std::size_t pixel = 3 * (static_cast<std::size_t>(row) * shown.width +
                                               static_cast<std::size_t>(column));
                count += shown.topDownRgb[pixel] == 255 && shown.topDownRgb[pixel + 1] == 255 &&
                         shown.topDownRgb[pixel + 2] == 255;
            }
        }
        return count;
    };
    ASSERT_EQ(
        Render({"--output", "cropped.png", "--overlay", "--table", "4", "--crop", "0:1,0:1,0:0.5"})
            .exitCode,
        0);
    EXPECT_GT(whiteTopLeft(ReadPng("cropped.png")), whiteTopLeft(overlay) + 50);
}

// Four-up's 3D pane is the single view at the pane's size but for the letters of the patient's
// directions, within a level (the framebuffers' sizes differ, and with them llvmpipe's clipping of
// the proxy cube); the slice views beside it are drawn too.
TEST_F(RenderProgramTest, ALayoutDrawsItsViewsAndThe3DViewAsAlone) {
    // 202 x 152: panes of 100 x 75 beside a 2-pixel border.
    const std::vector<std::string> view = {"--table", "4", "--azimuth", "20"};
    std::vector<std::string> quad = {"--output", "quad.png", "--size",
                                     "202x152",  "--layout", "quad"};
    quad.insert(quad.end(), view.begin(), view.end());
    ASSERT_EQ(Render(quad).exitCode, 0);
    std::vector<std::string> single = {"--output", "single.png", "--size", "100x75"};
    single.insert(single.end(), view.begin(), view.end());
    ASSERT_EQ(Render(single).exitCode, 0);
    const Picture four = ReadPng("quad.png");
    const Picture alone = ReadPng("single.png");
    ASSERT_EQ(four.width, 202);
    ASSERT_EQ(alone.width, 100);
    int compared = 0;
    int different = 0;
    for (int row = 0; row < 75; ++row) {
        for (int x = 0; x < 100; ++x) {
            const unsigned char* shown =
                &four.topDownRgb[3 * (static_cast<std::size_t>(row) * 202 + 102 + x)];
            const unsigned char* expected =
                &alone.topDownRgb[3 * (static_cast<std::size_t>(row) * 100 + x)];
            const bool letter = shown[0] == 255 && shown[1] > 200 && shown[1] < 230 &&
                                shown[2] > 100 && shown[2] < 130;
            if (!letter) {
                ++compared;
                const auto withinALevel = [](unsigned char first, unsigned char second) {
                    return std::abs(first - second) <= 1;
                };
                different += std::equal(shown, shown + 3, expected, withinALevel) ? 0 : 1;
            }
        }
    }
    EXPECT_GT(compared, 7000);
    EXPECT_EQ(different, 0);
    // The axial view at the top left shows the phantom's slice in grey on black.
    int grey = 0;
    for (int row = 0; row < 75; ++row) {
        for (int x = 0; x < 100; ++x) {
            const unsigned char* pixel =
                &four.topDownRgb[3 * (static_cast<std::size_t>(row) * 202 + x)];
            grey += pixel[0] > 40 && pixel[0] == pixel[1] && pixel[1] == pixel[2] ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 500);
}

// What the file holds, decoded the way a player would.
struct Movie {
    int frames = 0;
    int width = 0;
    int height = 0;
    std::string codec;
};

Movie DecodeMovie(const std::filesystem::path& path) {
    Movie movie;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.string().c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return movie;
    }
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    EXPECT_GE(stream, 0);
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(context, parameters);
    avcodec_open2(context, decoder, nullptr);
    movie.codec = decoder->name;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            ++movie.frames;
            movie.width = frame->width;
            movie.height = frame->height;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(context, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return movie;
}

TEST_F(RenderProgramTest, ATurntableMovieDecodesToItsFramesAtItsSize) {
    const struct {
        const char* size;
        int width;
        int height;
    } cases[] = {{"160x120", 160, 120}, {"161x97", 160, 96}};
    for (const auto& sizeCase : cases) {
        const Outcome run = Render(
            {"--output", "spin.mp4", "--turntable", "7", "--size", sizeCase.size, "--force"});
        ASSERT_EQ(run.exitCode, 0) << run.error;
        const Movie movie = DecodeMovie("spin.mp4");
        EXPECT_EQ(movie.codec, "h264");
        EXPECT_EQ(movie.frames, 7) << sizeCase.size;
        EXPECT_EQ(movie.width, sizeCase.width) << sizeCase.size;
        EXPECT_EQ(movie.height, sizeCase.height) << sizeCase.size;
    }
}

TEST_F(RenderProgramTest, ABatchGoesOnPastABrokenScanAndSaysSo) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {16, 16, 16}, {2, 2, 2}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan ball(geometry, [](const VolumeGeometry::Vector& point) {
        return point[0] * point[0] + point[1] * point[1] + point[2] * point[2] < 100.0 ? 1000.0f
                                                                                       : -1000.0f;
    });
    std::filesystem::create_directories("scans");
    SyntheticScanWriter::Write(ball, ScanFormat::Nrrd, "scans/ball");
    SyntheticScanWriter::Write(ball, ScanFormat::Mha, "scans/other");
    m_directory.WriteFile("scans/broken.nii", "not a scan at all\n");
    const Outcome run = Render({"scans/ball.nrrd", "scans/broken.nii", "scans/other.mha", "--ct",
                                "--output-dir", "pictures", "--size", "64x48"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadPng("pictures/ball.png").width, 64);
    EXPECT_EQ(ReadPng("pictures/other.png").height, 48);
    EXPECT_FALSE(std::filesystem::exists("pictures/broken.png"));
    EXPECT_NE(run.output.find("[1/3] scans/ball.nrrd -> pictures/ball.png"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("2 of 3 scans rendered, 1 failed"), std::string::npos) << run.output;
    EXPECT_NE(run.error.find("[2/3] scans/broken.nii: "), std::string::npos) << run.error;
    EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
}

// Pixels whose red differs by more than a few levels.
int PixelsApart(const Picture& first, const Picture& second) {
    int apart = 0;
    for (std::size_t index = 0; index < first.topDownRgb.size(); index += 3) {
        apart += std::abs(first.topDownRgb[index] - second.topDownRgb[index]) > 4 ? 1 : 0;
    }
    return apart;
}

// A NRRD in Hounsfield units carries no modality: its values make it CT, in one line of its own
// words, and --no-ct opens it as it is. The maximum-intensity projection follows --window, and
// the slice views --slice-window.
TEST_F(RenderProgramTest, AScanInHounsfieldUnitsOpensAsCtAndThePicturesFollowTheirWindows) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {24, 24, 24}, {2, 2, 2}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan head(geometry, [](const VolumeGeometry::Vector& point) {
        const double radius =
            std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
        return radius > 18.0   ? -1000.0f
               : radius > 14.0 ? static_cast<float>(300.0 + 20.0 * (point[0] + point[2]))
                               : 40.0f;
    });
    SyntheticScanWriter::Write(head, ScanFormat::Nrrd, "head");
    const auto run = [&](const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> arguments = {"head.nrrd", "--output", name, "--size", "96x72"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = Render(arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.error;
        return outcome;
    };
    const Outcome ct = run("ct.png", {});
    EXPECT_NE(ct.output.find("corvane: window -1000 to 500 HU (CT by its values, which look like "
                             "Hounsfield units; --no-ct refuses)\n"),
              std::string::npos)
        << ct.output;
    EXPECT_EQ(ct.error, "");
    const Outcome refused = run("refused.png", {"--no-ct"});
    EXPECT_NE(refused.output.find("(the 0.5 % to 99.5 % quantiles)\n"), std::string::npos)
        << refused.output;
    EXPECT_EQ(refused.output.find("Hounsfield"), std::string::npos) << refused.output;
    // CT starts with skin over bone, the rest with the projection.
    EXPECT_GT(PixelsApart(ReadPng("ct.png"), ReadPng("refused.png")), 200);
    run("mip.png", {"--no-ct", "--table", "6"});
    EXPECT_EQ(PixelsApart(ReadPng("refused.png"), ReadPng("mip.png")), 0);

    run("projection.png", {"--table", "6"});
    run("bone.png", {"--table", "6", "--window", "bone"});
    run("narrow.png", {"--table", "6", "--window", "200,800"});
    EXPECT_GT(PixelsApart(ReadPng("projection.png"), ReadPng("bone.png")), 200);
    EXPECT_GT(PixelsApart(ReadPng("bone.png"), ReadPng("narrow.png")), 200);

    run("slices.png", {"--layout", "axial"});
    run("brain.png", {"--layout", "axial", "--slice-window", "brain"});
    run("brainTables.png", {"--layout", "axial", "--window", "brain"});
    EXPECT_GT(PixelsApart(ReadPng("slices.png"), ReadPng("brain.png")), 200);
    EXPECT_EQ(PixelsApart(ReadPng("slices.png"), ReadPng("brainTables.png")), 0)
        << "--window is the tables', not the slices'";
}

// The shaders are looked for before any scan is read: this scan is cut short, so a program that
// read it first would name it instead.
TEST_F(RenderProgramTest, MissingShadersEndItBeforeTheScanIsRead) {
    std::filesystem::remove_all("glsl");
    m_directory.WriteFile("short.mha", "ObjectType = Image\nNDims = 3\nDimSize = 10 10 10\n"
                                       "ElementType = MET_UCHAR\nElementDataFile = LOCAL\n" +
                                           std::string(10, 'x'));
    const Outcome run = Render({"short.mha", "--output", "short.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.error, "[ERROR] Shader file couldn't be loaded. Method ReadSourceFile\n");
    EXPECT_FALSE(std::filesystem::exists("short.png"));
}

// Outputs are put in place whole; nothing the user had is lost.
TEST_F(RenderProgramTest, OutputsReplaceOnlyRegularFilesAndOnlyWithForce) {
    const std::string kept = "the user's own file\n";
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> flags;
        int exitCode;
        const char* message;
    } cases[] = {
        {"existing file kept",
         [&] { m_directory.WriteFile("out.png", kept); },
         {},
         1,
         "out.png exists already; use --force to replace it"},
        {"existing file replaced",
         [&] { m_directory.WriteFile("out.png", kept); },
         {"--force"},
         0,
         ""},
        {"link refused",
         [&] {
             m_directory.WriteFile("target.txt", kept);
             std::filesystem::create_symlink("target.txt", "out.png");
         },
         {"--force"},
         1,
         "it is a symbolic link, and only a regular file is replaced"},
        {"fifo refused", [] { mkfifo("out.png", 0600); }, {"--force"}, 1, "it is a fifo"},
        {"folder refused",
         [] { std::filesystem::create_directory("out.png"); },
         {"--force"},
         1,
         "it is a folder"},
        {"folder that is a file",
         [&] { m_directory.WriteFile("file", kept); },
         {},
         1,
         "cannot write file/out.png: "},
    };
    for (const auto& outputCase : cases) {
        SCOPED_TRACE(outputCase.name);
        for (const char* leftover : {"out.png", "target.txt", "file"}) {
            std::filesystem::remove_all(leftover);
        }
        outputCase.prepare();
        const std::string output =
            std::string(outputCase.name) == "folder that is a file" ? "file/out.png" : "out.png";
        std::vector<std::string> arguments = {"--output", output, "--size", "32x32"};
        arguments.insert(arguments.end(), outputCase.flags.begin(), outputCase.flags.end());
        const Outcome run = Render(arguments);
        EXPECT_EQ(run.exitCode, outputCase.exitCode) << run.error;
        if (outputCase.exitCode == 0) {
            EXPECT_EQ(ReadPng(output).width, 32);
            continue;
        }
        EXPECT_NE(run.error.find(outputCase.message), std::string::npos) << run.error;
        EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
        if (std::filesystem::is_regular_file("target.txt")) {
            EXPECT_EQ(ReadFile("target.txt"), kept);
        }
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status("out.png"))) {
            EXPECT_EQ(ReadFile("out.png"), kept);
        }
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            EXPECT_NE(entry.path().filename().string().rfind(".out.png", 0), 0u)
                << "a temporary file was left: " << entry.path();
        }
    }
}

// cmake --install puts the program, its shaders and the default volume under a prefix, and the
// program runs from a folder that has none of them.
TEST(InstalledProgram, RendersFromAnyFolder) {
    TemporaryWorkingDirectory directory;
    const std::filesystem::path prefix = directory.Path() / "prefix";
    ChildProcess::Options quiet;
    quiet.outputFile = directory.Path() / "install.txt";
    quiet.errorFile = directory.Path() / "install-errors.txt";
    ASSERT_EQ(
        ChildProcess::Run({"cmake", "--install", CORVANE_BUILD_DIR, "--prefix", prefix.string()},
                          quiet, 300s),
        0)
        << ReadFile(quiet.errorFile);
    std::filesystem::create_directories("elsewhere");
    const Outcome run = RunCorvane(directory.Path() / "elsewhere",
                                   {"render", "--output", "head.png", "--size", "64x48"},
                                   (prefix / "bin" / "corvane").string());
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(ReadPng("elsewhere/head.png").width, 64);
}

} // namespace
} // namespace Corvane::Testing
