#include "volumes/HeadPhantom.h"

#include "corvane/scene/Scene.h"

#include <gtest/gtest.h>

#include <boost/shared_array.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Corvane {
namespace {

const int Width = HeadPhantom::Width;
const int Height = HeadPhantom::Height;
const int Depth = HeadPhantom::Depth;

const std::vector<unsigned char>& Phantom() {
    static const std::vector<unsigned char> voxels = HeadPhantom::Generate();
    return voxels;
}

int At(int x, int y, int z) {
    return Phantom()[static_cast<std::size_t>(x) + static_cast<std::size_t>(Width) * y +
                     static_cast<std::size_t>(Width) * Height * z];
}

// The voxel holding a point of the viewer's unit cube: u across the face, v from the face
// backwards, w from the top of the head down.
int AtModel(double u, double v, double w) {
    return At(static_cast<int>(u * Width), static_cast<int>(v * Height),
              static_cast<int>(w * Depth));
}

// The stated density classes.
enum class Band { Air, Fluid, Soft, Bone, Unstated };

Band BandOf(int density) {
    if (density <= 5) {
        return Band::Air;
    }
    if (density >= 37 && density <= 43) {
        return Band::Fluid;
    }
    if (density >= 60 && density <= 130) {
        return Band::Soft;
    }
    if (density >= 210 && density <= 250) {
        return Band::Bone;
    }
    return Band::Unstated;
}

bool IsBrain(int density) {
    return density >= 100 && density <= 120;
}

std::uint64_t Fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint64_t hash = 14695981039346656037u;
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 1099511628211u;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

TEST(HeadPhantom, BytesAreTheSameOnEveryRun) {
    // Recorded from this generator; the content tests below say what these bytes hold. A change
    // here without a change of the generator means it is no longer deterministic.
    const std::uint64_t recorded = 0x982e67f2ae77c56cu;
    ASSERT_EQ(Phantom().size(), HeadPhantom::VoxelCount);
    EXPECT_EQ(Hex(Fnv1a(Phantom())), Hex(recorded));
    EXPECT_EQ(HeadPhantom::Generate(), Phantom()) << "a second run differs";
}

TEST(HeadPhantom, ClassesFillTheVolumeWithFewIntermediateVoxels) {
    std::size_t counts[5] = {};
    for (unsigned char density : Phantom()) {
        ++counts[static_cast<int>(BandOf(density))];
    }
    const double total = static_cast<double>(HeadPhantom::VoxelCount);
    EXPECT_GT(counts[static_cast<int>(Band::Air)] / total, 0.5) << "air around the head";
    EXPECT_GT(counts[static_cast<int>(Band::Soft)] / total, 0.05) << "skin, soft tissue, brain";
    EXPECT_GT(counts[static_cast<int>(Band::Bone)] / total, 0.01) << "skull, jaw, spine";
    EXPECT_GT(counts[static_cast<int>(Band::Fluid)] / total, 0.001) << "ventricles";
    EXPECT_GT(counts[static_cast<int>(Band::Unstated)], 0u) << "boundaries are blended";
    EXPECT_LT(counts[static_cast<int>(Band::Unstated)] / total, 0.05)
        << "only the voxels along boundaries hold mixtures";
}

// A voxel outside every class mixes the classes on either side of a boundary: along some axis,
// within a few voxels, lie class voxels both darker and brighter than it. A thin structure blurred
// so much that it never reaches its class fails this.
TEST(HeadPhantom, IntermediateDensitiesLieBetweenClassesNearby) {
    const int reach = 5;
    std::size_t unexplained = 0;
    std::size_t intermediate = 0;
    std::string firstUnexplained;
    for (int z = 0; z < Depth; ++z) {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const int density = At(x, y, z);
                if (BandOf(density) != Band::Unstated) {
                    continue;
                }
                ++intermediate;
                bool darker = false;
                bool brighter = false;
                for (int offset = -reach; offset <= reach; ++offset) {
                    const int neighbours[3][3] = {
                        {x + offset, y, z}, {x, y + offset, z}, {x, y, z + offset}};
                    for (const auto& n : neighbours) {
                        if (n[0] < 0 || n[0] >= Width || n[1] < 0 || n[1] >= Height || n[2] < 0 ||
                            n[2] >= Depth) {
                            continue;
                        }
                        const int other = At(n[0], n[1], n[2]);
                        if (BandOf(other) != Band::Unstated) {
                            darker |= other < density;
                            brighter |= other > density;
                        }
                    }
                }
                if (!(darker && brighter)) {
                    if (unexplained++ == 0) {
                        firstUnexplained = std::to_string(x) + ", " + std::to_string(y) + ", " +
                                           std::to_string(z) + ": " + std::to_string(density);
                    }
                }
            }
        }
    }
    ASSERT_GT(intermediate, 0u);
    // Where thin walls meet at corners (sinus and orbit walls, vertebral arches) a few voxels mix
    // three tissues and match neither side; a blur too wide for the structures leaves many more.
    EXPECT_LT(unexplained, intermediate / 25)
        << "of " << intermediate << " intermediate voxels; first at " << firstUnexplained;
}

TEST(HeadPhantom, NoiseIsMildAndAirIsNearZero) {
    // Within one tissue the densities spread over a few values only: sample the brain's white
    // matter above the ventricles, away from any boundary, and a patch of air.
    int lowest = 255;
    int highest = 0;
    int airHighest = 0;
    for (int z = 42; z < 52; ++z) {
        for (int y = 130; y < 150; ++y) {
            for (int x = 60; x < 68; ++x) {
                lowest = std::min(lowest, At(x, y, z));
                highest = std::max(highest, At(x, y, z));
            }
            for (int x = 0; x < 8; ++x) {
                airHighest = std::max(airHighest, At(x, y, z));
            }
        }
    }
    EXPECT_GT(highest, lowest) << "some noise";
    EXPECT_LE(highest - lowest, 6) << "mild noise";
    EXPECT_TRUE(IsBrain(lowest) && IsBrain(highest)) << lowest << ".." << highest;
    EXPECT_GT(airHighest, 0);
    EXPECT_LE(airHighest, 5);
}

TEST(HeadPhantom, TheHeadIsSurroundedByAirWithOnlyTheNeckLeavingAtTheBottom) {
    int tissueOnBottomSlice = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            ASSERT_EQ(BandOf(At(x, y, 0)), Band::Air) << "top slice at " << x << ", " << y;
            tissueOnBottomSlice += BandOf(At(x, y, Depth - 1)) != Band::Air;
        }
    }
    for (int z = 0; z < Depth; ++z) {
        for (int i = 0; i < Height; ++i) {
            ASSERT_EQ(BandOf(At(0, i, z)), Band::Air) << "side x = 0";
            ASSERT_EQ(BandOf(At(Width - 1, i, z)), Band::Air) << "side x = 127";
            if (i < Width) {
                ASSERT_EQ(BandOf(At(i, 0, z)), Band::Air) << "face side y = 0";
                ASSERT_EQ(BandOf(At(i, Height - 1, z)), Band::Air) << "back side y = 255";
            }
        }
    }
    EXPECT_GT(tissueOnBottomSlice, 1000) << "the neck";
}

// The stacked layers met going down from the top of the head in the middle of the cranium.
TEST(HeadPhantom, SkullLiesBetweenScalpAndBrainWithVentriclesInside) {
    const int x = Width / 2;
    const int y = static_cast<int>(0.55 * Height);
    int z = 0;
    while (z < Depth && BandOf(At(x, y, z)) == Band::Air) {
        ++z;
    }
    EXPECT_LT(z, 20) << "the top of the head is near slice 0";
    const int scalp = z;
    while (z < Depth && BandOf(At(x, y, z)) != Band::Bone) {
        ++z;
    }
    EXPECT_GE(z - scalp, 3) << "skin and fat over the skull";
    const int skull = z;
    while (z < Depth && BandOf(At(x, y, z)) == Band::Bone) {
        ++z;
    }
    EXPECT_GE(z - skull, 5) << "a skull shell";
    int brain = 0;
    int fluid = 0;
    while (z < Depth && BandOf(At(x, y, z)) != Band::Bone) {
        brain += IsBrain(At(x, y, z));
        fluid += BandOf(At(x, y, z)) == Band::Fluid;
        ++z;
    }
    EXPECT_GT(brain, 80) << "brain below the skull";
    EXPECT_GT(fluid, 10) << "a ventricle in the middle";
    EXPECT_GT(z, 120) << "the skull base lies below the brain";
}

struct FeatureCase {
    const char* feature;
    double u;
    double v;
    double w;
    Band band;
};

TEST(HeadPhantom, FeaturesSitWhereAFaceLookingTowardsYZeroHasThem) {
    const FeatureCase cases[] = {
        {"left eye", 0.412, 0.32, 0.43, Band::Soft},
        {"right eye", 0.588, 0.32, 0.43, Band::Soft},
        {"bone behind the left eye", 0.412, 0.36, 0.43, Band::Bone},
        {"bone behind the right eye", 0.588, 0.36, 0.43, Band::Bone},
        {"left maxillary sinus", 0.425, 0.335, 0.53, Band::Air},
        {"right maxillary sinus", 0.575, 0.335, 0.53, Band::Air},
        {"frontal sinus", 0.5, 0.29, 0.37, Band::Air},
        {"nasal cavity", 0.5, 0.30, 0.50, Band::Air},
        {"nose", 0.5, 0.21, 0.50, Band::Soft},
        {"front teeth", 0.5, 0.285, 0.62, Band::Bone},
        {"chin", 0.5, 0.30, 0.72, Band::Bone},
        {"forehead bone", 0.5, 0.30, 0.25, Band::Bone},
        {"back of the skull", 0.5, 0.83, 0.35, Band::Bone},
        {"left lateral ventricle", 0.455, 0.56, 0.30, Band::Fluid},
        {"right lateral ventricle", 0.545, 0.56, 0.30, Band::Fluid},
        {"neck vertebra", 0.5, 0.62, 0.80, Band::Bone},
        {"airway", 0.5, 0.52, 0.85, Band::Air},
    };
    for (const FeatureCase& feature : cases) {
        const int density = AtModel(feature.u, feature.v, feature.w);
        EXPECT_EQ(BandOf(density), feature.band) << feature.feature << ": density " << density;
    }
    for (double u : {0.42, 0.5, 0.58}) {
        for (double w : {0.22, 0.30, 0.40}) {
            EXPECT_TRUE(IsBrain(AtModel(u, 0.65, w)))
                << "brain at " << u << ", " << w << ": density " << AtModel(u, 0.65, w);
        }
    }
    // The lenses are thin but still stand out from the eyes behind them.
    for (double u : {0.412, 0.588}) {
        const int lens = AtModel(u, 0.275, 0.43);
        const int eye = AtModel(u, 0.31, 0.43);
        EXPECT_GT(lens - eye, 20) << "lens at " << u << ": " << lens << ", eye " << eye;
    }
}

TEST(HeadPhantom, TheNoseIsTheFrontmostPartOfTheHead) {
    int frontY = Height;
    int frontX = -1;
    int frontZ = -1;
    for (int z = 0; z < Depth; ++z) {
        for (int y = 0; y < frontY; ++y) {
            for (int x = 0; x < Width; ++x) {
                if (BandOf(At(x, y, z)) != Band::Air) {
                    frontY = y;
                    frontX = x;
                    frontZ = z;
                }
            }
        }
    }
    EXPECT_NEAR(frontX, Width / 2, 4) << "in the middle of the face";
    EXPECT_GT(frontZ, 0.45 * Depth) << "below the eyes";
    EXPECT_LT(frontZ, 0.58 * Depth) << "above the mouth";
    EXPECT_LT(frontY, 0.2 * Height);
}

// Which voxels the default transfer function shows at the two ends of its sweep.
TEST(HeadPhantom, SkinShowsAtTheBlueEndAndOnlyBoneAtTheRedEnd) {
    Scene scene;
    const boost::shared_array<float> table = scene.BuildTransferFunction();
    ASSERT_EQ(table[2], 1.0f) << "the build ends at the blue end";
    std::vector<bool> visibleAtBlue(256);
    for (int density = 0; density < 256; ++density) {
        visibleAtBlue[density] = table[4 * density + 3] > 0.0f;
    }
    scene.AnimateTransferFunction(scene.GetAnimationTime());
    ASSERT_EQ(table[0], 1.0f) << "clock 0 is the red end";
    std::vector<bool> visibleAtRed(256);
    for (int density = 0; density < 256; ++density) {
        visibleAtRed[density] = table[4 * density + 3] > 0.0f;
    }

    for (int density = 0; density < 256; ++density) {
        const Band band = BandOf(density);
        if (band == Band::Unstated) {
            continue;
        }
        EXPECT_EQ(visibleAtBlue[density], band == Band::Soft || band == Band::Bone)
            << "density " << density << " at the blue end";
        EXPECT_EQ(visibleAtRed[density], band == Band::Bone)
            << "density " << density << " at the red end";
    }

    // From the camera's side, a ray through the forehead meets skin first at the blue end and
    // the skull, a few voxels deeper, at the red end.
    const int x = Width / 2;
    const int z = static_cast<int>(0.25 * Depth);
    int firstBlue = -1;
    int firstRed = -1;
    for (int y = 0; y < Height && firstRed < 0; ++y) {
        if (firstBlue < 0 && visibleAtBlue[At(x, y, z)]) {
            firstBlue = y;
        }
        if (visibleAtRed[At(x, y, z)]) {
            firstRed = y;
        }
    }
    ASSERT_GE(firstBlue, 0);
    EXPECT_FALSE(visibleAtRed[At(x, firstBlue, z)]) << "skin, not bone, at " << firstBlue;
    EXPECT_GE(firstRed - firstBlue, 3);
}

struct CrossingCase {
    const char* boundary;
    int x;
    int y;
    int z;
    int dx;
    int dy;
    int dz;
    int below; // the last density before the boundary is at most this
    int above; // the boundary is crossed at the first density at least this
    int rise;  // between the classes on either side
};

// What the viewer shades are boundaries: a CT scan's partial-volume effect spreads each over a few
// voxels, rising steadily. A jump across one voxel draws a terrace on the surface.
TEST(HeadPhantom, BoundariesRiseSteadilyOverSeveralVoxels) {
    const CrossingCase cases[] = {
        {"scalp from above", Width / 2, 141, 0, 0, 0, 1, 5, 51, 115},
        {"scalp from the side", 0, 141, 90, 1, 0, 0, 5, 51, 115},
        {"forehead from the front", Width / 2, 0, 64, 0, 1, 0, 5, 51, 115},
        {"back of the head", Width / 2, Height - 1, 90, 0, -1, 0, 5, 51, 115},
        {"neck from the side", 0, 150, 220, 1, 0, 0, 5, 51, 115},
        {"skull from above", Width / 2, 141, 0, 0, 0, 1, 130, 206, 170},
        {"skull from the side", 0, 141, 90, 1, 0, 0, 130, 206, 170},
        {"skull from the front", Width / 2, 0, 64, 0, 1, 0, 130, 206, 170},
        {"chin from the front", Width / 2, 0, 185, 0, 1, 0, 130, 206, 170},
    };
    for (const CrossingCase& crossing : cases) {
        SCOPED_TRACE(crossing.boundary);
        int x = crossing.x;
        int y = crossing.y;
        int z = crossing.z;
        int lastBelow = -1;
        std::vector<int> run;
        while (x >= 0 && x < Width && y >= 0 && y < Height && z >= 0 && z < Depth) {
            const int density = At(x, y, z);
            if (density <= crossing.below) {
                run.clear();
                lastBelow = density;
            } else if (lastBelow >= 0) {
                run.push_back(density);
                if (density >= crossing.above) {
                    break;
                }
            }
            x += crossing.dx;
            y += crossing.dy;
            z += crossing.dz;
        }
        ASSERT_FALSE(run.empty());
        ASSERT_GE(run.back(), crossing.above) << "boundary not reached";
        EXPECT_GE(run.size(), 2u) << "from " << lastBelow << " to " << run.back()
                                  << " in one voxel";
        int previous = lastBelow;
        for (std::size_t step = 0; step < run.size(); ++step) {
            EXPECT_GE(run[step], previous - 6) << "falls at step " << step;
            EXPECT_LE(run[step] - previous, crossing.rise / 2) << "jumps at step " << step;
            previous = run[step];
        }
    }
}

} // namespace
} // namespace Corvane
