#include "corvane/runner/TextLayout.h"

#include "corvane/render/BitmapFont.h"
#include "corvane/runner/OverlayPainter.h"
#include "corvane/runner/StatisticsText.h"

#include <algorithm>
#include <cstring>

namespace Corvane {

namespace {

// Space kept between a shortened line and what stopped it.
const int Gap = BitmapFont::CharacterWidth;

std::optional<ViewportLayout::Pane> OverlayPane(const LinkedViews& views) {
    const ViewportLayout::Rectangle area = views.OverlayArea();
    for (const ViewportLayout::Pane& pane : views.Panes()) {
        if (pane.left == area.left && pane.bottom == area.bottom && pane.width == area.width &&
            pane.height == area.height) {
            return pane;
        }
    }
    return std::nullopt;
}

int TopRowBaseline(const ViewportLayout::Rectangle& area) {
    return area.bottom + area.height - TextLayout::TextInset - BitmapFont::CharacterHeight +
           TextLayout::GlyphDescent;
}

} // namespace

ViewportLayout::Rectangle TextLayout::Placed::Box() const {
    Rectangle box;
    box.left = x;
    box.bottom = baseline - GlyphDescent;
    box.width = static_cast<int>(text.size()) * BitmapFont::CharacterWidth;
    box.height = text.empty() ? 0 : BitmapFont::CharacterHeight;
    return box;
}

bool TextLayout::Overlap(const Rectangle& first, const Rectangle& second) {
    if (first.width <= 0 || first.height <= 0 || second.width <= 0 || second.height <= 0) {
        return false;
    }
    return first.left < second.left + second.width && second.left < first.left + first.width &&
           first.bottom < second.bottom + second.height &&
           second.bottom < first.bottom + first.height;
}

std::string TextLayout::Drawable(const std::string& text, std::size_t most) {
    std::string drawn;
    std::size_t at = 0;
    while (at < text.size() && drawn.size() < most) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // A lead byte says how many continuation bytes follow; stray ones count for themselves.
        const std::size_t length = lead >= 0xf0 && lead < 0xf8   ? 4
                                   : lead >= 0xe0 && lead < 0xf0 ? 3
                                   : lead >= 0xc0 && lead < 0xe0 ? 2
                                                                 : 1;
        const bool printable = lead >= 0x20 && lead < 0x7f;
        drawn += printable ? static_cast<char>(lead) : '?';
        ++at;
        for (std::size_t extra = 1; extra < length && at < text.size() &&
                                    (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80;
             ++extra) {
            ++at;
        }
    }
    return drawn;
}

std::string TextLayout::Shortened(const std::string& line, int pixels) {
    const std::size_t fits =
        static_cast<std::size_t>(std::max(0, pixels / BitmapFont::CharacterWidth));
    const std::string text = Drawable(line, fits + 1);
    if (text.size() <= fits) {
        return text;
    }
    const std::size_t ellipsis = std::strlen(Ellipsis);
    if (fits <= ellipsis) {
        return std::string();
    }
    return text.substr(0, fits - ellipsis) + Ellipsis;
}

ViewportLayout::Rectangle TextLayout::StatisticsBox(const Rectangle& area) {
    Rectangle box;
    box.left = area.left + area.width - StatisticsText::RightMargin;
    box.width = StatisticsText::RightMargin;
    box.bottom = area.bottom + StatisticsText::LineY[5] - GlyphDescent;
    box.height = StatisticsText::LineY[0] - StatisticsText::LineY[5] + BitmapFont::CharacterHeight;
    return box;
}

std::array<TextLayout::Placed, 4> TextLayout::Letters(const ViewportLayout::Pane& pane,
                                                      const OrientationLabels::Edges& edges,
                                                      bool overlayArea) {
    const int middleX = pane.left + (pane.width - BitmapFont::CharacterWidth) / 2;
    const int middleY =
        pane.bottom + (pane.height - BitmapFont::CharacterHeight) / 2 + GlyphDescent;
    const int right = pane.left + pane.width - TextInset - BitmapFont::CharacterWidth;
    Placed bottom{std::string(1, edges.bottom), middleX, pane.bottom + TextInset + GlyphDescent};
    if (overlayArea) {
        const Rectangle statistics = StatisticsBox(pane);
        if (Overlap(bottom.Box(), statistics)) {
            bottom.x = pane.left + (statistics.left - pane.left - BitmapFont::CharacterWidth) / 2;
        }
    }
    return {Placed{std::string(1, edges.right), right, middleY},
            Placed{std::string(1, edges.top), middleX, TopRowBaseline(pane)},
            Placed{std::string(1, edges.left), pane.left + TextInset, middleY}, bottom};
}

std::array<TextLayout::Placed, 2> TextLayout::Captions(const ViewportLayout::Pane& pane,
                                                       const std::string& title,
                                                       const std::string& position) {
    std::vector<Rectangle> letters;
    for (const Placed& letter : Letters(pane, {'?', '?', '?', '?'}, false)) {
        letters.push_back(letter.Box());
    }
    const int top = TopRowBaseline(pane);
    const int right = pane.left + pane.width - TextInset;
    return {Fitted(title, pane.left + TextInset, top, right, letters),
            Fitted(position, pane.left + TextInset, top - CaptionSpacing, right, letters)};
}

int TextLayout::FirstStatusBaseline(const LinkedViews& views) {
    const Rectangle area = views.OverlayArea();
    const std::optional<ViewportLayout::Pane> pane = OverlayPane(views);
    if (views.GetLayout() == ViewLayout::Single || !pane) {
        return area.bottom + area.height - OverlayPainter::LabelTopMargin;
    }
    // Below the top letter's row, and below the captions in a slice view.
    const int belowTopRow = TopRowBaseline(area) - OverlayPainter::LabelSpacing;
    return pane->slice ? belowTopRow - CaptionSpacing : belowTopRow;
}

std::vector<TextLayout::Placed> TextLayout::StatusLines(const LinkedViews& views,
                                                        const std::vector<std::string>& lines) {
    const Rectangle area = views.OverlayArea();
    const std::optional<ViewportLayout::Pane> pane = OverlayPane(views);
    std::vector<Rectangle> obstacles = {StatisticsBox(area)};
    if (views.GetLayout() != ViewLayout::Single && pane) {
        for (const Placed& letter : Letters(*pane, {'?', '?', '?', '?'}, true)) {
            obstacles.push_back(letter.Box());
        }
    }
    // Right of the left letter's column where the area has letters.
    const int left = views.GetLayout() == ViewLayout::Single || !pane
                         ? area.left + OverlayPainter::LabelLeft
                         : area.left + 2 * TextInset + BitmapFont::CharacterWidth;
    std::vector<Placed> placed;
    int baseline = FirstStatusBaseline(views);
    for (const std::string& line : lines) {
        placed.push_back(
            Fitted(line, left, baseline, area.left + area.width - TextInset, obstacles));
        baseline -= OverlayPainter::LabelSpacing;
    }
    return placed;
}

TextLayout::Placed TextLayout::Fitted(const std::string& text, int x, int baseline, int right,
                                      const std::vector<Rectangle>& obstacles) {
    Placed placed{text, x, baseline};
    int room = right - x;
    Rectangle row = placed.Box();
    row.width = std::max(0, room);
    row.height = BitmapFont::CharacterHeight;
    for (const Rectangle& obstacle : obstacles) {
        if (Overlap(row, obstacle)) {
            room = std::min(room, obstacle.left - Gap - x);
        }
    }
    placed.text = Shortened(text, room);
    return placed;
}

} // namespace Corvane
