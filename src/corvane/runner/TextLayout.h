#pragma once

#include "corvane/render/BitmapFont.h"
#include "corvane/scene/LinkedViews.h"
#include "corvane/scene/OrientationLabels.h"
#include "corvane/scene/ViewportLayout.h"

#include <array>
#include <string>
#include <vector>

namespace Corvane {

// Where the texts over the views go, so that none covers another in any layout at the start-up
// size: the orientation letters at the middle of each pane's edges, a slice view's two captions
// at its top left, the status lines at the top left of the overlay's area (below the top letter
// and the captions where that area has them), and the six statistics lines at its lower right. A
// line that would reach another text or its area's edge is shortened and ends in "...". The
// single 3D view has no letters and keeps its status lines where they always were.
class TextLayout {
public:
    // Text stays this far inside a pane's edges.
    static constexpr int TextInset = 6;
    static constexpr int CaptionSpacing = 17;
    // Where a bitmap text's baseline sits above its lowest pixel.
    static constexpr int GlyphDescent = 4;
    static constexpr const char* Ellipsis = "...";

    using Rectangle = ViewportLayout::Rectangle;
    struct Placed {
        std::string text;
        int x;
        int baseline;
        // The glyph cells the text covers.
        Rectangle Box() const;
    };

    static bool Overlap(const Rectangle& first, const Rectangle& second);
    // The longest start of text that fits in pixels, ending in Ellipsis when cut; drawable as
    // Drawable makes it.
    static std::string Shortened(const std::string& text, int pixels);
    // The text as the overlay's font draws it, one glyph a character: a character beyond ASCII
    // (a UTF-8 sequence, or a byte that starts none) or a control character becomes '?'. Only
    // the first `most` characters are looked at, so a name of many megabytes costs nothing.
    static std::string Drawable(const std::string& text, std::size_t most);
    // As many characters as a line across the largest framebuffer (16384 pixels) holds.
    static constexpr std::size_t LongestLine = 16384 / BitmapFont::CharacterWidth;
    // What the six statistics lines cover at the lower right of the overlay's area.
    static Rectangle StatisticsBox(const Rectangle& area);

    // The letters of a pane: right, top, left, bottom. In the overlay's area the bottom one keeps
    // left of the statistics lines.
    static std::array<Placed, 4> Letters(const ViewportLayout::Pane& pane,
                                         const OrientationLabels::Edges& edges, bool overlayArea);
    // A slice view's title and position, each stopping before the top letter.
    static std::array<Placed, 2> Captions(const ViewportLayout::Pane& pane,
                                          const std::string& title, const std::string& position);
    // The status lines in the overlay's area of the views' layout, LabelSpacing apart (right of
    // the left letter's column where the area has letters), each shortened to fit; a line with no
    // room left is empty.
    static std::vector<Placed> StatusLines(const LinkedViews& views,
                                           const std::vector<std::string>& lines);
    // The baseline of the first status line.
    static int FirstStatusBaseline(const LinkedViews& views);

private:
    // What text at (x, baseline) may cover without reaching an obstacle or right.
    static Placed Fitted(const std::string& text, int x, int baseline, int right,
                         const std::vector<Rectangle>& obstacles);
};

} // namespace Corvane
