/*
 * Divides a window into panes and the borders between them, and finds the pane under the pointer.
 * The four-up panes and borders are worked out from the same split, and the pointer lookup
 * searches those same panes, so drawing and picking agree as long as callers pass the same window
 * size. One ordered table of layouts also serves the cycling and the names. Nothing is kept
 * between calls.
 */
#include "corvane/scene/ViewportLayout.h"

#include <algorithm>
#include <array>

namespace Corvane {

namespace {

// Entry i here belongs to entry i of Names, and the order is the one Next steps through, so a new
// layout needs the same place in both arrays.
const std::array<ViewLayout, 5> Layouts = {ViewLayout::Single, ViewLayout::Quad, ViewLayout::Axial,
                                           ViewLayout::Coronal, ViewLayout::Sagittal};
const std::array<const char*, 5> Names = {"single", "quad", "axial", "coronal", "sagittal"};

// The layout must be listed in Layouts; otherwise the result is Layouts.size(), one past the last
// name.
std::size_t IndexOf(ViewLayout layout) {
    return static_cast<std::size_t>(std::find(Layouts.begin(), Layouts.end(), layout) -
                                    Layouts.begin());
}

// A window too small for the split gives a pane of zero size instead of a negative one, and such a
// pane contains no pixel.
ViewportLayout::Pane MakePane(std::optional<SliceOrientation> slice, int left, int bottom,
                              int width, int height) {
    ViewportLayout::Pane pane;
    pane.slice = slice;
    pane.left = left;
    pane.bottom = bottom;
    pane.width = std::max(0, width);
    pane.height = std::max(0, height);
    return pane;
}

struct Split {
    int leftWidth;
    int bottomHeight;
};

// The left column and the bottom row take the smaller half when the rest is odd.
Split SplitFor(int width, int height) {
    // 801 pixels across leave 799 beside the border: 399 go to the left column and, since the
    // right one starts at 401, 400 to the right.
    return {std::max(0, width - ViewportLayout::BorderPixels) / 2,
            std::max(0, height - ViewportLayout::BorderPixels) / 2};
}

} // namespace

// The left and bottom edges are inside, the right and top ones outside, so panes that touch never
// share a pixel.
bool ViewportLayout::Rectangle::Contains(int x, int y) const {
    return x >= left && x < left + width && y >= bottom && y < bottom + height;
}

std::vector<ViewportLayout::Pane> ViewportLayout::Panes(ViewLayout layout, int width, int height) {
    switch (layout) {
    case ViewLayout::Single:
        return {MakePane(std::nullopt, 0, 0, width, height)};
    case ViewLayout::Axial:
        return {MakePane(SliceOrientation::Axial, 0, 0, width, height)};
    case ViewLayout::Coronal:
        return {MakePane(SliceOrientation::Coronal, 0, 0, width, height)};
    case ViewLayout::Sagittal:
        return {MakePane(SliceOrientation::Sagittal, 0, 0, width, height)};
    case ViewLayout::Quad:
        break;
    }
    const Split split = SplitFor(width, height);
    const int leftWidth = split.leftWidth;
    const int rightLeft = split.leftWidth + BorderPixels;
    const int bottomHeight = split.bottomHeight;
    const int topBottom = split.bottomHeight + BorderPixels;
    return {MakePane(std::nullopt, rightLeft, topBottom, width - rightLeft, height - topBottom),
            MakePane(SliceOrientation::Axial, 0, topBottom, leftWidth, height - topBottom),
            MakePane(SliceOrientation::Sagittal, 0, 0, leftWidth, bottomHeight),
            MakePane(SliceOrientation::Coronal, rightLeft, 0, width - rightLeft, bottomHeight)};
}

std::vector<ViewportLayout::Rectangle> ViewportLayout::Borders(ViewLayout layout, int width,
                                                               int height) {
    if (layout != ViewLayout::Quad) {
        return {};
    }
    const Split split = SplitFor(width, height);
    // Both limits matter only in a window smaller than the border, where the strips would
    // otherwise reach past its edge.
    const int rightLeft = std::min(width, split.leftWidth + BorderPixels);
    const int rowHeight = std::min(BorderPixels, height);
    Rectangle column;
    column.left = split.leftWidth;
    column.width = rightLeft - split.leftWidth;
    column.height = height;
    // The row on either side of the column, so that no pixel is in two borders.
    Rectangle leftRow;
    leftRow.bottom = split.bottomHeight;
    leftRow.width = split.leftWidth;
    leftRow.height = rowHeight;
    Rectangle rightRow = leftRow;
    rightRow.left = rightLeft;
    rightRow.width = width - rightLeft;
    return {column, leftRow, rightRow};
}

std::optional<ViewportLayout::Pane> ViewportLayout::PaneAtPointer(ViewLayout layout, int width,
                                                                  int height, int x, int y) {
    // Turns the pointer's row over: in a window 600 high, row 0 at the top becomes 599 and row 599
    // becomes 0.
    const int fromBottom = height - 1 - y;
    for (const Pane& pane : Panes(layout, width, height)) {
        if (pane.Contains(x, fromBottom)) {
            return pane;
        }
    }
    return std::nullopt;
}

// Wraps at the end: sagittal, at index 4, goes to (4 + 1) % 5 = 0, single.
ViewLayout ViewportLayout::Next(ViewLayout layout) {
    return Layouts[(IndexOf(layout) + 1) % Layouts.size()];
}

const char* ViewportLayout::Name(ViewLayout layout) {
    return Names[IndexOf(layout)];
}

// The match is exact, capitals included; an unknown name gives nullopt.
std::optional<ViewLayout> ViewportLayout::FromName(const std::string& name) {
    for (std::size_t index = 0; index < Names.size(); ++index) {
        if (name == Names[index]) {
            return Layouts[index];
        }
    }
    return std::nullopt;
}

} // namespace Corvane
