#include "ImportOptions.h"
#include "ImportError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Corvane {
namespace {

TEST(ImportOptionsTest, DefaultsWriteTheViewerVolumeWithoutReplacingIt) {
    const ImportOptions options = ImportOptions::Parse({"head.nii.gz"});
    EXPECT_EQ(options.scanPath, "head.nii.gz");
    EXPECT_EQ(options.outputPath, "data/VisMale.raw");
    EXPECT_FALSE(options.force);
    EXPECT_FALSE(options.treatAsCt);
    EXPECT_FALSE(options.refuseCt);
    EXPECT_EQ(options.window, "");
    EXPECT_EQ(options.seriesUid, "");
    EXPECT_FALSE(options.raw.has_value());
}

TEST(ImportOptionsTest, ReadsEveryOptionInAnyOrder) {
    const ImportOptions options =
        ImportOptions::Parse({"--window", "bone", "--force", "dicom/", "--series", "1.2.3", "--ct",
                              "--output", "out.raw"});
    EXPECT_EQ(options.scanPath, "dicom/");
    EXPECT_EQ(options.outputPath, "out.raw");
    EXPECT_TRUE(options.force);
    EXPECT_TRUE(options.treatAsCt);
    EXPECT_EQ(options.window, "bone");
    EXPECT_EQ(options.seriesUid, "1.2.3");
    EXPECT_TRUE(ImportOptions::Parse({"head.nrrd", "--no-ct"}).refuseCt);
}

TEST(ImportOptionsTest, DescribesARawFile) {
    const ImportOptions options = ImportOptions::Parse(
        {"scan.raw", "--raw", "512x256x100", "--type", "int16", "--spacing", "0.5,0.75,2.5"});
    ASSERT_TRUE(options.raw.has_value());
    EXPECT_EQ(options.raw->size, (std::array<std::size_t, 3>{512, 256, 100}));
    EXPECT_EQ(options.raw->type, ImportOptions::RawType::Int16);
    EXPECT_EQ(options.raw->spacing, (std::array<double, 3>{0.5, 0.75, 2.5}));

    const ImportOptions unitSpacing =
        ImportOptions::Parse({"scan.raw", "--raw", "2x3x4", "--type", "float32"});
    ASSERT_TRUE(unitSpacing.raw.has_value());
    EXPECT_EQ(unitSpacing.raw->spacing, (std::array<double, 3>{1.0, 1.0, 1.0}));
    EXPECT_EQ(ImportOptions::BytesPerVoxel(unitSpacing.raw->type), 4u);
}

TEST(ImportOptionsTest, DoubleDashEndsTheOptions) {
    const ImportOptions options = ImportOptions::Parse({"--force", "--", "-scan.nii"});
    EXPECT_EQ(options.scanPath, "-scan.nii");
    EXPECT_TRUE(options.force);
    EXPECT_EQ(ImportOptions::Parse({"--", "--"}).scanPath, "--");
}

TEST(ImportOptionsTest, HelpNeedsNoScan) {
    EXPECT_TRUE(ImportOptions::Parse({"--help"}).showHelp);
    EXPECT_TRUE(ImportOptions::Parse({"-h"}).showHelp);
}

struct Refusal {
    std::vector<std::string> arguments;
    const char* message;
};

class ImportOptionsRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(ImportOptionsRefusalTest, SaysWhatIsWrong) {
    try {
        ImportOptions::Parse(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const ImportError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, ImportOptionsRefusalTest,
    testing::Values(Refusal{{}, "no scan given"}, Refusal{{"--force"}, "no scan given"},
                    Refusal{{"a.nii", "b.nii"}, "one scan at a time: both a.nii and b.nii"},
                    Refusal{{"a.nii", "--colour"}, "unknown option --colour"},
                    Refusal{{"--", "a.nii", "--force"},
                            "one scan at a time: both a.nii and --force"},
                    Refusal{{"a.nii", "--output"}, "--output needs a value"},
                    Refusal{{"a.nii", "--window", "lung"}, "--window wants bone, soft, brain"},
                    Refusal{{"a.nii", "--window", "-1e308,1e308"},
                            "--window -1e308,1e308: beyond any value a scan holds"},
                    Refusal{{"a.nii", "--ct", "--no-ct"}, "--ct and --no-ct say opposite things"},
                    Refusal{{"a.raw", "--raw", "10x10"}, "--raw needs --type"},
                    Refusal{{"a.raw", "--raw", "10x10", "--type", "uint8"}, "WxHxD"},
                    Refusal{{"a.raw", "--raw", "10x0x10", "--type", "uint8"}, "WxHxD"},
                    Refusal{{"a.raw", "--raw", "10x-2x10", "--type", "uint8"}, "WxHxD"},
                    Refusal{{"a.raw", "--raw", "4x4x4", "--type", "int32"}, "--type wants"},
                    Refusal{{"a.raw", "--raw", "4x4x4", "--type", "uint8", "--spacing", "1,1"},
                            "--spacing wants three numbers"},
                    Refusal{{"a.raw", "--raw", "4x4x4", "--type", "uint8", "--spacing", "1,-1,1"},
                            "zero or negative spacing 1,-1,1"},
                    Refusal{{"a.raw", "--type", "uint8"}, "--type describes a raw file"},
                    Refusal{{"a.raw", "--spacing", "1,1,1"}, "--spacing describes a raw file"}));

} // namespace
} // namespace Corvane
