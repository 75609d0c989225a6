/*
 * Checks that a volume split into bricks keeps the bricks whose density range can show and
 * encloses them with the right faces. A small seeded volume is turned into density range levels,
 * bricks are built over those, and runs made from a table's opaque entries decide which bricks
 * show. The expected values come from separate, slower means: trilinear samples taken point by
 * point, and a count over the neighbours of bricks that show. Faces are checked by working back
 * from corner coordinates to the brick and side they came from. Update has to run before Shows,
 * FaceCount or Faces are compared with a set of runs.
 */
#include "corvane/render/OccupiedBricks.h"
#include "RangeLayouts.h"
#include "corvane/render/DensityRangeLevels.h"
#include "corvane/render/VisibleDensityRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using Testing::NamedRangeLayout;
using Testing::RangeLayouts;

using Triple = std::array<int, 3>;

// Bytes x fastest; voxels outside read 0, like the texture's zero border.
struct Voxels {
    Triple sizes;
    std::vector<unsigned char> bytes;

    // The vector starts zeroed, so a test that sets one voxel has an otherwise empty volume.
    explicit Voxels(const Triple& voxelSizes)
        : sizes(voxelSizes),
          bytes(static_cast<std::size_t>(voxelSizes[0]) * static_cast<std::size_t>(voxelSizes[1]) *
                static_cast<std::size_t>(voxelSizes[2])) {}
    std::size_t Index(int x, int y, int z) const {
        // Widened to size_t before multiplying, so the product is not limited to the range of int.
        return (static_cast<std::size_t>(z) * static_cast<std::size_t>(sizes[1]) +
                static_cast<std::size_t>(y)) *
                   static_cast<std::size_t>(sizes[0]) +
               static_cast<std::size_t>(x);
    }
    int At(int x, int y, int z) const {
        if (x < 0 || y < 0 || z < 0 || x >= sizes[0] || y >= sizes[1] || z >= sizes[2]) {
            return 0;
        }
        return bytes[Index(x, y, z)];
    }
    // Trilinear sampling at voxel-space coordinates (voxel i's centre at i).
    double Sample(const std::array<double, 3>& point) const {
        // Floor rather than a cast: at -0.5 the cell starts at -1 with a fraction of 0.5, while
        // truncation would give 0 and a fraction of -0.5.
        const int x0 = static_cast<int>(std::floor(point[0]));
        const int y0 = static_cast<int>(std::floor(point[1]));
        const int z0 = static_cast<int>(std::floor(point[2]));
        const double fx = point[0] - x0;
        const double fy = point[1] - y0;
        const double fz = point[2] - z0;
        double sum = 0.0;
        // Bits 0, 1 and 2 of corner choose the upper neighbour along x, y and z; corner 5, binary
        // 101, is the upper one in x and z.
        for (int corner = 0; corner < 8; ++corner) {
            const int dx = corner & 1;
            const int dy = (corner >> 1) & 1;
            const int dz = (corner >> 2) & 1;
            const double weight =
                (dx ? fx : 1.0 - fx) * (dy ? fy : 1.0 - fy) * (dz ? fz : 1.0 - fz);
            // Neighbours outside the volume add 0 through At, so samples fade towards the border.
            sum += weight * At(x0 + dx, y0 + dy, z0 + dz);
        }
        return sum;
    }
};

// Noise of low densities with a few dense blobs, on a grid with odd sizes so that the last bricks
// reach past the volume.
Voxels BlobVolume() {
    Voxels voxels({27, 21, 17});
    // A fixed seed gives the same volume on every run, so a failure can be repeated.
    unsigned state = 12345u;
    for (int z = 0; z < voxels.sizes[2]; ++z) {
        for (int y = 0; y < voxels.sizes[1]; ++y) {
            for (int x = 0; x < voxels.sizes[0]; ++x) {
                state = state * 1103515245u + 12345u;
                // The volume is cut into blocks of 5 x 6 x 4 voxels, dense where the weighted sum
                // of block indices divides by 7: block (0, 0, 0) gives 0 and is dense, block (1,
                // 0, 0) gives 1 and is not, block (1, 3, 0) gives 7 and is.
                const bool blob = (x / 5 + 2 * (y / 6) + 3 * (z / 4)) % 7 == 0;
                // Blobs get 150 to 249 and the rest 0 to 39, which leaves 40 to 149 unused by any
                // voxel. The shift drops the generator's low bits, which repeat after short
                // periods.
                voxels.bytes[voxels.Index(x, y, z)] = static_cast<unsigned char>(
                    blob ? 150 + (state >> 16) % 100 : (state >> 16) % 40);
            }
        }
    }
    return voxels;
}

// The runs of a table whose only entries with alpha are the given ones.
VisibleDensityRuns RunsOf(const std::vector<int>& entries) {
    std::vector<float> table(4 * VisibleDensityRuns::Densities, 0.0f);
    for (const int entry : entries) {
        // Four floats per density with alpha last, so entry 200 sets float 803.
        table[static_cast<std::size_t>(4 * entry + 3)] = 0.5f;
    }
    VisibleDensityRuns runs;
    runs.Update(table.data());
    return runs;
}

// Both odd and even cell counts, and the case of a brick that is a single cell.
const int CellsPerBrick[] = {1, 3, 4};

class OccupiedBricksLayoutTest : public ::testing::TestWithParam<NamedRangeLayout> {};

// Every sample a ray can take inside a brick (voxel-space coordinates -0.5 to size - 0.5) lies in
// the brick's range: leaving out the samples of a brick that cannot show changes nothing.
TEST_P(OccupiedBricksLayoutTest, EverySampleInsideABrickLiesInItsRange) {
    const Voxels voxels = BlobVolume();
    const DensityRangeLevels levels(voxels.bytes.data(), voxels.sizes[0], voxels.sizes[1],
                                    voxels.sizes[2], GetParam().layout);
    for (const int cells : CellsPerBrick) {
        SCOPED_TRACE("cells per brick " + std::to_string(cells));
        const OccupiedBricks bricks(levels, cells);
        const int brickVoxels = bricks.BrickVoxels();
        EXPECT_EQ(brickVoxels, GetParam().layout.cellVoxels * cells);
        const Triple counts = {bricks.BricksX(), bricks.BricksY(), bricks.BricksZ()};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Brick b spans kb - 1 to k(b + 1) - 1 in voxel coordinates, with k voxels per brick.
            // With k = 4 and 27 voxels, seven bricks end at exactly 27, past the last possible
            // sample at 26.5.
            EXPECT_GE(brickVoxels * counts[axis] - 1, voxels.sizes[axis]) << "covers the samples";
        }
        // Five positions along each axis make 125 sample points per brick.
        const int fractions = 5;
        std::array<double, 3> point{};
        for (int z = 0; z < counts[2]; ++z) {
            for (int y = 0; y < counts[1]; ++y) {
                for (int x = 0; x < counts[0]; ++x) {
                    const std::array<int, 2> range = bricks.Range(x, y, z);
                    const Triple brick = {x, y, z};
                    for (int step = 0; step < fractions * fractions * fractions; ++step) {
                        // Splits step into three base-5 digits: step 37 becomes (2, 2, 1).
                        const Triple at = {step % fractions, step / fractions % fractions,
                                           step / (fractions * fractions)};
                        for (std::size_t axis = 0; axis < 3; ++axis) {
                            const double from = brickVoxels * brick[axis] - 1.0;
                            // Points sit at the middles of five equal parts: for a brick of 4
                            // voxels at 0.4, 1.2, 2.0, 2.8 and 3.6 from its low side.
                            const double within = brickVoxels * (at[axis] + 0.5) / fractions;
                            // The first brick starts at -1 and the last may end past the volume,
                            // where no ray samples, so points are held to the span rays can reach.
                            point[axis] = std::clamp(from + within, -0.5, voxels.sizes[axis] - 0.5);
                        }
                        const double density = voxels.Sample(point);
                        // The small tolerance covers rounding in the interpolation weights; in a
                        // uniform region the sum can miss the density by a few units in the last
                        // place.
                        ASSERT_GE(density, range[0] - 1e-9) << x << " " << y << " " << z;
                        ASSERT_LE(density, range[1] + 1e-9) << x << " " << y << " " << z;
                    }
                }
            }
        }
    }
}

// A brick shows exactly when its range meets the runs; the faces are rebuilt only when the runs
// change.
TEST_P(OccupiedBricksLayoutTest, BricksShowWhereTheirRangeMeetsTheRuns) {
    const Voxels voxels = BlobVolume();
    const DensityRangeLevels levels(voxels.bytes.data(), voxels.sizes[0], voxels.sizes[1],
                                    voxels.sizes[2], GetParam().layout);
    OccupiedBricks bricks(levels, 3);
    // In turn: blob densities only, noise and blobs, a density no voxel has but a brick's range
    // can span, nothing at all, and density 0. Neighbouring tables must differ, because the first
    // Update with each is expected to report a change.
    const std::vector<std::vector<int>> tables = {{200}, {10, 240}, {45}, {}, {0}};
    for (const std::vector<int>& entries : tables) {
        SCOPED_TRACE(std::to_string(entries.size()) + " entries");
        const VisibleDensityRuns runs = RunsOf(entries);
        EXPECT_TRUE(bricks.Update(runs));
        EXPECT_FALSE(bricks.Update(runs)) << "the same runs again";
        int showing = 0;
        for (int z = 0; z < bricks.BricksZ(); ++z) {
            for (int y = 0; y < bricks.BricksY(); ++y) {
                for (int x = 0; x < bricks.BricksX(); ++x) {
                    const std::array<int, 2> range = bricks.Range(x, y, z);
                    EXPECT_EQ(bricks.Shows(x, y, z), runs.Visible(range[0], range[1]));
                    showing += bricks.Shows(x, y, z) ? 1 : 0;
                }
            }
        }
        // Without a visible density no range can meet the runs, so neither bricks nor faces may be
        // left over from the table before.
        if (entries.empty()) {
            EXPECT_EQ(showing, 0);
            EXPECT_EQ(bricks.FaceCount(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OccupiedBricksLayoutTest, ::testing::ValuesIn(RangeLayouts),
                         Testing::RangeLayoutName);

// Which brick a face's coordinate along an axis belongs to, and on which side: a face pushed out
// from brick b's low side lies at kb - 1 - margin, from its high side at k(b + 1) - 1 + margin.
struct FacePlace {
    // Brick indices along x, y and z, not voxel coordinates.
    Triple brick;
    // Stays -1 when the corners are flat along no axis, which the caller has to check before using
    // it as an index.
    int axis;
    // -1 for the brick's low side and 1 for its high side, so adding it to the brick's index gives
    // the neighbour across the face.
    int side;
};

// Recovers the place from the spread of the corners along each axis: the axis without spread is
// the one the face is perpendicular to. With 4 voxels per brick, brick 1's low face lies at 3 -
// margin and gives (3 + 1) / 4 = 1; its high face lies at 7 + margin and gives (7 + 1) / 4 = 2,
// less 1.
FacePlace PlaceOf(const float* corners, int brickVoxels) {
    const float margin = OccupiedBricks::FaceMargin;
    FacePlace place{{0, 0, 0}, -1, 0};
    for (int axis = 0; axis < 3; ++axis) {
        float low = corners[axis];
        float high = corners[axis];
        for (int corner = 1; corner < OccupiedBricks::CornersPerFace; ++corner) {
            const float value = corners[corner * OccupiedBricks::FloatsPerCorner + axis];
            low = std::min(low, value);
            high = std::max(high, value);
        }
        const float lowEdge = (low + 1.0f + margin) / static_cast<float>(brickVoxels);
        const std::size_t at = static_cast<std::size_t>(axis);
        // Exact comparison, so the corners of a face must carry the very same coordinate along its
        // axis.
        if (low == high) {
            const float highEdge = (low + 1.0f - margin) / static_cast<float>(brickVoxels);
            // Undoing the margin in the right direction gives a whole number of bricks; this is
            // what tells the two sides apart.
            const bool onLowSide = lowEdge == std::floor(lowEdge);
            EXPECT_TRUE(onLowSide || highEdge == std::floor(highEdge)) << "on a brick's side";
            place.axis = axis;
            place.side = onLowSide ? -1 : 1;
            place.brick[at] =
                onLowSide ? static_cast<int>(lowEdge) : static_cast<int>(highEdge) - 1;
        } else {
            // Within its plane the face is widened by the margin at both ends, so it reaches
            // slightly past its brick.
            EXPECT_EQ(high - low, static_cast<float>(brickVoxels) + 2.0f * margin)
                << "one brick wide";
            place.brick[at] = static_cast<int>(lowEdge);
        }
    }
    return place;
}

// Treats bricks beyond the grid as not showing, so that faces on the grid's outside count like
// those next to a hidden brick. The bounds are checked before Shows is asked.
bool ShowsInside(const OccupiedBricks& bricks, const Triple& brick) {
    const Triple counts = {bricks.BricksX(), bricks.BricksY(), bricks.BricksZ()};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        if (brick[axis] < 0 || brick[axis] >= counts[axis]) {
            return false;
        }
    }
    return bricks.Shows(brick[0], brick[1], brick[2]);
}

// The faces are those, and only those, between a brick that shows and one that does not or the
// outside, each once: together they enclose the bricks that show with nothing inside.
TEST(OccupiedBricksTest, FacesSeparateBricksThatShowFromTheRest) {
    const Voxels voxels = BlobVolume();
    const DensityRangeLevels levels(voxels.bytes.data(), voxels.sizes[0], voxels.sizes[1],
                                    voxels.sizes[2]);
    for (const int cells : CellsPerBrick) {
        for (const std::vector<int>& entries : {std::vector<int>{200}, std::vector<int>{0, 240}}) {
            SCOPED_TRACE("cells per brick " + std::to_string(cells) + ", entries from " +
                         std::to_string(entries.front()));
            OccupiedBricks bricks(levels, cells);
            bricks.Update(RunsOf(entries));
            int expectedFaces = 0;
            for (int z = 0; z < bricks.BricksZ(); ++z) {
                for (int y = 0; y < bricks.BricksY(); ++y) {
                    for (int x = 0; x < bricks.BricksX(); ++x) {
                        // The condition on Shows makes hidden bricks add nothing: a face belongs
                        // to the brick that shows.
                        for (int direction = 0; direction < 6 && bricks.Shows(x, y, z);
                             ++direction) {
                            // Directions 0 to 5 pair up by axis, the odd one pointing up:
                            // direction 3 is y + 1.
                            Triple neighbour = {x, y, z};
                            neighbour[static_cast<std::size_t>(direction / 2)] +=
                                direction % 2 ? 1 : -1;
                            expectedFaces += ShowsInside(bricks, neighbour) ? 0 : 1;
                        }
                    }
                }
            }
            // Six is what a lone brick has, so a higher count means several bricks are involved.
            EXPECT_GT(expectedFaces, 6) << "more than one brick's faces, or the case proves little";
            ASSERT_EQ(bricks.FaceCount(), expectedFaces);
            const std::vector<float>& faces = bricks.Faces();
            const int floatsPerFace =
                OccupiedBricks::CornersPerFace * OccupiedBricks::FloatsPerCorner;
            // Brick, axis and side identify a face. As the count matches, each face is valid and
            // none comes twice, no expected face can be missing.
            std::vector<std::array<int, 5>> seen;
            for (int face = 0; face < bricks.FaceCount(); ++face) {
                const FacePlace place = PlaceOf(
                    &faces[static_cast<std::size_t>(face * floatsPerFace)], bricks.BrickVoxels());
                // Stops here when no flat axis was found, since -1 must not index the neighbour
                // below.
                ASSERT_GE(place.axis, 0);
                Triple outside = place.brick;
                outside[static_cast<std::size_t>(place.axis)] += place.side;
                EXPECT_TRUE(ShowsInside(bricks, place.brick)) << "face " << face;
                EXPECT_FALSE(ShowsInside(bricks, outside)) << "face " << face;
                seen.push_back(
                    {place.brick[0], place.brick[1], place.brick[2], place.axis, place.side});
            }
            // Sorting puts equal entries side by side, where adjacent_find can see them.
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "each face once";
        }
    }
}

// One brick that shows: its faces are its cube grown by the margin on every side, and so is the
// box around them.
TEST(OccupiedBricksTest, ALoneBrickIsEnclosedByItsGrownCube) {
    Voxels voxels({24, 24, 24});
    // Brick (1, 1, 1) spans 7 to 15 along each axis, and voxel 12 affects samples only between 11
    // and 13, so no neighbouring brick has it in its range.
    voxels.bytes[voxels.Index(12, 12, 12)] = 200;
    const DensityRangeLevels levels(voxels.bytes.data(), 24, 24, 24);
    OccupiedBricks bricks(levels, 4);
    bricks.Update(RunsOf({200}));
    ASSERT_EQ(bricks.FaceCount(), 6);
    EXPECT_TRUE(bricks.Shows(1, 1, 1));
    // A brick here is 8 voxels wide: brick 1 starts at 8 - 1 and ends at 16 - 1, then grows by the
    // margin.
    const float low = 8.0f - 1.0f - OccupiedBricks::FaceMargin;
    const float high = 16.0f - 1.0f + OccupiedBricks::FaceMargin;
    // Corners hold nothing but coordinates, and the brick has the same index on all three axes, so
    // two values are enough for the whole list.
    for (const float value : bricks.Faces()) {
        EXPECT_TRUE(value == low || value == high) << value;
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(bricks.FacesMin()[axis], low);
        EXPECT_EQ(bricks.FacesMax()[axis], high);
    }
}

} // namespace
} // namespace Corvane
