#include "LevelChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace Corvane::Testing {
namespace {

const std::size_t GiB = std::size_t{1} << 30;
const std::size_t MiB = std::size_t{1} << 20;
const std::size_t TextureBytes = 6;

// The benchmark's 2048 x 2048 x 1024 scan as the importer writes it.
const std::vector<LevelChoice::Size> LightSheet = {
    {2048, 2048, 1024}, {1024, 1024, 512}, {512, 512, 256}, {256, 256, 128}};

struct ChoiceCase {
    const char* name;
    std::vector<LevelChoice::Size> levels;
    std::size_t budget;
    int largestSide;
    std::optional<std::size_t> finer;
};

const ChoiceCase ChoiceCases[] = {
    // 512 x 512 x 256: 64 Mi voxels at 7 bytes and the coarsest level's textures, 0.49 GiB;
    // the next, 3.5 GiB.
    {"default_budget", LightSheet, 2 * GiB, 2048, 2},
    {"just_enough_for_level_1", LightSheet, 3 * GiB + 600 * MiB, 2048, 1},
    {"one_byte_short_of_level_1", LightSheet, 3 * GiB + 512 * MiB + 48 * MiB - 1, 2048, 2},
    {"everything", LightSheet, 64 * GiB, 2048, 0},
    {"renderer_sides", LightSheet, 64 * GiB, 1024, 1},
    {"nothing_finer_fits", LightSheet, 400 * MiB, 2048, std::nullopt},
    {"one_level", {{100, 100, 100}}, 64 * GiB, 2048, std::nullopt},
};

class LevelChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(LevelChoiceTest, TheCoarsestFirstThenTheFinestThatFits) {
    const ChoiceCase& choiceCase = GetParam();
    VolumeLimits limits;
    limits.largestSide = choiceCase.largestSide;
    limits.largestVoxelCount = choiceCase.budget / TextureBytes;
    const LevelChoice choice =
        LevelChoice::For(choiceCase.levels, choiceCase.budget, limits, TextureBytes, 1);
    EXPECT_EQ(choice.FirstLevel(), choiceCase.levels.size() - 1);
    EXPECT_EQ(choice.FinerLevel(), choiceCase.finer);
    if (choice.FinerLevel()) {
        EXPECT_LE(LevelChoice::BytesWhileLoading(choiceCase.levels[*choice.FinerLevel()],
                                                 choiceCase.levels.back(), TextureBytes, 1),
                  choiceCase.budget);
    }
}

INSTANTIATE_TEST_SUITE_P(Budgets, LevelChoiceTest, testing::ValuesIn(ChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(LevelChoiceBytesTest, ALevelCostsItsBytesAndTexturesBesideTheFirstLevelsTextures) {
    EXPECT_EQ(LevelChoice::BytesWhileLoading({10, 10, 10}, {5, 5, 5}, 6, 1), 7000u + 750u);
    // Textures lighter than the float read: the read and the byte are what peaks.
    EXPECT_EQ(LevelChoice::BytesWhileLoading({10, 10, 10}, {5, 5, 5}, 2, 1), 5000u + 250u);
    // Codes of two bytes: the viewer's volume holds both.
    EXPECT_EQ(LevelChoice::BytesWhileLoading({10, 10, 10}, {5, 5, 5}, 11, 2), 13000u + 1375u);
}

} // namespace
} // namespace Corvane::Testing
