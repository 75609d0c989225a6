// corvane render as a user runs it: without any display (DISPLAY unset), on the head phantom and
// on small synthetic scans, in a working directory of its own. Pictures are read back with libpng,
// movies decoded with FFmpeg's libraries.
#include "SyntheticScan.h"
#include "SyntheticScanWriter.h"
#include "support/ChildProcess.h"
#include "support/FolderSnapshot.h"
#include "support/PngPicture.h"
#include "support/TemporaryWorkingDirectory.h"

#include <gtest/gtest.h>
#include <signal.h>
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
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;

using Picture = PngPicture;

Picture ReadPng(const std::filesystem::path& path) {
    return PngPicture::Read(path);
}

// The error text is the whole of standard error, so a test can count its newlines and show that a
// failure took exactly one line.
struct Outcome {
    int exitCode;
    std::string output;
    std::string error;
};

// The program without any display: env -u DISPLAY, as a user on a headless machine runs it.
Outcome RunCorvane(const std::filesystem::path& directory,
                   const std::vector<std::string>& arguments,
                   const std::string& program = CORVANE_PROGRAM) {
    // env takes DISPLAY out of the environment and then runs the program, so a display on the
    // machine running the tests cannot influence the result. The given arguments follow the
    // program's name unchanged.
    std::vector<std::string> command = {"env", "-u", "DISPLAY", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess::Options options;
    options.workingDirectory = directory;
    // Both files lie in the program's own working directory under fixed names, so a test that
    // compares the folder before and after has to leave them out. Their text is copied into the
    // Outcome before returning, so an earlier Outcome stays usable after a later run.
    options.outputFile = directory / "stdout.txt";
    options.errorFile = directory / "stderr.txt";
    Outcome run;
    run.exitCode = ChildProcess::Run(command, options, 300s);
    run.output = ReadFile(options.outputFile);
    run.error = ReadFile(options.errorFile);
    return run;
}

// Each test gets a folder of its own with the shaders and the phantom in it. The tests name files
// relatively while Render passes m_directory.Path() to the program, so both rely on the test's
// current directory being that folder for as long as the member lives.
class RenderProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_directory.CopyShaders();
        std::filesystem::create_directories("data");
        // Renders that name no scan draw this volume. A failed assertion in SetUp keeps GoogleTest
        // from running the test's body, so a missing phantom is reported here and not as a
        // puzzling picture difference later.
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
    // Both runs share these options, so the still and the turntable's first frame can differ only
    // through --turntable itself.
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
    // Frames are named after the output with a four-digit number counted from 1, so three frames
    // of spin.png end at spin-0003.png and a fourth must not exist.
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
        // The bytes are red, green and blue triplets, so the step is 3. The + 2 in the condition
        // keeps the last read inside the buffer, also when it is empty.
        for (std::size_t pixel = 0; pixel + 2 < shown.topDownRgb.size(); pixel += 3) {
            // The condition adds 0 or 1 per pixel. Pure blue (0, 0, 255) counts; a grey such as
            // (220, 220, 220) does not, as its red and green are not below 40.
            count += shown.topDownRgb[pixel] < 40 && shown.topDownRgb[pixel + 1] < 40 &&
                     shown.topDownRgb[pixel + 2] > 200;
        }
        return count;
    };
    EXPECT_EQ(blueText(picture), 0);
    // No --size is given here or for the cropped picture below, so both come out at the program's
    // default size and their text can be compared by pixel count.
    ASSERT_EQ(Render({"--output", "overlay.png", "--overlay", "--table", "4"}).exitCode, 0);
    const Picture overlay = ReadPng("overlay.png");
    EXPECT_GT(blueText(overlay), 100);

    // A cut's line joins the status lines at the top left, as in the viewer: more white text.
    const auto whiteTopLeft = [](const Picture& shown) {
        // The region is fixed at 100 rows of 400 columns and is not checked against the picture,
        // so this may only be called on pictures at least that large. The 200 x 150 still above
        // would not do.
        int count = 0;
        for (int row = 0; row < 100; ++row) {
            for (int column = 0; column < 400; ++column) {
                const std::size_t pixel = 3 * (static_cast<std::size_t>(row) * shown.width +
                                               static_cast<std::size_t>(column));
                // Only full white counts, which leaves out the softened edges of letters and light
                // parts of the volume.
                count += shown.topDownRgb[pixel] == 255 && shown.topDownRgb[pixel + 1] == 255 &&
                         shown.topDownRgb[pixel + 2] == 255;
            }
        }
        return count;
    };
    // The crop keeps the whole of the first two ranges and half of the third. The other options
    // are those of the overlay picture, so the added line of text is what should raise the white
    // count.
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
    // The loops below compute offsets from the literal widths 202 and 100, so a picture of another
    // width must stop the test before they run.
    ASSERT_EQ(four.width, 202);
    ASSERT_EQ(alone.width, 100);
    int compared = 0;
    int different = 0;
    for (int row = 0; row < 75; ++row) {
        for (int x = 0; x < 100; ++x) {
            // The 3D pane is at the top right: 100 pixels of the left pane and 2 of border come
            // before it, hence 102. Row 1, x 0 starts at byte 3 * (202 + 102) = 912 here and at 3
            // * 100 = 300 in the single picture.
            const unsigned char* shown =
                &four.topDownRgb[3 * (static_cast<std::size_t>(row) * 202 + 102 + x)];
            const unsigned char* expected =
                &alone.topDownRgb[3 * (static_cast<std::size_t>(row) * 100 + x)];
            // The letters are recognised by colour: red 255, green 201 to 229, blue 101 to 129.
            // Such pixels are left out of the comparison, because the single view has no letters
            // there.
            const bool letter = shown[0] == 255 && shown[1] > 200 && shown[1] < 230 &&
                                shown[2] > 100 && shown[2] < 130;
            if (!letter) {
                ++compared;
                const auto withinALevel = [](unsigned char first, unsigned char second) {
                    // The unsigned chars are promoted to int before the subtraction, so 3 - 4
                    // gives -1 and not a wrapped 255.
                    return std::abs(first - second) <= 1;
                };
                // A pixel counts once, however many of its three channels are off by more than one
                // level.
                different += std::equal(shown, shown + 3, expected, withinALevel) ? 0 : 1;
            }
        }
    }
    // The pane has 7500 pixels, so fewer than 500 may have been skipped as letters. Without this
    // bound, a pane filled with the letters' colour would pass with nothing compared.
    EXPECT_GT(compared, 7000);
    EXPECT_EQ(different, 0);
    // The axial view at the top left shows the phantom's slice in grey on black.
    int grey = 0;
    for (int row = 0; row < 75; ++row) {
        for (int x = 0; x < 100; ++x) {
            const unsigned char* pixel =
                &four.topDownRgb[3 * (static_cast<std::size_t>(row) * 202 + x)];
            // Equal channels mean grey, and the limit of 40 leaves out the black background, whose
            // channels are equal as well.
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
    // The name of the decoder that FFmpeg picked for the stream, not text taken from the file.
    std::string codec;
};

// Demuxes the file and decodes its best video stream to the end, counting the frames that come
// out. The count is therefore what can be shown, whatever number of frames the container's header
// claims.
Movie DecodeMovie(const std::filesystem::path& path) {
    Movie movie;
    AVFormatContext* format = nullptr;
    // On failure FFmpeg frees the context itself, so nothing is left to close. The Movie returned
    // then has zero frames and no codec, which makes the caller's own checks fail too.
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
    // The decoder needs the stream's parameters before it is opened: in an MP4 file the H.264
    // parameter sets usually lie in the header's extra data and not in the packets.
    avcodec_parameters_to_context(context, parameters);
    avcodec_open2(context, decoder, nullptr);
    movie.codec = decoder->name;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto drain = [&] {
        // One packet may yield no frame or several, so frames are taken until the decoder asks for
        // more input or reports its end. The size is overwritten each time and ends as the last
        // frame's.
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
        // The packet is reused, so its data is released on each round, also when it belonged to
        // another stream.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended. Frames it still holds back for
    // reordering come out only then; without this step and the second drain the count could fall
    // short of 7.
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return movie;
}

TEST_F(RenderProgramTest, ATurntableMovieDecodesToItsFramesAtItsSize) {
    // The second case has odd sides, and the movie is expected to round each down to an even
    // number: 161 to 160 and 97 to 96.
    const struct {
        const char* size;
        int width;
        int height;
    } cases[] = {{"160x120", 160, 120}, {"161x97", 160, 96}};
    for (const auto& sizeCase : cases) {
        // Both cases write spin.mp4, so the second run needs --force to replace the first one's
        // movie.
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
    // The volume has 16 voxels along each axis, 2 apart, centred on the origin. The function below
    // fills a ball of radius 10 (squared distance under 100) with 1000 and everything around it
    // with -1000.
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {16, 16, 16}, {2, 2, 2}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan ball(geometry, [](const VolumeGeometry::Vector& point) {
        return point[0] * point[0] + point[1] * point[1] + point[2] * point[2] < 100.0 ? 1000.0f
                                                                                       : -1000.0f;
    });
    std::filesystem::create_directories("scans");
    // The writer is given names without an extension; the run below finds the files as ball.nrrd
    // and other.mha.
    SyntheticScanWriter::Write(ball, ScanFormat::Nrrd, "scans/ball");
    SyntheticScanWriter::Write(ball, ScanFormat::Mha, "scans/other");
    m_directory.WriteFile("scans/broken.nii", "not a scan at all\n");
    // The broken scan stands in the middle, so the third picture shows that the batch went on
    // after the failure and did not merely keep what came before it.
    const Outcome run = Render({"scans/ball.nrrd", "scans/broken.nii", "scans/other.mha", "--ct",
                                "--output-dir", "pictures", "--size", "64x48"});
    // One failed scan is enough for exit code 1, although the other two were drawn.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadPng("pictures/ball.png").width, 64);
    EXPECT_EQ(ReadPng("pictures/other.png").height, 48);
    EXPECT_FALSE(std::filesystem::exists("pictures/broken.png"));
    // Finished scans are reported on standard output and failed ones on standard error, both with
    // their place in the whole batch, so the broken scan keeps number 2 of 3.
    EXPECT_NE(run.output.find("[1/3] scans/ball.nrrd -> pictures/ball.png"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("2 of 3 scans rendered, 1 failed"), std::string::npos) << run.output;
    EXPECT_NE(run.error.find("[2/3] scans/broken.nii: "), std::string::npos) << run.error;
    EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
}

// Pixels whose red differs by more than a few levels.
int PixelsApart(const Picture& first, const Picture& second) {
    int apart = 0;
    // The first picture's size bounds the loop for both, so the two must have the same size. The
    // scan test below renders all its pictures at 96 x 72, which makes 6912 pixels; its limit of
    // 200 is about 3 % of them.
    for (std::size_t index = 0; index < first.topDownRgb.size(); index += 3) {
        // A difference of 4 still passes as equal, 5 counts.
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
        // Outside radius 18 lies air at -1000 and within 14 a core of 40. The shell between is
        // graded along x + z: at (11, 1, 11), radius about 15.6, it is 300 + 20 * 22 = 740, and at
        // (-11, 1, -11) it is -140. This spread gives different windows something to show
        // differently.
        const double radius =
            std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
        return radius > 18.0   ? -1000.0f
               : radius > 14.0 ? static_cast<float>(300.0 + 20.0 * (point[0] + point[2]))
                               : 40.0f;
    });
    SyntheticScanWriter::Write(head, ScanFormat::Nrrd, "head");
    // Every picture in this test goes through here, so they share scan and size and can be
    // compared pixel by pixel. The exit code is checked with EXPECT because GoogleTest's ASSERT
    // macros cannot be used in a function that returns a value.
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
    // The guess that the scan is CT is information and not a warning, so it belongs on standard
    // output and standard error stays empty.
    EXPECT_EQ(ct.error, "");
    // With the guess refused, the window comes from the values' quantiles, and the word Hounsfield
    // must not appear anywhere in the output.
    const Outcome refused = run("refused.png", {"--no-ct"});
    EXPECT_NE(refused.output.find("(the 0.5 % to 99.5 % quantiles)\n"), std::string::npos)
        << refused.output;
    EXPECT_EQ(refused.output.find("Hounsfield"), std::string::npos) << refused.output;
    // CT starts with skin over bone, the rest with the projection.
    EXPECT_GT(PixelsApart(ReadPng("ct.png"), ReadPng("refused.png")), 200);
    // Asking for table 6 by name gives the same picture as --no-ct alone, which pins table 6 as
    // the one that scans other than CT start with.
    run("mip.png", {"--no-ct", "--table", "6"});
    EXPECT_EQ(PixelsApart(ReadPng("refused.png"), ReadPng("mip.png")), 0);

    // All three use table 6 on the same scan, so the differences between them can come only from
    // --window.
    run("projection.png", {"--table", "6"});
    run("bone.png", {"--table", "6", "--window", "bone"});
    run("narrow.png", {"--table", "6", "--window", "200,800"});
    EXPECT_GT(PixelsApart(ReadPng("projection.png"), ReadPng("bone.png")), 200);
    EXPECT_GT(PixelsApart(ReadPng("bone.png"), ReadPng("narrow.png")), 200);

    // The plain slice view is the reference for both options: --slice-window has to change it,
    // while --window has to leave it as it is.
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
    // The header promises 10 * 10 * 10 = 1000 one-byte voxels and only 10 bytes follow, so reading
    // the scan would have to fail.
    m_directory.WriteFile("short.mha", "ObjectType = Image\nNDims = 3\nDimSize = 10 10 10\n"
                                       "ElementType = MET_UCHAR\nElementDataFile = LOCAL\n" +
                                           std::string(10, 'x'));
    const Outcome run = Render({"short.mha", "--output", "short.png"});
    EXPECT_EQ(run.exitCode, 1);
    // The whole of standard error is compared, so any further line, such as one about the short
    // scan, would fail the test.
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
        // Part of the expected error line. It stays empty for the case that succeeds, since the
        // loop moves on before looking at it.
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
             // The link points to a file with known text, so the check after the run can tell
             // whether the program wrote through the link.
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
        // The cases share one folder, so each starts by clearing what the last one left.
        // remove_all takes away a link itself and not its target, removes folders too, and does
        // nothing for a name that is absent.
        for (const char* leftover : {"out.png", "target.txt", "file"}) {
            std::filesystem::remove_all(leftover);
        }
        outputCase.prepare();
        // The path is chosen by the case's name, so renaming that case means changing this
        // comparison too. Its output lies beneath a regular file, where no folder can be created.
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
        // Only the link case creates target.txt; elsewhere this is false and the check is passed
        // over.
        if (std::filesystem::is_regular_file("target.txt")) {
            EXPECT_EQ(ReadFile("target.txt"), kept);
        }
        // symlink_status looks at the name itself and does not follow a link, so out.png is read
        // only where it is a regular file. Reading it in the fifo case would wait for a writer
        // that never comes.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status("out.png"))) {
            EXPECT_EQ(ReadFile("out.png"), kept);
        }
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            // rfind with position 0 can match only at the start, so the result is 0 exactly when
            // the name begins with .out.png.
            EXPECT_NE(entry.path().filename().string().rfind(".out.png", 0), 0u)
                << "a temporary file was left: " << entry.path();
        }
    }
}

// An NRRD header whose voxels lie in a file of any name, as a scan may come.
void WriteNrrdWithDataFile(const TemporaryWorkingDirectory& directory,
                           const std::filesystem::path& header, const std::string& dataFile,
                           const std::string& extraFields = "") {
    // The extra fields go in before the encoding line as they are, so each needs its own line end.
    // The sizes 8 * 8 * 8 of one byte ask for exactly the 512 bytes written below.
    directory.WriteFile(header, "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 8 8 8\n" +
                                    extraFields + "encoding: raw\ndata file: " + dataFile + "\n");
    // The header names the data file relative to its own folder: scans/x.nhdr with x.png puts the
    // voxels into scans/x.png.
    directory.WriteFile(header.parent_path() / dataFile, std::string(512, '\x40'));
}

// One row of the table of bad inputs. The name becomes part of the GoogleTest test name, so it has
// to be unique and made of letters, digits and underscores.
struct BadRender {
    const char* name;
    // Writes the input into the directory and returns the arguments after "render".
    std::function<std::vector<std::string>(const TemporaryWorkingDirectory&)> prepare;
    const char* message;
};

// The functions in the rows run inside the test and not when the table is built, so their files
// land in that test's folder. The cases whose output is one of the scan's own files all pass
// --force, to show that it does not override this protection.
const BadRender BadRenders[] = {
    {"OutputIsTheNrrdsDataFile",
     [](const auto& directory) {
         WriteNrrdWithDataFile(directory, "voxels.nhdr", "voxels.png");
         return std::vector<std::string>{"voxels.nhdr", "--output", "voxels.png", "--force"};
     },
     "voxels.png is voxels.png, which the scan reads; it is left alone"},
    {"OutputIsADicomSlice",
     [](const auto&) {
         // A series of four slices is written and one of them renamed to end in .png, so a
         // picture's name turns out to be part of the input. The old name has to match what the
         // writer produces: rename throws if the file is not there.
         const VolumeGeometry geometry = SyntheticScan::Centred(
             {8, 8, 4}, {2, 2, 2}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
         SyntheticScanWriter::Write(SyntheticScan(geometry, [](const auto&) { return 100.0f; }),
                                    ScanFormat::DicomSeries, "series");
         std::filesystem::rename("series/1.2.826.0.1.3680043.9.7133.1.3.dcm", "series/slice.png");
         return std::vector<std::string>{"series", "--output", "series/slice.png", "--force"};
     },
     "series/slice.png is series/slice.png, which the scan reads; it is left alone"},
    {"ATurntableFrameIsTheScansDataFile",
     [](const auto& directory) {
         // The clash is with the second of three frames. Neither the name given to --output nor
         // the first frame touches the data file, so checking just those would miss it.
         WriteNrrdWithDataFile(directory, "voxels.nhdr", "spin-0002.png");
         return std::vector<std::string>{"voxels.nhdr", "--output", "spin.png",
                                         "--turntable", "3",        "--force"};
     },
     "spin-0002.png is spin-0002.png, which the scan reads; it is left alone"},
    {"TheMovieIsTheScansDataFile",
     [](const auto& directory) {
         WriteNrrdWithDataFile(directory, "voxels.nhdr", "spin.mp4");
         return std::vector<std::string>{"voxels.nhdr", "--output", "spin.mp4",
                                         "--turntable", "2",        "--force"};
     },
     "spin.mp4 is spin.mp4, which the scan reads; it is left alone"},
    {"ABatchPictureIsTheScansDataFile",
     [](const auto& directory) {
         // In a batch the picture takes the scan's name with .png, so x.nhdr drawn into its own
         // folder would land on x.png, its data file.
         WriteNrrdWithDataFile(directory, "scans/x.nhdr", "x.png");
         return std::vector<std::string>{"scans/x.nhdr", "--output-dir", "scans", "--force"};
     },
     "[1/1] scans/x.nhdr: scans/x.png is scans/x.png, which the scan reads; it is left alone"},
    {"AzimuthBeyondAnyTurn",
     [](const auto&) {
         // 1e39 fits a double but exceeds the largest float, about 3.4e38. No scan is named and
         // this fixture makes no phantom, so the option has to be refused before the default
         // volume is missed.
         return std::vector<std::string>{"--output", "a.png", "--azimuth", "1e39"};
     },
     "--azimuth 1e39: not an angle from -1000000 to 1000000 degrees"},
    {"AnOriginBeyondAnyScanner",
     [](const auto& directory) {
         // 1e308 is still a finite double but would be infinite as a float. The three space fields
         // are needed to give the scan an origin at all.
         WriteNrrdWithDataFile(directory, "far.nhdr", "far.raw",
                               "space: left-posterior-superior\n"
                               "space directions: (1,0,0) (0,1,0) (0,0,1)\n"
                               "space origin: (0,1e308,0)\n");
         return std::vector<std::string>{"far.nhdr", "--output", "far.png"};
     },
     "cannot read far.nhdr: its origin 1e+308 mm lies beyond 1e+06 mm"},
};

// This fixture has no SetUp, so the folder holds only the shaders and what the row itself writes.
class RenderBadInputTest : public testing::TestWithParam<BadRender> {};

// Nothing in the folder changes but the program's own logs; the failure is one line.
TEST_P(RenderBadInputTest, SaysWhatIsWrongInOneLineAndChangesNothing) {
    TemporaryWorkingDirectory directory;
    directory.CopyShaders();
    std::vector<std::string> arguments = {"render", "--size", "32x32"};
    // The input has to be written before the snapshot is taken, or its files would count as
    // changes made by the program.
    const std::vector<std::string> given = GetParam().prepare(directory);
    arguments.insert(arguments.end(), given.begin(), given.end());
    const std::map<std::string, std::string> before = FolderSnapshot(directory.Path());

    const Outcome run = RunCorvane(directory.Path(), arguments);

    std::map<std::string, std::string> after = FolderSnapshot(directory.Path());
    // RunCorvane puts these two files into the same folder, so they are in the second snapshot and
    // not in the first.
    after.erase("stdout.txt");
    after.erase("stderr.txt");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.error.find(GetParam().message), std::string::npos) << run.error;
    EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
    EXPECT_TRUE(before == after) << "something in the folder changed";
}

std::string BadRenderName(const testing::TestParamInfo<BadRender>& input) {
    return input.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryBadInput, RenderBadInputTest, testing::ValuesIn(BadRenders),
                         BadRenderName);

// Each scan of a batch is drawn in a process of its own, so that a library aborting on one scan
// ends that scan only. The abort is sent from outside here, to the first scan's process, as soon
// as it exists: what the batch sees is the same as an abort inside a library.
TEST_F(RenderProgramTest, ABatchGoesOnPastAScanWhoseProcessAborts) {
    const VolumeGeometry geometry = SyntheticScan::Centred(
        {16, 16, 16}, {2, 2, 2}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0, 0.0, 0.0});
    const SyntheticScan ball(geometry, [](const VolumeGeometry::Vector& point) {
        return point[0] * point[0] + point[1] * point[1] + point[2] * point[2] < 100.0 ? 1000.0f
                                                                                       : -1000.0f;
    });
    std::filesystem::create_directories("scans");
    for (const char* name : {"scans/first", "scans/second", "scans/third"}) {
        SyntheticScanWriter::Write(ball, ScanFormat::Nrrd, name);
    }
    // The process is started directly and not through RunCorvane, which returns only after the
    // program has ended; this test needs its id while it runs.
    ChildProcess::Options options;
    options.workingDirectory = m_directory.Path();
    options.outputFile = m_directory.Path() / "stdout.txt";
    options.errorFile = m_directory.Path() / "stderr.txt";
    ChildProcess render({"env", "-u", "DISPLAY", CORVANE_PROGRAM, "render", "scans/first.nrrd",
                         "scans/second.nrrd", "scans/third.nrrd", "--ct", "--output-dir",
                         "pictures", "--size", "64x48"},
                        options);
    // Linux lists here the children started by one thread, and a process's main thread has the
    // same id as the process. env replaces itself with the program, so the id is the program's
    // own.
    const std::filesystem::path children = "/proc/" + std::to_string(render.Id()) + "/task/" +
                                           std::to_string(render.Id()) + "/children";
    pid_t first = 0;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    // The wait ends when a child shows up, when the batch exits without one, or after 60 seconds,
    // so a broken batch cannot hang the test.
    while (first == 0 && !render.HasExited() && std::chrono::steady_clock::now() < giveUp) {
        // The file is opened anew on each round to get the current list. An empty list or a file
        // that is already gone leaves first at 0, and the loop goes on.
        std::ifstream(children) >> first;
        // The pause is short because the first scan is small: a longer one could let its process
        // finish before the signal is sent.
        std::this_thread::sleep_for(200us);
    }
    // This has to stop the test before kill, because a process id of 0 would send the abort to the
    // test's own process group.
    ASSERT_GT(first, 0) << "the batch started no process of its own";
    kill(first, SIGABRT);
    // The output files are read only after the batch has ended, when its last lines are in them.
    ASSERT_TRUE(render.WaitForExit(300s));
    const std::string output = ReadFile(options.outputFile);
    const std::string error = ReadFile(options.errorFile);
    EXPECT_EQ(render.ExitCode(), 1);
    // The comparison is exact, so the aborted process must add no text of its own to standard
    // error.
    EXPECT_EQ(error, "corvane render: [1/3] scans/first.nrrd: its process ended on signal " +
                         std::to_string(SIGABRT) + " (Aborted)\n");
    EXPECT_NE(output.find("2 of 3 scans rendered, 1 failed"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists("pictures/first.png"));
    EXPECT_EQ(ReadPng("pictures/second.png").width, 64);
    EXPECT_EQ(ReadPng("pictures/third.png").width, 64);
}

// A full disk, made as a small tmpfs in a mount namespace of the test's own (unshare, as root or
// with user namespaces): where none can be made, the test is skipped. The first frame fits, the
// second does not; the frame written is removed with the failure.
TEST_F(RenderProgramTest, ATurntableThatFillsTheDiskLeavesNoFrames) {
    ChildProcess::Options quiet;
    quiet.workingDirectory = m_directory.Path();
    std::filesystem::create_directories("small");
    // This is only a trial. The mount lives in the namespace of that one command and goes away
    // with it, so small is an ordinary empty folder again afterwards.
    if (ChildProcess::Run(
            {"unshare", "-rm", "mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", "small"}, quiet,
            60s) != 0) {
        GTEST_SKIP() << "no tmpfs of its own can be mounted here";
    }
    const std::vector<std::string> view = {"--size", "200x150", "--table", "4"};
    std::vector<std::string> still = {"--output", "still.png"};
    still.insert(still.end(), view.begin(), view.end());
    // This still has the view of the turntable's first frame and so serves to measure how much
    // room one frame takes.
    ASSERT_EQ(Render(still).exitCode, 0);
    const std::uintmax_t pageBytes = 4096;
    // A tmpfs hands out whole pages, so the size is rounded up: 10000 bytes take (10000 + 4095) /
    // 4096 = 3 pages.
    const std::uintmax_t framePages =
        (std::filesystem::file_size("still.png") + pageBytes - 1) / pageBytes;
    // Room for about one and a half frames. With 3 pages a frame it is 3 + 1 + 1 = 5 pages: the
    // first frame fits and leaves 2, too few for the second. The frames need at least 3 pages for
    // this to hold.
    const std::uintmax_t capacity = pageBytes * (framePages + framePages / 2 + 1);
    // Mounting, drawing and listing share one shell, because the mount can be seen only inside its
    // namespace. Exit code 99 keeps a failed mount apart from the program's own 1.
    std::string command = "mount -t tmpfs -o size=" + std::to_string(capacity) +
                          " tmpfs small || exit 99; env -u DISPLAY " CORVANE_PROGRAM
                          " render --output small/spin.png --turntable 6";
    for (const std::string& option : view) {
        // The options are joined without quoting, so they must hold no spaces or characters that
        // mean something to the shell.
        command += " " + option;
    }
    // The program's exit code is saved first, since ls would overwrite it. -A lists hidden files
    // too, so a leftover temporary file would show. left.txt lies outside the small disk and can
    // still be read once the namespace is gone.
    command += "; status=$?; ls -A small > left.txt; exit $status";
    ChildProcess::Options options = quiet;
    options.outputFile = m_directory.Path() / "stdout.txt";
    options.errorFile = m_directory.Path() / "stderr.txt";
    const int exitCode = ChildProcess::Run({"unshare", "-rm", "sh", "-c", command}, options, 300s);
    const std::string error = ReadFile(options.errorFile);
    EXPECT_EQ(exitCode, 1) << error;
    EXPECT_EQ(error.rfind("corvane: cannot write small/spin-000", 0), 0u) << error;
    // If the first frame is the one named in the error, the capacity was wrong and the test has
    // not shown that a frame already written is removed.
    EXPECT_EQ(error.find("spin-0001"), std::string::npos) << "the first frame did not fit";
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(ReadFile("left.txt"), "") << "frames were left";
}

// cmake --install puts the program, its shaders and the default volume under a prefix, and the
// program runs from a folder that has none of them.
TEST(InstalledProgram, RendersFromAnyFolder) {
    // This test does not use the fixture, so no shaders or phantom are copied in: what the program
    // finds must come from the installation.
    TemporaryWorkingDirectory directory;
    const std::filesystem::path prefix = directory.Path() / "prefix";
    ChildProcess::Options quiet;
    // The output of cmake is kept in files so that a failed installation can be explained in the
    // assertion's message.
    quiet.outputFile = directory.Path() / "install.txt";
    quiet.errorFile = directory.Path() / "install-errors.txt";
    ASSERT_EQ(
        ChildProcess::Run({"cmake", "--install", CORVANE_BUILD_DIR, "--prefix", prefix.string()},
                          quiet, 300s),
        0)
        << ReadFile(quiet.errorFile);
    std::filesystem::create_directories("elsewhere");
    // No scan is named, so this also draws the installed default volume. The working directory is
    // a new, empty folder beside the prefix, which rules out files found by a path relative to it.
    const Outcome run = RunCorvane(directory.Path() / "elsewhere",
                                   {"render", "--output", "head.png", "--size", "64x48"},
                                   (prefix / "bin" / "corvane").string());
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(ReadPng("elsewhere/head.png").width, 64);
}

} // namespace
} // namespace Corvane::Testing
