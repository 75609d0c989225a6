/*
 * Checks that the texts drawn over the viewer's window keep clear of one another and are cut to
 * the room they have. TextsOf sets up a LinkedViews in one layout and gathers a labelled rectangle
 * for the statistics box, pane letters, captions and status lines. The first test compares those
 * rectangles pairwise and against the window's edges. The second feeds Shortened strings and pixel
 * widths directly, without any views.
 */
#include "corvane/runner/TextLayout.h"

#include "corvane/scene/LinkedViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Corvane {
namespace {

// The size given to Resize and the bounds the boxes are held to, so both must come from the same
// constants.
constexpr int Width = 800;
constexpr int Height = 600;

// The longest texts each place holds in use: a two-byte scan's slice captions, every status line
// at once (a pyramid loading, the value under the pointer, a table, a moved window, both cuts and
// the hint).
const std::vector<std::string> StatusLines = {
    "Shown: level 2 (128 x 128 x 75) of 3 levels; loading level 0 (512 x 512 x 300): 42 %",
    "Pointer: -1000.25 HU at voxel (511, 511, 299)",
    "LPS (-250.4, -250.4, -1250.0) mm",
    "Table 4: skin over bone",
    "Window: level 40 HU, width 400 HU",
    "Crop box: 0.25-0.75, 0.00-1.00, 0.10-0.90",
    "Clip plane: kept side away from the eye",
    "Press h or F1 for help",
};
const std::string Title = "Sagittal 1023/1024";
const std::string Position = "R 1234.5 mm";

struct Text {
    // Only names the text in failure messages; the checks use the box alone.
    std::string what;
    // In window pixels from the lower left corner, not relative to a pane, so boxes from different
    // panes can be compared.
    TextLayout::Rectangle box;
};

// Every text of a frame in this layout, as the painters place them.
std::vector<Text> TextsOf(ViewLayout layout) {
    LinkedViews views;
    views.SetVolume({512, 512, 300}, {0.5f, 0.5f, 1.0f});
    views.Resize(Width, Height);
    views.SetLayout(layout);
    std::vector<Text> texts;
    // Asked for only after the volume, size and layout are set, since the area belongs to that
    // arrangement.
    const TextLayout::Rectangle area = views.OverlayArea();
    texts.push_back({"statistics", TextLayout::StatisticsBox(area)});
    for (const ViewportLayout::Pane& pane : views.Panes()) {
        // The single view contributes no letters or captions, only the statistics box and the
        // status lines.
        if (layout == ViewLayout::Single) {
            break;
        }
        // True for the pane that fills exactly the overlay area, where the letters share their
        // room with the statistics box.
        const bool overlay = pane.left == area.left && pane.bottom == area.bottom &&
                             pane.width == area.width && pane.height == area.height;
        const std::string name = std::string(pane.slice ? "slice" : "3D") + " pane at " +
                                 std::to_string(pane.left) + "," + std::to_string(pane.bottom);
        for (const TextLayout::Placed& letter :
             TextLayout::Letters(pane, {'R', 'S', 'L', 'I'}, overlay)) {
            texts.push_back({name + " letter " + letter.text, letter.Box()});
        }
        if (pane.slice) {
            for (const TextLayout::Placed& caption : TextLayout::Captions(pane, Title, Position)) {
                // An emptied caption could pass the overlap check unnoticed, so it is caught here.
                EXPECT_FALSE(caption.text.empty()) << name;
                texts.push_back({name + " caption " + caption.text, caption.Box()});
            }
        }
    }
    for (const TextLayout::Placed& line : TextLayout::StatusLines(views, StatusLines)) {
        EXPECT_GE(line.text.size(), 10u) << "status line cut to nothing: " << line.text;
        texts.push_back({"status " + line.text, line.Box()});
    }
    return texts;
}

// At 800 x 600 in every layout no text covers another and all lie within the window; the
// status lines are shortened, not dropped.
TEST(TextLayout, NoTextCoversAnotherInAnyLayoutAt800By600) {
    for (const ViewLayout layout : {ViewLayout::Single, ViewLayout::Quad, ViewLayout::Axial,
                                    ViewLayout::Coronal, ViewLayout::Sagittal}) {
        const std::vector<Text> texts = TextsOf(layout);
        for (std::size_t first = 0; first < texts.size(); ++first) {
            const TextLayout::Rectangle& box = texts[first].box;
            // The right and top edges may touch the window's: left + width of exactly 800 still
            // passes.
            EXPECT_TRUE(box.left >= 0 && box.bottom >= 0 && box.left + box.width <= Width &&
                        box.bottom + box.height <= Height)
                << ViewportLayout::Name(layout) << ": " << texts[first].what;
            // Starting after first takes each pair once and never compares a box with itself.
            for (std::size_t second = first + 1; second < texts.size(); ++second) {
                EXPECT_FALSE(TextLayout::Overlap(box, texts[second].box))
                    << ViewportLayout::Name(layout) << ": " << texts[first].what << " over "
                    << texts[second].what;
            }
        }
    }
}

TEST(TextLayout, ShortenedLinesEndInAnEllipsisWithinTheirWidth) {
    // A glyph is 9 pixels wide and part of one does not count: 98 pixels hold 10 glyphs, 7 of text
    // and 3 dots. Room for the dots alone, or a negative width, gives an empty string. Width is
    // counted in characters, not bytes: the four three-byte characters after "Table: " make 11
    // glyphs and fit 99 pixels uncut, while each stray continuation byte counts as one '?'.
    const struct {
        std::string text;
        int pixels;
        std::string shortened;
    } cases[] = {
        {"Table 4: skin over bone", 23 * 9, "Table 4: skin over bone"},
        {"Table 4: skin over bone", 22 * 9, "Table 4: skin over ..."},
        {"Table 4: skin over bone", 10 * 9 + 8, "Table 4..."},
        {"Table 4: skin over bone", 3 * 9, ""},
        {"Table 4: skin over bone", -5, ""},
        {"", 100, ""},
        // One glyph a character: UTF-8 and control characters are drawn as '?'.
        {"Table: h\xc3\xa9morragie \xe2\x86\x92 \xf0\x9f\xa7\xa0\tx", 30 * 9,
         "Table: h?morragie ? ??x"},
        {"Table: \xe8\x84\x91\xe8\x84\x91\xe8\x84\x91\xe8\x84\x91", 11 * 9, "Table: ????"},
        {"\x80\xbf stray", 10 * 9, "?? stray"},
        {"Table: " + std::string(50 * 1024 * 1024, 'n'), 12 * 9, "Table: nn..."},
    };
    for (const auto& row : cases) {
        // The widths differ in every row, so the printed one identifies the failing case.
        EXPECT_EQ(TextLayout::Shortened(row.text, row.pixels), row.shortened) << row.pixels;
    }
}

} // namespace
} // namespace Corvane
